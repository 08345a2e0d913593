// The SDK's a chat message: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class ChatMessage : public Object {
public:
    enum class State { Idle = 0, InProgress = 1, Delivered = 2, NotDelivered = 3, FileTransferError = 4, FileTransferDone = 5, DeliveredToUser = 6, Displayed = 7, FileTransferInProgress = 8, PendingDelivery = 9, FileTransferCancelling = 10, Queued = 11 };
};

} // namespace tavrel
