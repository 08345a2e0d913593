// HTTP digest authentication for SIP (RFC 2617, RFC 7616: MD5 and SHA-256, qop auth); any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tavrel {

class DigestAuth {
public:
    struct Challenge {
        std::string realm;
        std::string nonce;
        std::string opaque;
        std::string algorithm = "MD5";
        std::string qop; // "auth" when the server offers it, else empty
        bool stale = false;
    };

    // Parses a WWW-Authenticate or Proxy-Authenticate value; nullopt unless it is a Digest
    // challenge with a nonce.
    static std::optional<Challenge> parseChallenge(const std::string &value);
    // The text as a quoted-string (RFC 7230 section 3.2.6, RFC 3261 section 25.1), '"' and '\'
    // escaped so that it reads back exactly; nullopt when it holds a control character other
    // than a tab (a line break, NUL), which no quoted-string can carry.
    static std::optional<std::string> quoted(const std::string &text);
    // Whether the text can stand unquoted as a parameter value: a non-empty token.
    static bool isToken(const std::string &text);

    // The value of a WWW-Authenticate header for the challenge; nullopt when a value cannot be
    // carried (`refused`, when given, names it).
    static std::optional<std::string> challengeHeader(const Challenge &challenge, std::string *refused = nullptr);
    // Parameters of an Authorization value (names lower-cased, quotes removed); empty unless
    // it is a Digest value.
    static std::map<std::string, std::string> parseAuthorization(const std::string &value);

    // Whether the algorithm is one we can compute ("MD5" or "SHA-256", any case).
    static bool supported(const std::string &algorithm);
    static std::string hash(const std::string &algorithm, const std::string &text);
    static std::string ha1(const std::string &algorithm, const std::string &user, const std::string &realm,
                           const std::string &password);
    static std::string response(const Challenge &challenge, const std::string &ha1, const std::string &method,
                                const std::string &uri, const std::string &nc, const std::string &cnonce);
    // The Authorization value answering the challenge. Every value goes out as the response was
    // computed over it; nullopt when the user name, realm, nonce, uri, opaque, cnonce or
    // algorithm cannot be carried (`refused`, when given, names which): a header that read
    // back otherwise would answer for another value.
    static std::optional<std::string> authorization(const Challenge &challenge, const std::string &user,
                                                    const std::string &ha1, const std::string &method,
                                                    const std::string &uri, unsigned int nc, const std::string &cnonce,
                                                    std::string *refused = nullptr);
};

} // namespace tavrel
