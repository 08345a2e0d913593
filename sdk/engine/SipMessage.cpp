#include "sdk/engine/SipMessage.h"
#include "sdk/Address.h"
#include "sdk/engine/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tavrel {

namespace {
// The long name of a header written in its compact form (RFC 3261 section 7.3.3, and the
// extensions' own: Event, Allow-Events, Refer-To, Referred-By, Session-Expires).
std::string canonical(const std::string &name) {
    const std::string n = lowerAscii(name);
    if (n.size() != 1)
        return n;
    switch (n.front()) {
    case 'b': return "referred-by";
    case 'c': return "content-type";
    case 'e': return "content-encoding";
    case 'f': return "from";
    case 'i': return "call-id";
    case 'k': return "supported";
    case 'l': return "content-length";
    case 'm': return "contact";
    case 'o': return "event";
    case 'r': return "refer-to";
    case 's': return "subject";
    case 't': return "to";
    case 'u': return "allow-events";
    case 'v': return "via";
    case 'x': return "session-expires";
    default: return n;
    }
}
std::string trimHeaderText(const std::string &s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
// A method is a token (RFC 3261 section 25.1): "SIP/2.0<tab>200 ..." is no request, nor a status
// line, and written out again it would read as one.
bool isMethodToken(const std::string &method) {
    static const std::string marks = "-.!%*_+`'~";
    return !method.empty() && std::all_of(method.cbegin(), method.cend(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || marks.find(c) != std::string::npos;
    });
}
} // namespace

SipMessage SipMessage::request(const std::string &method, const std::string &requestUri) {
    SipMessage m;
    m.m_request = true;
    m.m_method = method;
    m.m_requestUri = requestUri;
    return m;
}

SipMessage SipMessage::response(const SipMessage &request, int code, const std::string &phrase,
                                const std::string &toTag) {
    SipMessage m;
    m.m_request = false;
    m.m_code = code;
    m.m_phrase = phrase;
    for (const auto &via : request.headers("Via"))
        m.addHeader("Via", via);
    m.addHeader("From", request.header("From"));
    std::string to = request.header("To");
    if (!toTag.empty() && to.find(";tag=") == std::string::npos)
        to += ";tag=" + toTag;
    m.addHeader("To", to);
    m.addHeader("Call-ID", request.header("Call-ID"));
    m.addHeader("CSeq", request.header("CSeq"));
    return m;
}

std::optional<SipMessage> SipMessage::parse(const std::string &text) {
    SipMessage m;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    line = trimHeaderText(line);
    if (line.rfind("SIP/2.0 ", 0) == 0) {
        m.m_request = false;
        std::istringstream start(line.substr(8));
        if (!(start >> m.m_code) || m.m_code < 100 || m.m_code > 699)
            return std::nullopt;
        std::getline(start, m.m_phrase);
        m.m_phrase = trimHeaderText(m.m_phrase);
    } else {
        std::istringstream start(line);
        std::string version;
        if (!(start >> m.m_method >> m.m_requestUri >> version) || version != "SIP/2.0" || !isMethodToken(m.m_method))
            return std::nullopt;
    }
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        // A line that starts with white space continues the header above it (folding,
        // RFC 3261 section 7.3.1): one space in its place.
        if (line.front() == ' ' || line.front() == '\t') {
            if (m.m_headers.empty())
                return std::nullopt;
            const std::string more = trimHeaderText(line);
            std::string &value = m.m_headers.back().second;
            if (!more.empty())
                value += value.empty() ? more : ' ' + more;
            continue;
        }
        const auto colon = line.find(':');
        const std::string name = colon == std::string::npos ? std::string() : trimHeaderText(line.substr(0, colon));
        if (name.empty())
            return std::nullopt;
        m.addHeader(name, trimHeaderText(line.substr(colon + 1)));
    }
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m.m_body = body;
    return m;
}

std::string SipMessage::header(const std::string &name) const {
    const std::string n = canonical(name);
    for (const auto &h : m_headers)
        if (canonical(h.first) == n)
            return h.second;
    return {};
}

std::vector<std::string> SipMessage::headers(const std::string &name) const {
    std::vector<std::string> values;
    const std::string n = canonical(name);
    for (const auto &h : m_headers)
        if (canonical(h.first) == n)
            values.push_back(h.second);
    return values;
}

void SipMessage::addHeader(const std::string &name, const std::string &value) {
    m_headers.emplace_back(name, value);
}

void SipMessage::setHeader(const std::string &name, const std::string &value) {
    removeHeader(name);
    addHeader(name, value);
}

void SipMessage::removeHeader(const std::string &name) {
    const std::string n = canonical(name);
    std::erase_if(m_headers, [&](const auto &h) { return canonical(h.first) == n; });
}

int SipMessage::cseqNumber() const {
    std::istringstream in(header("CSeq"));
    int number = 0;
    in >> number;
    return number;
}

std::string SipMessage::cseqMethod() const {
    std::istringstream in(header("CSeq"));
    int number = 0;
    std::string method;
    in >> number >> method;
    return method;
}

std::string SipMessage::toString() const {
    std::string out = m_request ? m_method + ' ' + m_requestUri + " SIP/2.0\r\n"
                                : "SIP/2.0 " + std::to_string(m_code) + ' ' + m_phrase + "\r\n";
    for (const auto &h : m_headers)
        if (canonical(h.first) != "content-length")
            out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + std::to_string(m_body.size()) + "\r\n\r\n";
    out += m_body;
    return out;
}

std::shared_ptr<Address> SipMessage::headerAddress(const std::string &value) {
    if (value.find('<') != std::string::npos)
        return Address::parse(value);
    // addr-spec: no display name, and a URI with parameters would have needed the brackets.
    const size_t semicolon = value.find(';');
    if (semicolon == std::string::npos)
        return Address::parse(value);
    return Address::parse('<' + trimHeaderText(value.substr(0, semicolon)) + '>' + value.substr(semicolon));
}

std::string SipMessage::tagOf(const std::string &value) {
    const auto address = headerAddress(value);
    return address && address->hasParam("tag") ? address->getParam("tag") : std::string();
}

std::vector<std::string> SipMessage::listValues(const std::string &header) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    int angle = 0;
    const auto flush = [&] {
        if (!current.empty())
            out.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < header.size(); ++i) {
        const char c = header[i];
        if (quoted && c == '\\' && i + 1 < header.size()) {
            current += c;
            current += header[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '<')
            ++angle;
        else if (!quoted && c == '>')
            --angle;
        if (c == ',' && !quoted && angle == 0)
            flush();
        else if (!(current.empty() && (c == ' ' || c == '\t')))
            current += c;
    }
    flush();
    return out;
}

} // namespace tavrel
