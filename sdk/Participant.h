// The SDK's a conference participant: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class Participant : public Object {
public:
    enum class Role { Speaker = 0, Listener = 1, Unknown = 2 };
};

} // namespace tavrel
