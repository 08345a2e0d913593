// The core's contacts: its friend lists on file (read when the core is made, written after every
// change), the directories and contact searches; members of Core beside Core.cpp, SDK thread.
#include "sdk/Core.h"
#include "sdk/conference/MeetingStore.h"

#include "sdk/FriendStore.h"
#include "sdk/LoggingService.h"
#include "sdk/SdkHooks.h"
#include "sdk/ldap/LdapSearch.h"

#include <algorithm>

namespace tavrel {

// Keeps the core's contacts, meetings and LDAP directories in step with their storage. Friend
// lists are read first and watched afterwards; from then on a change in a list goes through its
// callback to saveFriends, which queues one flushFriends that hands the complete set of lists to
// the store. Meetings live in a store opened at first use, and directories are mirrored in
// numbered config sections. Presence subscriptions are recomputed from the current lists and
// accounts, and the installed SdkHooks, if there are some, add to several of the answers.
void Core::loadFriends() {
    m_friendStore = FriendStore::open(m_config->getString("storage", "friends_db_uri", ""));
    if (!m_friendStore) {
        LoggingService::get()->write("tavrel", LogLevel::Error, "Contacts kept in memory only: no database");
        m_friendStore = FriendStore::open("");
    }
    bool first = true;
    // The fallback store can be null as well; the loop then runs over an empty list and
    // saveFriends later does nothing.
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
        // The address book is held apart in m_friends. Adding it to m_friendLists too would make
        // getFriendsLists return it twice.
        if (list != m_friends)
            m_friendLists.push_back(list);
    }
    // Watched only now: reading the file writes nothing back.
    watchFriendList(m_friends);
    for (const auto &list : m_friendLists)
        watchFriendList(list);
}

// The callbacks hold the core weakly. The core owns its lists, so a strong pointer in a callback
// would close a cycle and neither would be freed. It also lets a list outlive the core: its
// changes are then not saved and its jobs are dropped.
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

// Gathers a burst of changes into one write: the first call sets the flag and posts the job, and
// further calls return until the flush has cleared it. Ten contacts added before the job runs cost
// one save, not ten.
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

// May also be called ahead of the posted job to write at once. The job then finds the flag cleared
// and returns, so nothing is written twice.
void Core::flushFriends() {
    if (!m_friendsWritePending)
        return;
    // Cleared before saving, so that a change reported during the save queues another write
    // instead of being taken for part of this one.
    m_friendsWritePending = false;
    if (m_friendStore)
        m_friendsSaveOk = m_friendStore->save(getFriendsLists());
}

// The address book must stay at the front: flushFriends saves in this order and loadFriends takes
// the first stored list as the address book. The result is a copy, so a caller may add or remove
// lists while walking it.
std::list<std::shared_ptr<FriendList>> Core::getFriendsLists() const {
    std::list<std::shared_ptr<FriendList>> lists{m_friends};
    lists.insert(lists.end(), m_friendLists.begin(), m_friendLists.end());
    return lists;
}

// Names need not be unique. The first match wins, with the address book tried before the other
// lists; null when no name matches.
std::shared_ptr<FriendList> Core::getFriendListByName(const std::string &name) const {
    for (const auto &list : getFriendsLists()) {
        if (list->getDisplayName() == name)
            return list;
    }
    return nullptr;
}

// Null, the address book and a list already held are ignored, so a list is neither stored nor
// watched twice.
void Core::addFriendList(const std::shared_ptr<FriendList> &list) {
    if (!list || list == m_friends || std::find(m_friendLists.begin(), m_friendLists.end(), list) != m_friendLists.end())
        return;
    m_friendLists.push_back(list);
    watchFriendList(list);
    saveFriends();
}

// The address book is not in m_friendLists, so it cannot be removed here: the call returns without
// a change.
void Core::removeFriendList(const std::shared_ptr<FriendList> &list) {
    if (!list || std::find(m_friendLists.begin(), m_friendLists.end(), list) == m_friendLists.end())
        return;
    // Taken out before the subscriptions are recomputed, because these are gathered from
    // getFriendsLists and would still include its contacts.
    m_friendLists.remove(list);
    // The caller may keep using the list; its later changes must no longer cause a write of the
    // core's contacts.
    list->m_onChanged = nullptr;
    // Its contacts' presence is no longer followed.
    updatePresenceSubscriptions();
    // A synchronisation still running ends with the list's place in the core.
    list->m_sync.reset();
    list->m_core.reset();
    saveFriends();
}

// An entry without a domain is preferred over one tied to a domain, wherever it stands. With two
// entries for the realm, the first with a domain and the second without, the second is returned.
// If all matching entries have a domain, the first of them is used; with no match the result is
// null.
std::shared_ptr<const AuthInfo> Core::credentialForRealm(const std::string &realm) const {
    std::shared_ptr<const AuthInfo> found;
    for (const auto &info : getAuthInfoList()) {
        if (info->getRealm() != realm)
            continue;
        if (info->getDomain().empty())
            return info;
        if (!found)
            found = info;
    }
    return found;
}

// Recomputes the whole set of followed addresses instead of adjusting the old one, so it can be
// called after a change of lists, accounts or settings alike. When the core is not on or the
// setting is off, the set stays empty and each account is told to follow nothing.
void Core::updatePresenceSubscriptions(bool retryEnded) {
    FriendPresenceSubscriptions::Wanted wanted;
    if (m_globalState == GlobalState::On && isFriendListSubscriptionEnabled()) {
        for (const auto &list : getFriendsLists()) {
            if (!list->subscriptionsEnabled() || list->getType() == FriendList::Type::DirectoryCache)
                continue;
            // Contacts without an address are skipped. Contacts sharing an address, perhaps in
            // different lists, are gathered under one key, so the address occurs once in the set.
            for (const auto &contact : list->getFriends())
                if (const auto address = contact->getAddress())
                    wanted[address->asStringUriOnly()].push_back(contact);
        }
    }
    static const FriendPresenceSubscriptions::Wanted none;
    // Walks a copy, so the loop stays valid even if m_accounts changes while an account updates
    // its subscriptions.
    for (const auto &account : std::list(m_accounts)) {
        // Only the default account follows contacts, and only while registered. The others receive
        // the empty set, so after a change of default account the former one does not go on
        // following them.
        const bool follows = account == m_defaultAccount && account->getState() == RegistrationState::Ok;
        account->m_presenceSubscriptions.follow(follows ? wanted : none, retryEnded);
    }
}

// Lists are asked in the order of getFriendsLists, so an address book entry wins over one for the
// same address in another list.
std::shared_ptr<Friend> Core::findFriend(const std::shared_ptr<const Address> &address) const {
    for (const auto &list : getFriendsLists()) {
        if (auto contact = list->findFriendByAddress(address))
            return contact;
    }
    return nullptr;
}

// With no hooks installed the answer is false; the directory queries below likewise return empty
// lists then.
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

// Meetings without an address are passed over. Stored meetings come before those from the hooks,
// so a stored one wins when both match.
std::shared_ptr<ConferenceInfo> Core::findConferenceInformationFromUri(const std::shared_ptr<const Address> &uri) const {
    if (!uri)
        return nullptr;
    for (const auto &info : getConferenceInformationList()) {
        if (info->getUri() && info->getUri()->weakEqual(uri))
            return info;
    }
    return nullptr;
}

// The two sources are joined without comparing them: a meeting known to both appears twice, the
// stored one first.
std::list<std::shared_ptr<ConferenceInfo>> Core::getConferenceInformationList() const {
    auto meetings = meetingStore().list();
    // Meetings a test planted on this core, beside the stored ones.
    if (auto *hooks = SdkHooks::installed())
        meetings.splice(meetings.end(), hooks->storedMeetings(*this));
    return meetings;
}

void Core::deleteConferenceInformation(const std::shared_ptr<const ConferenceInfo> &info) {
    if (!info)
        return;
    if (!meetingStore().remove(*info))
        LoggingService::get()->write("tavrel", LogLevel::Error, "Unable to delete a stored meeting");
    if (auto *hooks = SdkHooks::installed())
        hooks->meetingDeleted(*this, info);
    // Told last, after the store call and the hooks, so that a listener reading the list again
    // does not do so ahead of the deletion.
    for (const auto &account : m_accounts)
        account->reportConferenceInformationUpdated();
}

// Opens the store at first use, even from const readers such as getConferenceInformationList. The
// configured location is therefore read once; changing it later has no effect on a store already
// open.
MeetingStore &Core::meetingStore() const {
    if (!m_meetingStore) {
        m_meetingStore = MeetingStore::open(m_config->getString("storage", "conference_info_db_uri", ""));
        if (!m_meetingStore) {
            LoggingService::get()->write("tavrel", LogLevel::Error, "Meetings unavailable: kept in memory");
            m_meetingStore = MeetingStore::open("");
        } else if (const std::string aside = m_meetingStore->movedAside(); !aside.empty()) {
            // Reporting changes the core, hence the cast in this const method. The path is
            // captured by value because the listener call may run after this block has ended. As
            // the store is opened once, the move is reported once.
            const_cast<Core *>(this)->report([aside](const std::shared_ptr<Core> &self, CoreListener &l) {
                l.onHistoryMovedAside(self, "Meetings", aside);
            });
        }
    }
    return *m_meetingStore;
}

// Returns false for a meeting without an address, by which it could not be found again, and when
// the store refuses it. The accounts are told only after a successful save.
bool Core::storeConferenceInformation(const ConferenceInfo &info) {
    if (!info.getUri())
        return false;
    if (!meetingStore().save(info)) {
        LoggingService::get()->write("tavrel", LogLevel::Error, "Unable to store a meeting");
        return false;
    }
    for (const auto &account : m_accounts)
        account->reportConferenceInformationUpdated();
    return true;
}

std::shared_ptr<MagicSearch> Core::createMagicSearch() {
    return MagicSearch::create(selfAs<Core>());
}

// Null and a directory already held are ignored. Pointers are compared, not settings, so two
// objects for the same server are both kept.
void Core::addRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory) {
    if (directory &&
        std::find(m_remoteDirectories.begin(), m_remoteDirectories.end(), directory) == m_remoteDirectories.end()) {
        m_remoteDirectories.push_back(directory);
        saveRemoteDirectories();
    }
}

// The size shows whether something was removed; for an unknown directory the config is left as it
// is.
void Core::removeRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory) {
    const size_t before = m_remoteDirectories.size();
    m_remoteDirectories.remove(directory);
    if (m_remoteDirectories.size() != before)
        saveRemoteDirectories();
}
// Reads ldap_0, ldap_1 and so on up to the first missing number: with ldap_0, ldap_1 and ldap_3
// present, two directories are loaded. They are appended directly rather than through
// addRemoteContactDirectory, which would rewrite the sections while they are being read.
void Core::loadRemoteDirectories() {
    for (int i = 0; m_config->hasSection("ldap_" + std::to_string(i)); ++i) {
        const std::string section = "ldap_" + std::to_string(i);
        auto params = LdapParams::create();
        // Where a key is missing, the value of the freshly created params is read back as the
        // default, so it stays unchanged.
        params->setServer(m_config->getString(section, "server", params->getServer()));
        params->setBindDn(m_config->getString(section, "bind_dn", ""));
        params->setAuthMethod(Ldap::AuthMethod(m_config->getInt(section, "auth_method", int(params->getAuthMethod()))));
        params->enableTls(m_config->getBool(section, "tls", true));
        params->setServerCertificatesVerificationMode(Ldap::CertVerificationMode(
            m_config->getInt(section, "verify_server_certificates", int(params->getServerCertificatesVerificationMode()))));
        params->setBaseObject(m_config->getString(section, "base_object", params->getBaseObject()));
        params->setFilter(m_config->getString(section, "filter", params->getFilter()));
        params->setNameAttribute(m_config->getString(section, "name_attribute", params->getNameAttribute()));
        params->setSipAttribute(m_config->getString(section, "sip_attribute", params->getSipAttribute()));
        params->setSipDomain(m_config->getString(section, "sip_domain", ""));
        params->setDebugLevel(Ldap::DebugLevel(m_config->getInt(section, "debug", 0)));
        params->setDelay(m_config->getInt(section, "delay", params->getDelay()));
        params->setEnabled(m_config->getBool(section, "enabled", true));
        auto directory = RemoteContactDirectory::createLdap(params);
        directory->setLimit(static_cast<unsigned int>(m_config->getInt(section, "limit", 50)));
        directory->setTimeout(static_cast<unsigned int>(m_config->getInt(section, "timeout", 5)));
        directory->setMinCharacters(static_cast<unsigned int>(m_config->getInt(section, "min_characters", 0)));
        m_remoteDirectories.push_back(directory);
    }
}

// Rewrites all directory sections. The old ones are cleaned first: after going from three
// directories to two, a leftover ldap_2 would be loaded again at the next start.
void Core::saveRemoteDirectories() {
    for (const auto &name : m_config->getSectionsNamesList()) {
        if (isIndexedSection(name, "ldap_"))
            m_config->cleanSection(name);
    }
    int index = 0;
    for (const auto &directory : m_remoteDirectories) {
        const auto params = directory->getLdapParams();
        if (directory->getType() != RemoteContactDirectory::Type::Ldap || !params)
            continue;
        // The number advances only for directories that are written, since a gap would end loading
        // early. For an LDAP directory, one of another type and a second LDAP one, the sections
        // are ldap_0 and ldap_1.
        const std::string section = "ldap_" + std::to_string(index++);
        // A user name or password typed into the address never reaches the file.
        m_config->setString(section, "server", LdapSearch::withoutUserInfo(params->getServer()));
        m_config->setString(section, "bind_dn", params->getBindDn());
        m_config->setInt(section, "auth_method", int(params->getAuthMethod()));
        m_config->setBool(section, "tls", params->tlsEnabled());
        m_config->setInt(section, "verify_server_certificates", int(params->getServerCertificatesVerificationMode()));
        m_config->setString(section, "base_object", params->getBaseObject());
        m_config->setString(section, "filter", params->getFilter());
        m_config->setString(section, "name_attribute", params->getNameAttribute());
        m_config->setString(section, "sip_attribute", params->getSipAttribute());
        m_config->setString(section, "sip_domain", params->getSipDomain());
        m_config->setInt(section, "debug", int(params->getDebugLevel()));
        m_config->setInt(section, "delay", params->getDelay());
        m_config->setBool(section, "enabled", params->getEnabled());
        m_config->setInt(section, "limit", int(directory->getLimit()));
        m_config->setInt(section, "timeout", int(directory->getTimeout()));
        m_config->setInt(section, "min_characters", int(directory->getMinCharacters()));
    }
}

} // namespace tavrel
