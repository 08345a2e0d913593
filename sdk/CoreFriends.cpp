// The core's contacts on file: read when the core is made, written after every change.
#include "sdk/Core.h"

#include "sdk/FriendStore.h"
#include "sdk/LoggingService.h"
#include "sdk/ldap/LdapSearch.h"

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

namespace {
bool isLdapSection(const std::string &name) {
    return name.rfind("ldap_", 0) == 0 && name.size() > 5 &&
           name.find_first_not_of("0123456789", 5) == std::string::npos;
}
} // namespace

void Core::loadRemoteDirectories() {
    for (int i = 0; m_config->hasSection("ldap_" + std::to_string(i)); ++i) {
        const std::string section = "ldap_" + std::to_string(i);
        auto params = LdapParams::create();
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

void Core::saveRemoteDirectories() {
    for (const auto &name : m_config->getSectionsNamesList()) {
        if (isLdapSection(name))
            m_config->cleanSection(name);
    }
    int index = 0;
    for (const auto &directory : m_remoteDirectories) {
        const auto params = directory->getLdapParams();
        if (directory->getType() != RemoteContactDirectory::Type::Ldap || !params)
            continue;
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
