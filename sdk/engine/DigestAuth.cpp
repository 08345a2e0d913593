/*
 * Reads and writes the digest parameters of challenges and credentials, and computes the hashes
 * that answer them. A received value goes through one parser, params(), which strips quotes and
 * escapes; outgoing values go through ParameterWriter, which puts them back. Hashes are taken over
 * the bare texts, so both sides compute over the same bytes however the header was quoted. A
 * client passes the result of parseChallenge() and a hash from ha1() to authorization(). The
 * functions share no changing state.
 */
#include "sdk/engine/DigestAuth.h"
#include "sdk/engine/AsciiText.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tavrel {

namespace {
// name=value or name="value" pairs separated by commas, after the scheme word.
std::optional<std::map<std::string, std::string>> params(const std::string &value, const std::string &scheme) {
    size_t i = value.find_first_not_of(" \t");
    if (i == std::string::npos || lowerAscii(value.substr(i, scheme.size())) != lowerAscii(scheme))
        return std::nullopt;
    i += scheme.size();
    // The scheme must end here: "Digestive x=1" is refused, while "Digest" alone passes and gives
    // an empty map.
    if (i < value.size() && value[i] != ' ' && value[i] != '\t')
        return std::nullopt;
    std::map<std::string, std::string> out;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ','))
            ++i;
        if (i >= value.size())
            break;
        // The name runs to the next '='; when none is left, the whole value is refused, including
        // the pairs already read.
        const size_t eq = value.find('=', i);
        if (eq == std::string::npos)
            return std::nullopt;
        std::string name = value.substr(i, eq - i);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        i = eq + 1;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        std::string v;
        if (i < value.size() && value[i] == '"') {
            ++i;
            while (i < value.size() && value[i] != '"') {
                // A backslash is dropped and the character after it taken as it is, so an escaped
                // quote does not end the value: "a\"b" reads as a"b.
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                v += value[i++];
            }
            // The text ended before the closing quote.
            if (i >= value.size())
                return std::nullopt;
            ++i;
        } else {
            // An unquoted value ends at the comma; blanks before that comma are trimmed, those
            // inside it stay.
            while (i < value.size() && value[i] != ',')
                v += value[i++];
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
                v.pop_back();
        }
        // Names are stored in lower case, so lookups must use lower case too. A repeated name
        // keeps its last value.
        out[lowerAscii(name)] = v;
    }
    return out;
}
} // namespace

std::optional<DigestAuth::Challenge> DigestAuth::parseChallenge(const std::string &value) {
    const auto p = params(value, "Digest");
    if (!p || !p->count("nonce"))
        return std::nullopt;
    Challenge c;
    c.nonce = p->at("nonce");
    if (p->count("realm"))
        c.realm = p->at("realm");
    if (p->count("opaque"))
        c.opaque = p->at("opaque");
    // Without this parameter the algorithm stays at the struct's default, "MD5".
    if (p->count("algorithm"))
        c.algorithm = p->at("algorithm");
    if (p->count("qop")) {
        // A list such as "auth,auth-int": we answer with auth when offered.
        const std::string qop = lowerAscii(p->at("qop"));
        size_t start = 0;
        // For "auth,auth-int" (13 characters) the items start at 0 and 5; the last one sets start
        // to 14, which ends the loop. Items are compared whole, so "auth-int" does not count as
        // "auth".
        while (start <= qop.size()) {
            size_t end = qop.find(',', start);
            if (end == std::string::npos)
                end = qop.size();
            std::string item = qop.substr(start, end - start);
            item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
            if (item == "auth")
                c.qop = "auth";
            start = end + 1;
        }
    }
    if (p->count("stale"))
        c.stale = lowerAscii(p->at("stale")) == "true";
    return c;
}

std::optional<std::string> DigestAuth::quoted(const std::string &text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (const char c : text) {
        // Through a signed char the bytes of UTF-8 text would be negative and be refused as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            return std::nullopt;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool DigestAuth::isToken(const std::string &text) {
    static const std::string kTokenMarks = "!#$%&'*+-.^_`|~";
    // all_of is true for an empty text, hence the separate check. The cast keeps isalnum defined
    // for bytes above 0x7f.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || kTokenMarks.find(c) != std::string::npos;
    });
}

namespace {
// Builds "name=value, ..." parameters, each value quoted or a token, until one cannot be carried.
class ParameterWriter {
public:
    // The pointer may be null; otherwise the string belongs to the caller and must outlive the
    // writer.
    explicit ParameterWriter(std::string *refused) : m_refused(refused) {}
    void quoted(const char *name, const std::string &value) {
        const auto text = DigestAuth::quoted(value);
        if (!text)
            refuse(name);
        else
            add(name, *text);
    }
    void token(const char *name, const std::string &value) {
        if (!DigestAuth::isToken(value))
            refuse(name);
        else
            add(name, value);
    }
    // One refused value voids the whole header, so a header with a parameter missing is never
    // returned.
    std::optional<std::string> result() const {
        if (m_failed)
            return std::nullopt;
        return "Digest " + m_out;
    }

private:
    void add(const char *name, const std::string &value) {
        if (!m_out.empty())
            m_out += ", ";
        m_out += name;
        m_out += '=';
        m_out += value;
    }
    void refuse(const char *name) {
        // Only the first refusal is reported; later ones leave the name alone.
        if (!m_failed && m_refused)
            *m_refused = name;
        m_failed = true;
    }
    std::string m_out;
    std::string *m_refused;
    bool m_failed = false;
};
} // namespace

std::optional<std::string> DigestAuth::challengeHeader(const Challenge &c, std::string *refused) {
    ParameterWriter out(refused);
    out.quoted("realm", c.realm);
    out.quoted("nonce", c.nonce);
    if (!c.opaque.empty())
        out.quoted("opaque", c.opaque);
    // No algorithm is MD5 (RFC 7616 section 3.3).
    if (!c.algorithm.empty())
        out.token("algorithm", c.algorithm);
    if (!c.qop.empty())
        out.quoted("qop", c.qop);
    // Written only when true: parseChallenge() takes a missing stale as false, and compares
    // without regard to case.
    if (c.stale)
        out.token("stale", "TRUE");
    return out.result();
}

std::map<std::string, std::string> DigestAuth::parseAuthorization(const std::string &value) {
    return params(value, "Digest").value_or(std::map<std::string, std::string>{});
}

bool DigestAuth::supported(const std::string &algorithm) {
    const std::string a = lowerAscii(algorithm);
    return a.empty() || a == "md5" || a == "sha-256";
}

std::string DigestAuth::hash(const std::string &algorithm, const std::string &text) {
    // Everything other than SHA-256, unknown names included, is hashed as MD5, so check
    // supported() first.
    const auto method = lowerAscii(algorithm) == "sha-256" ? QCryptographicHash::Sha256 : QCryptographicHash::Md5;
    return QCryptographicHash::hash(QByteArray::fromStdString(text), method).toHex().toStdString();
}

std::string DigestAuth::ha1(const std::string &algorithm, const std::string &user, const std::string &realm,
                            const std::string &password) {
    // The result depends on the algorithm and the realm: a stored MD5 value cannot answer a
    // SHA-256 challenge.
    return hash(algorithm, user + ':' + realm + ':' + password);
}

std::string DigestAuth::response(const Challenge &c, const std::string &ha1, const std::string &method,
                                 const std::string &uri, const std::string &nc, const std::string &cnonce) {
    const std::string ha2 = hash(c.algorithm, method + ':' + uri);
    // With an empty qop the hash covers only ha1:nonce:ha2, and nc and cnonce are ignored.
    // Otherwise it covers ha1:nonce:nc:cnonce:qop:ha2.
    if (c.qop.empty())
        return hash(c.algorithm, ha1 + ':' + c.nonce + ':' + ha2);
    return hash(c.algorithm, ha1 + ':' + c.nonce + ':' + nc + ':' + cnonce + ':' + c.qop + ':' + ha2);
}

std::optional<std::string> DigestAuth::authorization(const Challenge &c, const std::string &user,
                                                     const std::string &ha1, const std::string &method,
                                                     const std::string &uri, unsigned int nc, const std::string &cnonce,
                                                     std::string *refused) {
    // Eight hex digits and the terminating NUL: a count of 26 becomes "0000001a". The same text is
    // hashed and sent as nc, since the other side hashes the digits it reads.
    char ncText[9];
    std::snprintf(ncText, sizeof ncText, "%08x", nc);
    ParameterWriter out(refused);
    out.quoted("username", user);
    out.quoted("realm", c.realm);
    out.quoted("nonce", c.nonce);
    out.quoted("uri", uri);
    // Computed from the unescaped values; the escapes added by the writer vanish again when the
    // header is parsed.
    out.quoted("response", response(c, ha1, method, uri, ncText, cnonce));
    if (!c.algorithm.empty())
        out.token("algorithm", c.algorithm);
    if (!c.opaque.empty())
        out.quoted("opaque", c.opaque);
    // nc and cnonce go out only together with qop, matching the form of the hash that response()
    // chose.
    if (!c.qop.empty()) {
        out.token("qop", c.qop);
        out.token("nc", ncText);
        out.quoted("cnonce", cnonce);
    }
    return out.result();
}

} // namespace tavrel
