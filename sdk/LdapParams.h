// The parameters of one LDAP server the contact search asks; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// Numbers are part of the SDK contract; never renumber.
class Ldap {
public:
    enum class AuthMethod { Anonymous = 0, Simple = 1 };
    enum class CertVerificationMode { Default = -1, Disabled = 0, Enabled = 1 };
    enum class DebugLevel { Off = 0, Verbose = 1 };
};

// Made by Core::createLdapParams. Each getter returns what its setter stored. The server
// address, delay and enabled state of the directory built over the parameters are kept here
// too, so that a directory built again from them has what was last set on the one it replaces.
class LdapParams : public Object {
public:
    static std::shared_ptr<LdapParams> create();

    std::string getServer() const { return m_server; }
    void setServer(const std::string &url) { m_server = url; }
    std::string getBindDn() const { return m_bindDn; }
    void setBindDn(const std::string &dn) { m_bindDn = dn; }
    // The bind password; sent only over a verified TLS connection (ldaps: or StartTLS).
    std::string getPassword() const { return m_password; }
    void setPassword(const std::string &password) { m_password = password; }
    Ldap::AuthMethod getAuthMethod() const { return m_authMethod; }
    void setAuthMethod(Ldap::AuthMethod method) { m_authMethod = method; }
    // StartTLS on an ldap: address (an ldaps: address is TLS from the start).
    bool tlsEnabled() const { return m_tls; }
    void enableTls(bool enable) { m_tls = enable; }
    // Kept as set; the server's certificate is verified whatever it says (see LdapSearch).
    Ldap::CertVerificationMode getServerCertificatesVerificationMode() const { return m_verification; }
    void setServerCertificatesVerificationMode(Ldap::CertVerificationMode mode) { m_verification = mode; }
    std::string getBaseObject() const { return m_baseObject; }
    void setBaseObject(const std::string &base) { m_baseObject = base; }
    // The search filter; each "%s" stands for the searched text, escaped (RFC 4515).
    std::string getFilter() const { return m_filter; }
    void setFilter(const std::string &filter) { m_filter = filter; }
    // Comma-separated attribute names: the contact's name, and its SIP addresses or numbers.
    std::string getNameAttribute() const { return m_nameAttribute; }
    void setNameAttribute(const std::string &attribute) { m_nameAttribute = attribute; }
    std::string getSipAttribute() const { return m_sipAttribute; }
    void setSipAttribute(const std::string &attribute) { m_sipAttribute = attribute; }
    // The domain a value of the SIP attributes without one is completed with.
    std::string getSipDomain() const { return m_sipDomain; }
    void setSipDomain(const std::string &domain) { m_sipDomain = domain; }
    Ldap::DebugLevel getDebugLevel() const { return m_debugLevel; }
    void setDebugLevel(Ldap::DebugLevel level) { m_debugLevel = level; }
    // Milliseconds a search waits after a keystroke before it asks the server.
    int getDelay() const { return m_delay; }
    void setDelay(int delay) { m_delay = delay; }
    bool getEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    LdapParams() = default;
    std::string m_server = "ldap://localhost";
    std::string m_bindDn;
    std::string m_password;
    Ldap::AuthMethod m_authMethod = Ldap::AuthMethod::Simple;
    bool m_tls = true;
    Ldap::CertVerificationMode m_verification = Ldap::CertVerificationMode::Default;
    std::string m_baseObject = "dc=example,dc=com";
    std::string m_filter = "(sn=*%s*)";
    std::string m_nameAttribute = "sn";
    std::string m_sipAttribute = "mobile,telephoneNumber,homePhone,sn";
    std::string m_sipDomain;
    Ldap::DebugLevel m_debugLevel = Ldap::DebugLevel::Off;
    int m_delay = 500;
    bool m_enabled = true;
};

} // namespace tavrel
