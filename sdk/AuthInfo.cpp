/*
 * Builds, copies and compares credentials; create takes the identity and secret fields, while the
 * algorithm, OAuth client and tokens are left to the setters.
 */
#include "sdk/AuthInfo.h"

namespace tavrel {

std::shared_ptr<AuthInfo> AuthInfo::create(const std::string &username, const std::string &userid,
                                           const std::string &password, const std::string &ha1,
                                           const std::string &realm, const std::string &domain) {
    std::shared_ptr<AuthInfo> info(new AuthInfo());
    info->m_username = username;
    info->m_userid = userid;
    info->m_password = password;
    info->m_ha1 = ha1;
    info->m_realm = realm;
    info->m_domain = domain;
    return info;
}

std::shared_ptr<AuthInfo> AuthInfo::clone() const {
    // The copy shares the token objects with the original; they are held as pointers to const.
    return std::shared_ptr<AuthInfo>(new AuthInfo(*this));
}

bool AuthInfo::isEqualButAlgorithms(const std::shared_ptr<const AuthInfo> &other) const {
    return other && m_username == other->m_username && m_userid == other->m_userid &&
           m_password == other->m_password && m_ha1 == other->m_ha1 && m_realm == other->m_realm &&
           m_domain == other->m_domain;
}

bool AuthInfo::matches(const std::string &username, const std::string &realm, const std::string &domain) const {
    // Empty stored fields act as wildcards: with realm "a" and no domain, user "bob" matches realm
    // "a" at any domain, but not realm "b".
    return m_username == username && (m_realm.empty() || m_realm == realm) && (m_domain.empty() || m_domain == domain);
}

} // namespace tavrel
