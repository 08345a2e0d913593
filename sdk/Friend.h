// The SDK's a contact: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class Friend : public Object {
public:
    enum class Capability { None = 0, GroupChat = 1, VantaX3Dh = 2, EphemeralMessages = 4 };
};

} // namespace tavrel
