// A list of contacts.
#include "sdk/FriendList.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<FriendList> FriendList::create() {
    return std::shared_ptr<FriendList>(new FriendList());
}

int FriendList::addFriend(const std::shared_ptr<Friend> &contact) {
    if (!contact || std::find(m_friends.begin(), m_friends.end(), contact) != m_friends.end())
        return -1;
    m_friends.push_back(contact);
    return 0;
}

int FriendList::removeFriend(const std::shared_ptr<Friend> &contact) {
    auto it = std::find(m_friends.begin(), m_friends.end(), contact);
    if (!contact || it == m_friends.end())
        return -1;
    m_friends.erase(it);
    return 0;
}

std::shared_ptr<Friend> FriendList::findFriendByAddress(const std::shared_ptr<const Address> &address) const {
    if (!address)
        return nullptr;
    for (const auto &contact : m_friends) {
        if (contact->hasAddress(address))
            return contact;
    }
    return nullptr;
}

} // namespace tavrel
