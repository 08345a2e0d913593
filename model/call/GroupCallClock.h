// The running time of a group call made here (calls merged into a conference of this device),
// counted from the group's start whichever member stays; SDK thread.
#pragma once

#include "sdk/Call.h"

#include <cstdint>
#include <memory>

// A group starts when its first member call connected; a member that leaves does not move that
// start for the others, nor does the conference's end for the last one. Each call remembers the
// start of the group it was in for as long as the SDK keeps it; a call never in a group counts
// from its own connection.
class GroupCallClock {
public:
    // Seconds the call's group (or the call, alone) has been running.
    static int duration(const std::shared_ptr<tavrel::Call> &call);
    // As duration, at a given time of the steady clock (ms): for tests.
    static int durationAt(const std::shared_ptr<tavrel::Call> &call, int64_t nowMs);
};
