// The SDK's the description of a scheduled conference: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class ConferenceInfo : public Object {
public:
    enum class State { New = 0, Updated = 1, Cancelled = 2 };
};

} // namespace tavrel
