#include "SpyCallRegistry.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace {
struct SpyCall {
    // Identity only, never dereferenced; the entry goes with forget().
    const tavrel::Call *call = nullptr;
    QString agentName;
    // The dialled address's URI text; empty for an entry made from a call alone.
    QString dialled;
};

QString spiedUri(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? QString::fromStdString(address->asStringUriOnly()) : QString();
}
// No lock: SDK thread only.
QList<SpyCall> &calls() {
    static QList<SpyCall> list;
    return list;
}
} // namespace

void SpyCallRegistry::markDial(const std::shared_ptr<const tavrel::Address> &address, const QString &agentName) {
    if (address)
        calls().append({nullptr, agentName, spiedUri(address)});
}

void SpyCallRegistry::forgetDial(const std::shared_ptr<const tavrel::Address> &address) {
    const QString uri = spiedUri(address);
    if (!uri.isEmpty())
        calls().removeIf([&](const SpyCall &entry) { return !entry.call && entry.dialled == uri; });
}

bool SpyCallRegistry::isDialled(const std::shared_ptr<const tavrel::Address> &address) {
    const QString uri = spiedUri(address);
    return !uri.isEmpty() && std::any_of(calls().cbegin(), calls().cend(), [&](const SpyCall &entry) {
               return !entry.call && entry.dialled == uri;
           });
}

void SpyCallRegistry::markCall(const std::shared_ptr<tavrel::Call> &call, const QString &agentName) {
    if (!call)
        return;
    const QString uri = spiedUri(call->getRemoteAddress());
    for (auto &entry : calls()) {
        if (!entry.call && !uri.isEmpty() && entry.dialled == uri) {
            entry.call = call.get();
            entry.agentName = agentName;
            return;
        }
    }
    calls().append({call.get(), agentName, uri});
}

bool SpyCallRegistry::isSpyCall(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return false;
    return std::any_of(calls().cbegin(), calls().cend(), [&](const SpyCall &entry) { return entry.call == call.get(); });
}

QString SpyCallRegistry::agentDisplayName(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return QString();
    for (const auto &entry : std::as_const(calls())) {
        if (entry.call == call.get())
            return entry.agentName;
    }
    return QString();
}

void SpyCallRegistry::forget(const std::shared_ptr<tavrel::Call> &call) {
    if (call)
        calls().removeIf([&](const SpyCall &entry) { return entry.call == call.get(); });
}
