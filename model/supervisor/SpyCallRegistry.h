// The process-wide record of supervision calls, first by dialled address, then by SDK call; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Call.h"

#include <QString>
#include <memory>

// A call matches an entry bound to it, or an entry whose dialled address is weakly equal to the
// remote address of the call's log, so a second call to the same target is also a supervision
// call while the first entry exists. No lock: SDK thread only.
class SpyCallRegistry {
public:
    SpyCallRegistry() = delete;

    // Records a dialled supervision address with the agent's name before its call exists; a
    // second dial of the same address gets a second entry. Nothing for a null address.
    static void markDial(const std::shared_ptr<const tavrel::Address> &address, const QString &agentName);
    // Removes the entries of the dialled address that have no call yet; bound entries stay.
    static void forgetDial(const std::shared_ptr<const tavrel::Address> &address);
    // Whether an entry of the address waits for its call.
    static bool isDialled(const std::shared_ptr<const tavrel::Address> &address);
    // Binds the call to the first unbound entry dialled to its log's remote address, with the
    // name given here; without one the call is recorded on its own. Nothing for a null call.
    static void markCall(const std::shared_ptr<tavrel::Call> &call, const QString &agentName);
    static bool isSpyCall(const std::shared_ptr<tavrel::Call> &call);
    // Whether an entry, bound to its call or not, was dialled to the address: the call logs of
    // such an address belong to supervision, not to the call history.
    static bool isSpyTarget(const std::shared_ptr<const tavrel::Address> &address);
    // The agent name of the first matching entry; empty when none.
    static QString agentDisplayName(const std::shared_ptr<tavrel::Call> &call);
    // Removes every matching entry, from the last to the first.
    static void forget(const std::shared_ptr<tavrel::Call> &call);
};
