// The SDK's a media recorder: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class Recorder : public Object {
public:
    enum class State { Closed = 0, Paused = 1, Running = 2 };
};

} // namespace tavrel
