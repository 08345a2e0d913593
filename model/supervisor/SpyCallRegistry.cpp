/*
 * Keeps one list, shared by all functions here, that links dialled addresses to the calls made for
 * them. An entry starts with an address and no call, receives its call pointer in markCall(), and
 * leaves through forgetDial() while unbound or forget() later. Lookups walk from the oldest entry,
 * so the first match gives the agent name.
 */
#include "SpyCallRegistry.h"

#include "sdk/CallLog.h"

#include <QList>

#include <algorithm>

namespace {
struct SpyDial {
    // Null in an entry that markCall() made for a call without a waiting dial.
    std::shared_ptr<const tavrel::Address> address; // may be null
    // Identity only, never dereferenced; null until the call exists.
    const tavrel::Call *call = nullptr;
    QString agentName; // as received, unsanitised
};

QList<SpyDial> &dials() {
    static QList<SpyDial> list;
    return list;
}

std::shared_ptr<const tavrel::Address> logRemoteOf(const std::shared_ptr<tavrel::Call> &call) {
    const auto log = call->getCallLog();
    return log ? log->getRemoteAddress() : nullptr;
}

bool addressesWeaklyEqual(const std::shared_ptr<const tavrel::Address> &a,
                          const std::shared_ptr<const tavrel::Address> &b) {
    return a && b && a->weakEqual(b);
}

// The log and its remote address are read anew for each entry examined.
bool spyEntryMatches(const SpyDial &entry, const std::shared_ptr<tavrel::Call> &call) {
    // The pointer is tested first because an entry without an address can match in no other way.
    // An entry bound to a different call still falls through to the address test.
    if (entry.call && entry.call == call.get())
        return true;
    return entry.address && addressesWeaklyEqual(entry.address, logRemoteOf(call));
}
} // namespace

void SpyCallRegistry::markDial(const std::shared_ptr<const tavrel::Address> &address, const QString &agentName) {
    if (address)
        dials().append({address, nullptr, agentName});
}

void SpyCallRegistry::forgetDial(const std::shared_ptr<const tavrel::Address> &address) {
    if (!address)
        return;
    auto &list = dials();
    // Walks backwards, so that a removal does not shift the entries still to be visited.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (!list.at(i).call && addressesWeaklyEqual(list.at(i).address, address))
            list.removeAt(i);
    }
}

bool SpyCallRegistry::isDialled(const std::shared_ptr<const tavrel::Address> &address) {
    const auto &list = dials();
    return address && std::any_of(list.cbegin(), list.cend(), [&](const SpyDial &entry) {
               return !entry.call && addressesWeaklyEqual(entry.address, address);
           });
}

bool SpyCallRegistry::isSpyTarget(const std::shared_ptr<const tavrel::Address> &address) {
    const auto &list = dials();
    return address && std::any_of(list.cbegin(), list.cend(), [&](const SpyDial &entry) {
               return addressesWeaklyEqual(entry.address, address);
           });
}

void SpyCallRegistry::markCall(const std::shared_ptr<tavrel::Call> &call, const QString &agentName) {
    if (!call)
        return;
    const auto remote = logRemoteOf(call);
    for (SpyDial &entry : dials()) {
        // Bound entries are skipped: after two dials of one target, the first call takes the older
        // entry and the second call the newer one.
        if (!entry.call && addressesWeaklyEqual(entry.address, remote)) {
            entry.call = call.get();
            entry.agentName = agentName;
            return;
        }
    }
    // With no address stored, this entry is found through its call only; isDialled() and
    // isSpyTarget() pass over it.
    dials().append({nullptr, call.get(), agentName});
}

bool SpyCallRegistry::isSpyCall(const std::shared_ptr<tavrel::Call> &call) {
    const auto &list = dials();
    return call &&
           std::any_of(list.cbegin(), list.cend(), [&](const SpyDial &entry) { return spyEntryMatches(entry, call); });
}

QString SpyCallRegistry::agentDisplayName(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return QString();
    for (const SpyDial &entry : std::as_const(dials())) {
        if (spyEntryMatches(entry, call))
            return entry.agentName;
    }
    return QString();
}

void SpyCallRegistry::forget(const std::shared_ptr<tavrel::Call> &call) {
    if (!call)
        return;
    auto &list = dials();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        // Uses the same rule as isSpyCall(), so no entry that marks the call as supervision is
        // left behind.
        if (spyEntryMatches(list.at(i), call))
            list.removeAt(i);
    }
}
