// One SIP credential (user, realm, domain and a password or HA1); SDK thread.
#pragma once

#include "sdk/BearerToken.h"
#include "sdk/Object.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class AuthInfo : public Object {
public:
    static std::shared_ptr<AuthInfo> create(const std::string &username, const std::string &userid,
                                            const std::string &password, const std::string &ha1,
                                            const std::string &realm, const std::string &domain);
    std::shared_ptr<AuthInfo> clone() const;

    std::string getUsername() const { return m_username; }
    void setUsername(const std::string &v) { m_username = v; }
    std::string getUserid() const { return m_userid; }
    void setUserid(const std::string &v) { m_userid = v; }
    std::string getPassword() const { return m_password; }
    void setPassword(const std::string &v) { m_password = v; }
    // Hex digest of user:realm:password with the algorithm below.
    std::string getHa1() const { return m_ha1; }
    void setHa1(const std::string &v) { m_ha1 = v; }
    std::string getRealm() const { return m_realm; }
    void setRealm(const std::string &v) { m_realm = v; }
    std::string getDomain() const { return m_domain; }
    void setDomain(const std::string &v) { m_domain = v; }
    // "MD5" or "SHA-256"; empty accepts either.
    std::string getAlgorithm() const { return m_algorithm; }
    void setAlgorithm(const std::string &v) { m_algorithm = v; }
    std::list<std::string> getAvailableAlgorithms() const { return m_availableAlgorithms; }
    void setAvailableAlgorithms(const std::list<std::string> &v) { m_availableAlgorithms = v; }
    // The OAuth authorization server of a bearer challenge; empty for digest.
    std::string getAuthorizationServer() const { return m_authorizationServer; }
    void setAuthorizationServer(const std::string &v) { m_authorizationServer = v; }
    // OAuth client of a bearer credential and the token endpoint it was granted by.
    std::string getClientId() const { return m_clientId; }
    void setClientId(const std::string &v) { m_clientId = v; }
    std::string getClientSecret() const { return m_clientSecret; }
    void setClientSecret(const std::string &v) { m_clientSecret = v; }
    std::string getTokenEndpointUri() const { return m_tokenEndpointUri; }
    void setTokenEndpointUri(const std::string &v) { m_tokenEndpointUri = v; }
    // Bearer tokens; never written to the configuration.
    std::shared_ptr<const BearerToken> getAccessToken() const { return m_accessToken; }
    void setAccessToken(const std::shared_ptr<const BearerToken> &v) { m_accessToken = v; }
    std::shared_ptr<const BearerToken> getRefreshToken() const { return m_refreshToken; }
    void setRefreshToken(const std::shared_ptr<const BearerToken> &v) { m_refreshToken = v; }

    // Equal user, user id, password, HA1, realm and domain; the algorithms are not compared.
    bool isEqualButAlgorithms(const std::shared_ptr<const AuthInfo> &other) const;
    // Whether this credential may answer a challenge of the realm for the user at the domain:
    // same user; realm and domain equal or empty here.
    bool matches(const std::string &username, const std::string &realm, const std::string &domain) const;

private:
    AuthInfo() = default;
    std::string m_username, m_userid, m_password, m_ha1, m_realm, m_domain, m_algorithm, m_authorizationServer;
    std::string m_clientId, m_clientSecret, m_tokenEndpointUri;
    std::shared_ptr<const BearerToken> m_accessToken, m_refreshToken;
    std::list<std::string> m_availableAlgorithms;
};

} // namespace tavrel
