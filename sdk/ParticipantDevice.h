// The SDK's one device of a conference participant: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class ParticipantDevice : public Object {
public:
    enum class State { Joining = 0, Present = 1, Leaving = 2, Left = 3, ScheduledForJoining = 4, ScheduledForLeaving = 5, OnHold = 6, Alerting = 7, MutedByFocus = 8 };
};

} // namespace tavrel
