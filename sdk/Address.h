// A SIP address: an optional display name and a sip:/sips: URI, or a tel: URI (RFC 3966), with
// its parameters; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

class Address : public Object {
public:
    // Parses a name-addr ("Name" <sip:user@host;p=v?h=v>;tag=x) or an addr-spec
    // (sip:user@host:port;p=v?h=v). A tel: URI stands where RFC 3261 allows any absolute URI
    // (From, To, Contact of a gateway's request): its number is the user part, kept without
    // visual separators (RFC 3966 section 5.1.1: they carry no meaning), its parameters are
    // the URI's, and it has no host. Null on text that is no valid SIP or tel address.
    static std::shared_ptr<Address> parse(const std::string &text);

    std::shared_ptr<Address> clone() const;

    bool isValid() const { return !m_host.empty() || (m_tel && !m_user.empty()); }
    std::string getScheme() const { return m_tel ? "tel" : m_secure ? "sips" : "sip"; }
    // Whether the URI is a tel: one (a number, no host to send to).
    bool isTel() const { return m_tel; }
    bool getSecure() const { return m_secure; }
    void setSecure(bool secure) { m_secure = secure; }
    // Display name, user and password are kept unescaped.
    std::string getDisplayName() const { return m_displayName; }
    // false (nothing changed) for a name with a line break.
    bool setDisplayName(const std::string &name);
    std::string getUsername() const { return m_user; }
    void setUsername(const std::string &user) { m_user = user; }
    std::string getPassword() const { return m_password; }
    void setPassword(const std::string &password) { m_password = password; }
    // The host; an IPv6 host is kept without brackets.
    std::string getDomain() const { return m_host; }
    // false when the text is no valid host.
    bool setDomain(const std::string &host);
    // 0 when the URI names no port.
    int getPort() const { return m_port; }
    void setPort(int port) { m_port = port; }
    // The transport URI parameter; without it Tls for sips: and Udp for sip:.
    TransportType getTransport() const;
    // Sets the transport parameter (lower case name); Udp on a sip: URI removes it.
    void setTransport(TransportType transport);

    bool hasUriParam(const std::string &name) const;
    std::string getUriParam(const std::string &name) const;
    void setUriParam(const std::string &name, const std::string &value);
    void removeUriParam(const std::string &name);
    // Parameters of the name-addr (after the closing angle bracket), such as tag.
    bool hasParam(const std::string &name) const;
    std::string getParam(const std::string &name) const;
    // false (nothing changed) for a name that is no token or a value with a line break.
    bool setParam(const std::string &name, const std::string &value);
    void removeParam(const std::string &name);
    std::string getHeader(const std::string &name) const;
    void setHeader(const std::string &name, const std::string &value);

    // Drops the URI parameters and headers and the name-addr parameters.
    void clean();

    // The full form: the quoted display name and angle brackets when there is a display name
    // or a name-addr parameter, else the plain URI.
    std::string asString() const;
    std::string asStringUriOnly() const;

    // Same user, host (ignoring case) and port; parameters are ignored.
    bool weakEqual(const std::shared_ptr<const Address> &other) const;
    // URI equality of RFC 3261 section 19.1.4.
    bool equal(const std::shared_ptr<const Address> &other) const;

private:
    Address() = default;
    using Params = std::vector<std::pair<std::string, std::string>>;
    static bool parseUri(const std::string &text, Address &out);
    static bool parseTelUri(std::string_view text, Address &out);

    std::string m_displayName;
    bool m_secure = false;
    bool m_tel = false;
    std::string m_user;
    std::string m_password;
    std::string m_host;
    bool m_ipv6 = false;
    int m_port = 0;
    Params m_uriParams;
    Params m_headers;
    Params m_params;
};

} // namespace tavrel
