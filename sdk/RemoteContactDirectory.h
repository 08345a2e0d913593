// A remote contact directory (LDAP or CardDAV server) configured on the core; SDK thread.
#pragma once

#include "sdk/LdapParams.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// An LDAP directory made over parameters (Core::createLdapRemoteContactDirectory) holds them and
// is asked by the contact search's LDAP source; a CardDAV one made by createCardDav() is asked
// by its remote CardDAV source (an addressbook-query of the address book at its https address);
// one made by create() holds its server only.
class RemoteContactDirectory : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class Type { CardDav = 0, Ldap = 1 };

    // A directory of the server alone, never queried (its contacts come from the test control).
    static std::shared_ptr<RemoteContactDirectory> create(Type type, const std::string &serverUrl) {
        auto directory = std::shared_ptr<RemoteContactDirectory>(new RemoteContactDirectory());
        directory->m_type = type;
        directory->m_serverUrl = serverUrl;
        return directory;
    }
    // A CardDAV address book (its collection's https address) that the contact search asks.
    static std::shared_ptr<RemoteContactDirectory> createCardDav(const std::string &addressBookUrl) {
        auto directory = create(Type::CardDav, addressBookUrl);
        directory->m_queried = true;
        return directory;
    }
    // Whether the contact search asks the server itself (LDAP over parameters, createCardDav).
    bool isQueried() const { return m_queried || m_ldap; }
    // An LDAP directory over the parameters: their server, delay and enabled state.
    static std::shared_ptr<RemoteContactDirectory> createLdap(const std::shared_ptr<LdapParams> &params) {
        auto directory = std::shared_ptr<RemoteContactDirectory>(new RemoteContactDirectory());
        directory->m_type = Type::Ldap;
        directory->m_ldap = params ? params : LdapParams::create();
        directory->m_serverUrl = directory->m_ldap->getServer();
        return directory;
    }
    Type getType() const { return m_type; }
    std::string getServerUrl() const { return m_serverUrl; }
    void setServerUrl(const std::string &url) {
        m_serverUrl = url;
        if (m_ldap)
            m_ldap->setServer(url);
    }
    // Null for a CardDAV directory.
    std::shared_ptr<LdapParams> getLdapParams() const { return m_ldap; }
    bool enabled() const { return m_ldap ? m_ldap->getEnabled() : m_enabled; }
    void enable(bool enable) {
        m_enabled = enable;
        if (m_ldap)
            m_ldap->setEnabled(enable);
    }
    // At most this many contacts per search.
    unsigned int getLimit() const { return m_limit; }
    void setLimit(unsigned int limit) { m_limit = limit; }
    // Seconds a search of the server may take.
    unsigned int getTimeout() const { return m_timeout; }
    void setTimeout(unsigned int timeout) { m_timeout = timeout; }
    int getDelay() const { return m_ldap ? m_ldap->getDelay() : m_delay; }
    void setDelay(int delay) {
        m_delay = delay;
        if (m_ldap)
            m_ldap->setDelay(delay);
    }
    // Searches with a shorter text do not ask this directory.
    unsigned int getMinCharacters() const { return m_minCharacters; }
    void setMinCharacters(unsigned int count) { m_minCharacters = count; }

private:
    RemoteContactDirectory() = default;
    Type m_type = Type::CardDav;
    std::string m_serverUrl;
    std::shared_ptr<LdapParams> m_ldap;
    bool m_enabled = true;
    bool m_queried = false;
    unsigned int m_limit = 50;
    unsigned int m_timeout = 5;
    int m_delay = 500;
    unsigned int m_minCharacters = 0;
};

} // namespace tavrel
