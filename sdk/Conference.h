// The SDK's a conference: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class Conference : public Object {
public:
    enum class SecurityLevel { None = 0, PointToPoint = 1, EndToEnd = 2 };
    enum class Layout { Grid = 0, ActiveSpeaker = 1 };
};

} // namespace tavrel
