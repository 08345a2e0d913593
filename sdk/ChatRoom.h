// The SDK's a chat room: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class ChatRoom : public Object {
public:
    enum class State { None = 0, Instantiated = 1, CreationPending = 2, Created = 3, CreationFailed = 4, TerminationPending = 5, Terminated = 6, TerminationFailed = 7, Deleted = 8 };
};

} // namespace tavrel
