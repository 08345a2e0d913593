// The core's contacts: its friend lists on file (read when the core is made, written after every
// change), the directories and contact searches; members of Core beside Core.cpp, SDK thread.
#include "sdk/Core.h"

#include "sdk/FriendStore.h"
#include "sdk/LoggingService.h"
#include "sdk/SdkHooks.h"

#include <algorithm>

namespace tavrel {

void Core::loadFriends() {
    m_friendStore = FriendStore::open(m_config->getString("storage", "friends_db_uri", ""));
    if (!m_friendStore) {
        LoggingService::get()->write("tavrel", LogLevel::Error, "Contacts kept in memory only: no database");
        m_friendStore = FriendStore::open("");
    }
    bool first = true;
    for (auto &stored : m_friendStore ? m_friendStore->load() : std::list<FriendStore::StoredList>{}) {
        // The default list is written first: the first list read is the address book.
        std::shared_ptr<FriendList> list = first ? m_friends : FriendList::create();
        first = false;
        list->m_displayName = stored.displayName;
        list->m_type = stored.type;
        list->m_subscriptions = stored.subscriptions;
        list->m_uri = stored.uri;
        for (const auto &contact : stored.friends)
            list->addFriend(contact);
        if (list != m_friends)
            m_friendLists.push_back(list);
    }
    // Watched only now: reading the file writes nothing back.
    watchFriendList(m_friends);
    for (const auto &list : m_friendLists)
        watchFriendList(list);
}

void Core::watchFriendList(const std::shared_ptr<FriendList> &list) {
    std::weak_ptr<Core> weak = selfAs<Core>();
    list->m_onChanged = [weak] {
        if (const auto self = weak.lock())
            self->saveFriends();
    };
    list->m_post = [weak](std::function<void()> job) {
        if (const auto self = weak.lock())
            self->post(std::move(job));
    };
}

void Core::saveFriends() {
    if (!m_friendStore || m_friendsWritePending)
        return;
    m_friendsWritePending = true;
    std::weak_ptr<Core> weak = selfAs<Core>();
    post([weak] {
        if (const auto self = weak.lock())
            self->flushFriends();
    });
}

void Core::flushFriends() {
    if (!m_friendsWritePending)
        return;
    m_friendsWritePending = false;
    if (m_friendStore)
        m_friendsSaveOk = m_friendStore->save(getFriendsLists());
}

std::list<std::shared_ptr<FriendList>> Core::getFriendsLists() const {
    std::list<std::shared_ptr<FriendList>> lists{m_friends};
    lists.insert(lists.end(), m_friendLists.begin(), m_friendLists.end());
    return lists;
}

std::shared_ptr<FriendList> Core::getFriendListByName(const std::string &name) const {
    for (const auto &list : getFriendsLists()) {
        if (list->getDisplayName() == name)
            return list;
    }
    return nullptr;
}

void Core::addFriendList(const std::shared_ptr<FriendList> &list) {
    if (!list || list == m_friends || std::find(m_friendLists.begin(), m_friendLists.end(), list) != m_friendLists.end())
        return;
    m_friendLists.push_back(list);
    watchFriendList(list);
    saveFriends();
}

void Core::removeFriendList(const std::shared_ptr<FriendList> &list) {
    if (!list || std::find(m_friendLists.begin(), m_friendLists.end(), list) == m_friendLists.end())
        return;
    m_friendLists.remove(list);
    list->m_onChanged = nullptr;
    saveFriends();
}

std::shared_ptr<Friend> Core::findFriend(const std::shared_ptr<const Address> &address) const {
    for (const auto &list : getFriendsLists()) {
        if (auto contact = list->findFriendByAddress(address))
            return contact;
    }
    return nullptr;
}

bool Core::vantaX3DhAvailable() const {
    auto *hooks = SdkHooks::installed();
    return hooks && hooks->x3dhAvailable(*this);
}

void Core::contactSearchStarted() const {
    if (auto *hooks = SdkHooks::installed())
        hooks->contactSearchStarted(*this);
}

std::list<std::shared_ptr<Friend>> Core::directoryContacts() const {
    auto *hooks = SdkHooks::installed();
    return hooks ? hooks->directoryContacts(*this) : std::list<std::shared_ptr<Friend>>();
}

std::list<std::shared_ptr<const Address>> Core::directoryAddresses() const {
    auto *hooks = SdkHooks::installed();
    return hooks ? hooks->directoryAddresses(*this) : std::list<std::shared_ptr<const Address>>();
}

std::list<std::string> Core::directoryPhoneNumbers() const {
    auto *hooks = SdkHooks::installed();
    return hooks ? hooks->directoryPhoneNumbers(*this) : std::list<std::string>();
}

std::shared_ptr<ConferenceInfo> Core::findConferenceInformationFromUri(const std::shared_ptr<const Address> &uri) const {
    if (!uri)
        return nullptr;
    auto *hooks = SdkHooks::installed();
    for (const auto &info : hooks ? hooks->storedMeetings(*this) : std::list<std::shared_ptr<ConferenceInfo>>()) {
        if (info->getUri() && info->getUri()->weakEqual(uri))
            return info;
    }
    return nullptr;
}

std::shared_ptr<MagicSearch> Core::createMagicSearch() {
    return MagicSearch::create(selfAs<Core>());
}

void Core::addRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory) {
    if (directory &&
        std::find(m_remoteDirectories.begin(), m_remoteDirectories.end(), directory) == m_remoteDirectories.end())
        m_remoteDirectories.push_back(directory);
}

void Core::removeRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory) {
    m_remoteDirectories.remove(directory);
}
} // namespace tavrel
