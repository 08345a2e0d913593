#include "SpyCallRegistry.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace {
struct SpyCall {
    // Identity only, never dereferenced; the entry goes with forget().
    const tavrel::Call *call = nullptr;
    QString agentName;
};
// No lock: SDK thread only.
QList<SpyCall> &calls() {
    static QList<SpyCall> list;
    return list;
}
} // namespace

void SpyCallRegistry::markCall(const std::shared_ptr<tavrel::Call> &call, const QString &agentName) {
    if (call)
        calls().append({call.get(), agentName});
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
