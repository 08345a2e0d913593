// The process-wide record of supervision calls, by dialled address and by SDK call; SDK thread.
// MINIMAL PLACEHOLDER of the supervision issue: calls are recorded by identity only, without the
// dialled-address entries. The supervision issue completes it behind the same operations.
#pragma once

#include "sdk/Call.h"

#include <QString>
#include <memory>

class SpyCallRegistry {
public:
    SpyCallRegistry() = delete;

    // Records the call as a supervision call of the named agent. Nothing for a null call.
    static void markCall(const std::shared_ptr<tavrel::Call> &call, const QString &agentName);
    static bool isSpyCall(const std::shared_ptr<tavrel::Call> &call);
    // The agent name recorded for the call; empty when none.
    static QString agentDisplayName(const std::shared_ptr<tavrel::Call> &call);
    static void forget(const std::shared_ptr<tavrel::Call> &call);
};
