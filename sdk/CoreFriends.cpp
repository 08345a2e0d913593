// The core's contacts on file: read when the core is made, written after every change.
#include "sdk/Core.h"

#include "sdk/FriendStore.h"
#include "sdk/LoggingService.h"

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
    list->m_core = weak;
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

} // namespace tavrel
