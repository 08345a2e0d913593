// A list of contacts (the core's default list is the local address book); SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/Object.h"

#include <list>
#include <memory>

namespace tavrel {

class FriendList : public Object {
public:
    static std::shared_ptr<FriendList> create();

    // 0 on success; -1 for null or a friend already in the list.
    int addFriend(const std::shared_ptr<Friend> &contact);
    // 0 on success; -1 when the friend is not in the list.
    int removeFriend(const std::shared_ptr<Friend> &contact);
    std::list<std::shared_ptr<Friend>> getFriends() const { return m_friends; }
    // The first friend, in the order added, with an address weakly equal to the address
    // (same user, host ignoring case, and port); null when none.
    std::shared_ptr<Friend> findFriendByAddress(const std::shared_ptr<const Address> &address) const;

private:
    FriendList() = default;
    std::list<std::shared_ptr<Friend>> m_friends;
};

} // namespace tavrel
