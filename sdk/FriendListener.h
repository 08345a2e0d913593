// Listener of one contact; called in the SDK thread.
#pragma once

#include "sdk/Listener.h"

#include <memory>

namespace tavrel {

class Friend;

class FriendListener : public Listener {
public:
    // The contact's presence model changed.
    virtual void onPresenceReceived(const std::shared_ptr<Friend> &) {}
};

} // namespace tavrel
