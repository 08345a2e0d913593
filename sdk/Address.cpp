/*
 * Turns SIP, SIPS and tel addresses from text into an Address and back, and compares and edits
 * them. parse() splits off the display name and the parameters after '>' and hands the URI to
 * parseUri(), which passes tel numbers to parseTelUri(). Components are stored unescaped, so
 * lookups and comparisons see plain text, and asStringUriOnly() and asString() escape or quote
 * them again. The character predicates serve both directions and must stay in step, or text
 * written here would not parse back. URI parameters, URI headers and the parameters after '>' live
 * in separate lists that share the same case-insensitive helpers.
 */
#include "sdk/Address.h"
#include "sdk/engine/AsciiText.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
// The cast matters because the ctype functions have undefined behaviour for negative values, which
// a plain char above 0x7F can be.
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isMark(char c) { return std::string_view("-_.!~*'()").find(c) != std::string_view::npos; }
bool isUnreserved(char c) { return isAlnum(c) || isMark(c); }
bool isUserUnreserved(char c) { return std::string_view("&=+$,;?/").find(c) != std::string_view::npos; }
bool isPasswordChar(char c) { return isUnreserved(c) || std::string_view("&=+$,").find(c) != std::string_view::npos; }
// Each set leaves out the delimiters of its own part: ';', '=' and '?' for a parameter, '&' and
// '=' for a header. escape() therefore encodes them, and the splitting in parseParams() stays
// unambiguous.
bool isParamChar(char c) { return isUnreserved(c) || std::string_view("[]/:&+$").find(c) != std::string_view::npos; }
bool isHeaderChar(char c) { return isUnreserved(c) || std::string_view("[]/?:+$").find(c) != std::string_view::npos; }
bool isTokenChar(char c) { return isAlnum(c) || std::string_view("-.!%*_+`'~").find(c) != std::string_view::npos; }

// Decodes %XX escapes after checking that every other character is allowed. false on a bad
// escape or character.
template <typename Allowed>
bool unescape(std::string_view text, Allowed allowed, std::string &out) {
    // Output is rebuilt from scratch, and on failure it may hold a partly decoded prefix, so
    // callers must ignore it when false comes back.
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            // The decoded character is not tested against allowed. That is how a reserved
            // character gets into a component: user "a%40b" becomes "a@b", and escape() turns it
            // back into "a%40b" on output.
            out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (allowed(c)) {
            out += c;
        } else {
            return false;
        }
    }
    return true;
}

// The inverse of unescape() when given the same predicate. '%' is in none of the sets passed here,
// so a literal one goes out as "%25" and cannot be mistaken for an escape.
template <typename Allowed>
std::string escape(const std::string &text, Allowed allowed) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        if (allowed(c)) {
            out += c;
        } else {
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            out += hex[static_cast<unsigned char>(c) & 0xF];
        }
    }
    return out;
}

// Accepts dot-separated labels of letters, digits and inner hyphens, 253 characters at most. A
// dotted IPv4 address passes too, since its labels are plain digits; anything with a ':' fails,
// which keeps host names and IPv6 text apart.
bool validHostname(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    size_t labelStart = 0;
    // The loop runs one step past the last character so that the final label, which has no dot
    // after it, goes through the same checks.
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const auto label = host.substr(labelStart, i - labelStart);
            // A trailing dot (fully qualified) leaves an empty last label.
            if (label.empty())
                return i == host.size() && i > 0;
            if (label.front() == '-' || label.back() == '-')
                return false;
            labelStart = i + 1;
        } else if (!isAlnum(host[i]) && host[i] != '-') {
            return false;
        }
    }
    return true;
}

// Expects the address without brackets and counts its 16-bit groups. For "fe80::1" it counts two
// groups and sees the "::", so it passes; "1:2:3" has three groups and no "::", so it fails.
bool validIpv6(std::string_view host) {
    if (host.empty())
        return false;
    int groups = 0;
    bool doubleColon = false;
    size_t i = 0;
    if (host.substr(0, 2) == "::") {
        doubleColon = true;
        i = 2;
        if (i == host.size())
            return true;
    } else if (host[0] == ':') {
        return false;
    }
    while (i < host.size()) {
        size_t j = i;
        while (j < host.size() && isHex(host[j]))
            ++j;
        if (j < host.size() && host[j] == '.') {
            // An IPv4 tail counts as two groups.
            const auto tail = host.substr(i);
            int parts = 0;
            size_t k = 0;
            // Using <= gives a trailing dot one more round with an empty part, so "1.2.3." is
            // refused.
            while (k <= tail.size()) {
                size_t e = tail.find('.', k);
                if (e == std::string_view::npos)
                    e = tail.size();
                const auto part = tail.substr(k, e - k);
                // The length test comes before std::stoi, which therefore sees one to three
                // decimal digits and cannot throw.
                if (part.empty() || part.size() > 3 ||
                    !std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit((unsigned char)c); }) ||
                    std::stoi(std::string(part)) > 255)
                    return false;
                ++parts;
                k = e + 1;
            }
            if (parts != 4)
                return false;
            groups += 2;
            i = host.size();
            break;
        }
        if (j == i || j - i > 4)
            return false;
        ++groups;
        i = j;
        if (i == host.size())
            break;
        if (host[i] != ':')
            return false;
        // A second "::" is refused because the number of zero groups each one stands for would be
        // ambiguous.
        if (i + 1 < host.size() && host[i + 1] == ':') {
            if (doubleColon)
                return false;
            doubleColon = true;
            i += 2;
            if (i == host.size())
                break;
        } else {
            // A single colon must be followed by another group, so text ending in one colon is
            // refused, while a final "::" was accepted just above.
            ++i;
            if (i == host.size())
                return false;
        }
    }
    // The "::" has to replace at least one group, hence fewer than eight written groups with it
    // and exactly eight without it.
    return doubleColon ? groups < 8 : groups == 8;
}

// Splits ";a=b;c" into pairs; false on a bad character.
template <typename Allowed>
bool parseParams(std::string_view text, char separator, Allowed allowed, std::vector<std::pair<std::string, std::string>> &out,
                 bool valueRequired) {
    // The <= makes a trailing separator yield an empty item, which is refused like "a;;b". Empty
    // text fails for the same reason, so callers must skip the call when there is no list to read.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto item = text.substr(start, end - start);
        if (item.empty())
            return false;
        // Splitting happens before unescaping, so an escaped "%3D" in a name or value is not taken
        // for the '=' between them. Without '=' the name is the whole item.
        const auto eq = item.find('=');
        std::string name, value;
        if (!unescape(item.substr(0, eq), allowed, name) || name.empty())
            return false;
        if (eq != std::string_view::npos) {
            if (!unescape(item.substr(eq + 1), allowed, value))
                return false;
        } else if (valueRequired) {
            // Headers need the '=', though the value after it may be empty; URI parameters such as
            // "lr" may stand alone.
            return false;
        }
        out.emplace_back(name, value);
        start = end + 1;
    }
    return true;
}

// Returns the first match. An absent parameter and one without a value both give an empty string;
// hasNamed() tells them apart.
std::string findParam(const std::vector<std::pair<std::string, std::string>> &params, const std::string &name) {
    const std::string n = lowerAscii(name);
    for (const auto &p : params)
        if (lowerAscii(p.first) == n)
            return p.second;
    return {};
}

// Every value of the parameters with this name (ignoring case), in the order written.
std::vector<std::string> valuesNamed(const std::vector<std::pair<std::string, std::string>> &params,
                                     const std::string &name, bool ignoreValueCase) {
    const std::string n = lowerAscii(name);
    std::vector<std::string> values;
    for (const auto &p : params)
        if (lowerAscii(p.first) == n)
            values.push_back(ignoreValueCase ? lowerAscii(p.second) : p.second);
    return values;
}

bool hasNamed(const std::vector<std::pair<std::string, std::string>> &params, const std::string &name) {
    const std::string n = lowerAscii(name);
    return std::any_of(params.begin(), params.end(), [&](const auto &p) { return lowerAscii(p.first) == n; });
}

// Replaces the value of the first match in place, keeping its position and the spelling of its
// name, or appends a new pair. Later duplicates are left alone, and findParam() reads the first
// one.
void setNamed(std::vector<std::pair<std::string, std::string>> &params, const std::string &name, const std::string &value) {
    const std::string n = lowerAscii(name);
    for (auto &p : params) {
        if (lowerAscii(p.first) == n) {
            p.second = value;
            return;
        }
    }
    params.emplace_back(name, value);
}

// Drops every parameter with this name, duplicates included, so hasNamed() is false afterwards.
void removeNamed(std::vector<std::pair<std::string, std::string>> &params, const std::string &name) {
    const std::string n = lowerAscii(name);
    std::erase_if(params, [&](const auto &p) { return lowerAscii(p.first) == n; });
}

std::string trimAddressText(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}
} // namespace

// Needs a freshly constructed out: the flags, port and lists are only set or appended to, never
// reset. On false, out may be half filled and has to be discarded, as parse() does.
bool Address::parseUri(const std::string &text, Address &out) {
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = lowerAscii(text.substr(0, colon));
    if (scheme == "tel")
        return parseTelUri(std::string_view(text).substr(colon + 1), out);
    if (scheme == "sips")
        out.m_secure = true;
    else if (scheme != "sip")
        return false;
    std::string_view rest(text);
    rest.remove_prefix(colon + 1);
    if (rest.empty())
        return false;
    std::string_view headers;
    // The user part may hold '?' and ';' (user-unreserved) but no bare '@': split there first.
    const auto at = rest.find('@');
    std::string_view userinfo;
    if (at != std::string_view::npos) {
        userinfo = rest.substr(0, at);
        rest.remove_prefix(at + 1);
        if (userinfo.empty())
            return false;
    }
    // Headers start at the first '?' after the user part: it cannot appear in a host or a parameter.
    const auto question = rest.find('?');
    if (question != std::string_view::npos) {
        headers = rest.substr(question + 1);
        rest = rest.substr(0, question);
        if (headers.empty())
            return false;
    }
    std::string_view params;
    const auto semicolon = rest.find(';');
    if (semicolon != std::string_view::npos) {
        params = rest.substr(semicolon + 1);
        rest = rest.substr(0, semicolon);
    }
    // host[:port]
    std::string_view host = rest;
    std::string_view port;
    // An IPv6 host must be bracketed, because its own colons would otherwise be taken for the port
    // separator.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        const auto inner = host.substr(1, close - 1);
        if (!validIpv6(inner))
            return false;
        // The brackets are dropped here and m_ipv6 remembers them; asStringUriOnly() puts them
        // back. A host name keeps its case, and the comparisons lower it when needed.
        out.m_host = lowerAscii(std::string(inner));
        out.m_ipv6 = true;
        const auto after = host.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            port = after.substr(1);
            if (port.empty())
                return false;
        }
    } else {
        const auto portColon = host.find(':');
        if (portColon != std::string_view::npos) {
            port = host.substr(portColon + 1);
            host = host.substr(0, portColon);
            if (port.empty())
                return false;
        }
        if (!validHostname(host))
            return false;
        out.m_host = std::string(host);
    }
    if (!port.empty()) {
        // Limiting the port to five digits keeps std::stoi within int range; the 1 to 65535 test
        // then refuses values such as 0 and 99999.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit((unsigned char)c); }))
            return false;
        const int p = std::stoi(std::string(port));
        if (p < 1 || p > 65535)
            return false;
        out.m_port = p;
    }
    if (!userinfo.empty()) {
        // The first bare ':' separates user from password. A ':' inside the user must be escaped,
        // and an empty user, as in ":secret@host", is refused.
        const auto pw = userinfo.find(':');
        if (!unescape(userinfo.substr(0, pw), [](char c) { return isUnreserved(c) || isUserUnreserved(c); }, out.m_user) ||
            out.m_user.empty())
            return false;
        if (pw != std::string_view::npos && !unescape(userinfo.substr(pw + 1), isPasswordChar, out.m_password))
            return false;
    }
    // Tests the position of ';' rather than whether params is empty, so "sip:host;" reaches
    // parseParams() and is refused.
    if (semicolon != std::string_view::npos && !parseParams(params, ';', isParamChar, out.m_uriParams, false))
        return false;
    if (!headers.empty() && !parseParams(headers, '&', isHeaderChar, out.m_headers, true))
        return false;
    return true;
}

namespace {
bool isVisualSeparator(char c) { return c == '-' || c == '.' || c == '(' || c == ')'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

// telephone-subscriber of RFC 3966 section 3: a global number ("+" and digits) or a local one
// (hex digits, "*" and "#"), visual separators between, then ";" parameters (ext, isub,
// phone-context and others). A local number without phone-context is taken too: gateways send
// them so.
bool Address::parseTelUri(std::string_view text, Address &out) {
    const auto semicolon = text.find(';');
    std::string written;
    if (!unescape(text.substr(0, semicolon),
                  [](char c) { return isHex(c) || isVisualSeparator(c) || c == '+' || c == '*' || c == '#'; }, written))
        return false;
    std::string number;
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (isVisualSeparator(c))
            continue;
        // A plus sign counts only as the very first written character, so even "(+1" is refused.
        if (c == '+' && i != 0)
            return false;
        number += c;
    }
    // For "+1-201-555-0123" the number is now "+12015550123". A global number needs at least one
    // digit after the plus and decimal digits only; a local one just must not be empty.
    const bool global = !number.empty() && number.front() == '+';
    if (global ? !std::all_of(number.begin() + 1, number.end(), isDigit) || number.size() < 2
               : number.empty())
        return false;
    out.m_tel = true;
    // The number is stored in m_user without separators, so two spellings of one number compare
    // equal and the separators are not written back.
    out.m_user = number;
    if (semicolon != std::string_view::npos && !parseParams(text.substr(semicolon + 1), ';', isParamChar, out.m_uriParams, false))
        return false;
    return true;
}

namespace {
// Reads the quoted string that starts at text[0]; on success sets the unescaped content and
// the position after the closing quote. CR and LF are never part of one (RFC 3261 qdtext).
bool readQuoted(std::string_view text, std::string &out, size_t &after) {
    // Starts at index 1, as the caller has checked that text[0] is the opening quote. The after
    // position is relative to text, so a caller passing a substring must add its own offset. A
    // missing closing quote gives false.
    out.clear();
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            return false;
        if (c == '\\') {
            if (i + 1 >= text.size() || text[i + 1] == '\r' || text[i + 1] == '\n')
                return false;
            out += text[++i];
        } else if (c == '"') {
            after = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

// Decides both where an unquoted value ends when read and whether asString() may write a value
// without quotes, so the two sides agree.
bool isGenValueChar(char c) {
    return isTokenChar(c) || c == '[' || c == ']' || c == ':';
}

// The parameters after a name-addr: ";name[=value]" where a value is a token, a host or a
// quoted string (whose ';' does not end it). Values are kept unquoted.
bool parseHeaderParams(std::string_view text, std::vector<std::pair<std::string, std::string>> &out) {
    size_t i = 0;
    auto skipBlanks = [&]() {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    while (i < text.size()) {
        skipBlanks();
        if (i >= text.size() || text[i] != ';')
            return false;
        ++i;
        skipBlanks();
        const size_t nameStart = i;
        while (i < text.size() && isTokenChar(text[i]))
            ++i;
        if (i == nameStart)
            return false;
        std::string name(text.substr(nameStart, i - nameStart));
        std::string value;
        skipBlanks();
        if (i < text.size() && text[i] == '=') {
            ++i;
            skipBlanks();
            if (i < text.size() && text[i] == '"') {
                size_t after = 0;
                if (!readQuoted(text.substr(i), value, after))
                    return false;
                i += after;
            } else {
                const size_t valueStart = i;
                while (i < text.size() && isGenValueChar(text[i]))
                    ++i;
                if (i == valueStart)
                    return false;
                value = std::string(text.substr(valueStart, i - valueStart));
            }
            // Blanks are consumed here so that text ending in them leaves the loop; the check at
            // its top demands a ';' whenever a round begins.
            skipBlanks();
        }
        out.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

bool hasLineBreak(const std::string &text) {
    return text.find_first_of("\r\n") != std::string::npos;
}
} // namespace

// Returns null on any malformed input, so a partly filled object never gets out. In "sip:a@b;x=1"
// x is a URI parameter, while in "<sip:a@b>;x=1" it goes to m_params.
std::shared_ptr<Address> Address::parse(const std::string &input) {
    std::shared_ptr<Address> address(new Address());
    const std::string text = trimAddressText(input);
    if (text.empty())
        return nullptr;
    size_t langle = std::string::npos;
    if (text.front() == '"') {
        // A quoted display name may hold '<', '>' and ';': read it before looking for the URI.
        size_t after = 0;
        if (!readQuoted(text, address->m_displayName, after))
            return nullptr;
        const auto next = text.find_first_not_of(" \t", after);
        if (next == std::string::npos || text[next] != '<')
            return nullptr;
        langle = next;
    } else {
        langle = text.find('<');
        if (langle == std::string::npos) {
            // addr-spec: no display name; parameters belong to the URI.
            if (text.find_first_of(" \t\"") != std::string::npos)
                return nullptr;
            if (!parseUri(text, *address))
                return nullptr;
            return address;
        }
        const std::string before = trimAddressText(std::string_view(text).substr(0, langle));
        // A run of tokens separated by white space.
        for (const char c : before)
            if (!isTokenChar(c) && c != ' ' && c != '\t')
                return nullptr;
        address->m_displayName = before;
    }
    // The search starts at langle, so a '>' inside a quoted display name is not taken for the end
    // of the URI.
    const auto rangle = text.find('>', langle);
    if (rangle == std::string::npos)
        return nullptr;
    if (!parseUri(text.substr(langle + 1, rangle - langle - 1), *address))
        return nullptr;
    if (!parseHeaderParams(std::string_view(text).substr(rangle + 1), address->m_params))
        return nullptr;
    return address;
}

// Line breaks are refused because readQuoted() does not accept them, and they would split the
// header the name is written into. A refused name leaves the old one in place.
bool Address::setDisplayName(const std::string &name) {
    if (hasLineBreak(name))
        return false;
    m_displayName = name;
    return true;
}

// The name must be a token since asString() writes it as it stands; the value may hold anything
// but line breaks, because it is quoted when necessary.
bool Address::setParam(const std::string &name, const std::string &value) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), isTokenChar) || hasLineBreak(value))
        return false;
    setNamed(m_params, name, value);
    return true;
}

std::shared_ptr<Address> Address::clone() const {
    return std::shared_ptr<Address>(new Address(*this));
}

// Takes a host name or an IPv6 address with or without brackets, and leaves the address unchanged
// on false. m_ipv6 must change together with m_host, or the output would lack or wrongly gain
// brackets.
bool Address::setDomain(const std::string &host) {
    if (validHostname(host)) {
        m_host = host;
        m_ipv6 = false;
        return true;
    }
    std::string inner = host;
    if (inner.size() > 2 && inner.front() == '[' && inner.back() == ']')
        inner = inner.substr(1, inner.size() - 2);
    if (validIpv6(inner)) {
        m_host = lowerAscii(inner);
        m_ipv6 = true;
        return true;
    }
    return false;
}

TransportType Address::getTransport() const {
    const std::string t = lowerAscii(findParam(m_uriParams, "transport"));
    if (t == "tcp")
        return TransportType::Tcp;
    if (t == "tls")
        return TransportType::Tls;
    if (t == "dtls")
        return TransportType::Dtls;
    if (t == "udp")
        return TransportType::Udp;
    // Without a transport parameter, or with an unrecognised one, the scheme decides: sips means
    // TLS and the others UDP.
    return m_secure ? TransportType::Tls : TransportType::Udp;
}

void Address::setTransport(TransportType transport) {
    switch (transport) {
    case TransportType::Udp:
        // Mirrors the default in getTransport(): a sips URI without the parameter reads as TLS, so
        // UDP must be written out there. Elsewhere UDP is the default, and dropping the parameter
        // keeps the URI equal() to one that never had it.
        if (m_secure)
            setNamed(m_uriParams, "transport", "udp");
        else
            removeNamed(m_uriParams, "transport");
        break;
    case TransportType::Tcp:
        setNamed(m_uriParams, "transport", "tcp");
        break;
    case TransportType::Tls:
        setNamed(m_uriParams, "transport", "tls");
        break;
    case TransportType::Dtls:
        setNamed(m_uriParams, "transport", "dtls");
        break;
    }
}

bool Address::hasUriParam(const std::string &name) const { return hasNamed(m_uriParams, name); }
std::string Address::getUriParam(const std::string &name) const { return findParam(m_uriParams, name); }
void Address::setUriParam(const std::string &name, const std::string &value) { setNamed(m_uriParams, name, value); }
void Address::removeUriParam(const std::string &name) { removeNamed(m_uriParams, name); }
bool Address::hasParam(const std::string &name) const { return hasNamed(m_params, name); }
std::string Address::getParam(const std::string &name) const { return findParam(m_params, name); }
void Address::removeParam(const std::string &name) { removeNamed(m_params, name); }
std::string Address::getHeader(const std::string &name) const { return findParam(m_headers, name); }
void Address::setHeader(const std::string &name, const std::string &value) { setNamed(m_headers, name, value); }

// Clears the three lists only; display name, user, password, host, port and scheme stay.
void Address::clean() {
    m_uriParams.clear();
    m_headers.clear();
    m_params.clear();
}

std::string Address::asStringUriOnly() const {
    std::string out = getScheme() + ':';
    // A tel URI has no host or port and no '@', but its parameters are still written by the loop
    // below.
    if (m_tel) {
        // '#' would start a fragment: it goes out escaped (RFC 3966 section 5.1.5).
        out += escape(m_user, [](char c) { return isHex(c) || c == '+' || c == '*'; });
    } else if (!m_user.empty()) {
        out += escape(m_user, [](char c) { return isUnreserved(c) || isUserUnreserved(c); });
        if (!m_password.empty())
            out += ':' + escape(m_password, isPasswordChar);
        out += '@';
    }
    if (!m_tel) {
        out += m_ipv6 ? '[' + m_host + ']' : m_host;
        if (m_port > 0)
            out += ':' + std::to_string(m_port);
    }
    for (const auto &p : m_uriParams) {
        out += ';' + escape(p.first, isParamChar);
        if (!p.second.empty())
            out += '=' + escape(p.second, isParamChar);
    }
    // The '=' is written even for an empty value, because parseParams() demands it for headers.
    for (size_t i = 0; i < m_headers.size(); ++i) {
        out += (i == 0 ? '?' : '&');
        out += escape(m_headers[i].first, isHeaderChar) + '=' + escape(m_headers[i].second, isHeaderChar);
    }
    return out;
}

std::string Address::asString() const {
    // The bare form is possible only without m_params: outside angle brackets they would be read
    // back as URI parameters.
    if (m_displayName.empty() && m_params.empty())
        return asStringUriOnly();
    std::string out;
    if (!m_displayName.empty()) {
        out += '"';
        for (const char c : m_displayName) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += "\" ";
    }
    out += '<' + asStringUriOnly() + '>';
    for (const auto &p : m_params) {
        out += ';' + p.first;
        if (p.second.empty())
            continue;
        // A value that is no token or host goes out as a quoted string, so that it parses back.
        if (std::all_of(p.second.begin(), p.second.end(), isGenValueChar)) {
            out += '=' + p.second;
            continue;
        }
        out += "=\"";
        for (const char c : p.second) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

// Compares user, host and port only, so scheme, password, parameters and display name may differ.
// The user is case-sensitive and the host is not; hosts are compared as text, so two spellings of
// one IPv6 address differ.
bool Address::weakEqual(const std::shared_ptr<const Address> &other) const {
    if (!other)
        return false;
    return m_user == other->m_user && lowerAscii(m_host) == lowerAscii(other->m_host) && m_port == other->m_port;
}

// Display name and m_params take no part, as only the URI is compared.
bool Address::equal(const std::shared_ptr<const Address> &other) const {
    if (!other)
        return false;
    if (m_tel != other->m_tel || m_secure != other->m_secure || m_user != other->m_user || m_password != other->m_password ||
        lowerAscii(m_host) != lowerAscii(other->m_host) || m_port != other->m_port)
        return false;
    // Parameters present in both must agree (values ignoring case, a repeated parameter value by
    // value in the order written); user, ttl, method, maddr and transport present in only one
    // make the URIs differ.
    for (const auto *params : {&m_uriParams, &other->m_uriParams}) {
        // Both directions are walked so that a parameter present on one side only is found
        // whichever side holds it. "transport=tcp" against none makes the URIs differ, while an
        // extra "lr" does not.
        const auto &mine = *params;
        const auto &theirs = params == &m_uriParams ? other->m_uriParams : m_uriParams;
        for (const auto &p : mine) {
            const std::string n = lowerAscii(p.first);
            if (hasNamed(theirs, n)) {
                if (valuesNamed(mine, n, true) != valuesNamed(theirs, n, true))
                    return false;
            } else if (n == "user" || n == "ttl" || n == "method" || n == "maddr" || n == "transport") {
                return false;
            }
        }
    }
    if (m_headers.size() != other->m_headers.size())
        return false;
    // One direction is enough here: with equal totals and the same values for every name on this
    // side, the other side has no room for an extra header. Different names may come in any order,
    // but header values are case-sensitive.
    for (const auto &h : m_headers)
        if (valuesNamed(m_headers, h.first, false) != valuesNamed(other->m_headers, h.first, false))
            return false;
    return true;
}

} // namespace tavrel
