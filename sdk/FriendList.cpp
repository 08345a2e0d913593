// A list of contacts.
#include "sdk/FriendList.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<FriendList> FriendList::create() {
    return std::shared_ptr<FriendList>(new FriendList());
}

void FriendList::setDisplayName(const std::string &name) {
    if (name == m_displayName)
        return;
    m_displayName = name;
    contentChanged();
}

void FriendList::setType(Type type) {
    if (type == m_type)
        return;
    m_type = type;
    contentChanged();
}

int FriendList::addFriend(const std::shared_ptr<Friend> &contact) {
    if (!contact || std::find(m_friends.begin(), m_friends.end(), contact) != m_friends.end())
        return -1;
    m_friends.push_back(contact);
    contact->m_lists.push_back(selfAs<FriendList>());
    contentChanged();
    return 0;
}

int FriendList::removeFriend(const std::shared_ptr<Friend> &contact) {
    auto it = std::find(m_friends.begin(), m_friends.end(), contact);
    if (!contact || it == m_friends.end())
        return -1;
    m_friends.erase(it);
    contact->m_lists.remove_if([this](const std::weak_ptr<FriendList> &weak) {
        const auto list = weak.lock();
        return !list || list.get() == this;
    });
    contentChanged();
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

void FriendList::updateSubscriptions() {
    if (m_subscriptions)
        ++m_subscriptionUpdates;
}

void FriendList::contentChanged() {
    if (m_onChanged)
        m_onChanged();
}

} // namespace tavrel
