// Listener of one list of contacts; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Listener.h"

#include <memory>
#include <string>

namespace tavrel {

class FriendList;

// FriendList::SyncStatus. Numbers are part of the SDK contract; never renumber.
enum class FriendListSyncStatus { Started = 0, Successful = 1, Failure = 2 };

class FriendListListener : public Listener {
public:
    // A synchronisation with the list's server went one step further; the message says why.
    virtual void onSyncStatusChanged(const std::shared_ptr<FriendList> &, FriendListSyncStatus, const std::string &) {}
};

} // namespace tavrel
