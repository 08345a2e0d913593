// The SDK's the scheduler of conferences: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class ConferenceScheduler : public Object {
public:
    enum class State { Idle = 0, Error = 1, AllocationPending = 2, Ready = 3, Updating = 4 };
};

} // namespace tavrel
