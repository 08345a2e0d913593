// The process-wide record of supervision calls, by dialled address and by SDK call; SDK thread.
// MINIMAL PLACEHOLDER of the supervision issue: dialled addresses are matched by their URI text
// and calls by identity, without the registry's presentation rules. The supervision issue
// completes it behind the same operations.
#pragma once

#include "sdk/Address.h"
#include "sdk/Call.h"

#include <QString>
#include <memory>

class SpyCallRegistry {
public:
    SpyCallRegistry() = delete;

    // Records a dialled supervision address with the agent's name before its call exists.
    // Nothing for a null address.
    static void markDial(const std::shared_ptr<const tavrel::Address> &address, const QString &agentName);
    // Removes the entries of the dialled address that have no call yet.
    static void forgetDial(const std::shared_ptr<const tavrel::Address> &address);
    // Whether an entry of the address waits for its call.
    static bool isDialled(const std::shared_ptr<const tavrel::Address> &address);
    // Records the call as a supervision call of the named agent: the entry dialled to its remote
    // address takes it, else a new entry is made. Nothing for a null call.
    static void markCall(const std::shared_ptr<tavrel::Call> &call, const QString &agentName);
    static bool isSpyCall(const std::shared_ptr<tavrel::Call> &call);
    // The agent name recorded for the call; empty when none.
    static QString agentDisplayName(const std::shared_ptr<tavrel::Call> &call);
    static void forget(const std::shared_ptr<tavrel::Call> &call);
};
