// Digest challenges from any server and the headers written back: what is written reads back to
// the values the response was computed over, or is refused. The first part of the input is a
// WWW-Authenticate value, the second (after a NUL) "user\nuri\ncnonce" for the answer.
#include "fuzz/FuzzCheck.h"
#include "sdk/engine/DigestAuth.h"

using tavrel::DigestAuth;

namespace {

bool carries(const std::string &text) {
    return DigestAuth::quoted(text).has_value();
}

// NUL needs its own search: the set passed to find_first_of is a C string, which would end at a
// NUL written into it.
bool oneLine(const std::string &header) {
    return header.find_first_of("\r\n") == std::string::npos && header.find('\0') == std::string::npos;
}

// Puts a challenge without an algorithm and one that names MD5 on the same footing, so the
// comparison after reading back does not fail on that difference alone.
std::string algorithmOf(const DigestAuth::Challenge &challenge) {
    return challenge.algorithm.empty() ? "MD5" : challenge.algorithm;
}

void checkChallengeWritten(const DigestAuth::Challenge &challenge) {
    std::string refused;
    const auto header = DigestAuth::challengeHeader(challenge, &refused);
    // The algorithm is held to the token rule instead of the quoting rule, and an empty one is no
    // obstacle. The qop value is left out, so it must never be the cause of a refusal.
    const bool carriable = carries(challenge.realm) && carries(challenge.nonce) && carries(challenge.opaque) &&
                           (challenge.algorithm.empty() || DigestAuth::isToken(challenge.algorithm));
    FUZZ_CHECK(header.has_value() == carriable, "a challenge is refused exactly when a value cannot be carried");
    if (!header) {
        FUZZ_CHECK(!refused.empty(), "a refused challenge names the value");
        return;
    }
    FUZZ_CHECK(oneLine(*header), "a written challenge stays on its line");
    const auto back = DigestAuth::parseChallenge(*header);
    FUZZ_CHECK(back, "a written challenge reads back");
    FUZZ_CHECK(back->realm == challenge.realm && back->nonce == challenge.nonce && back->opaque == challenge.opaque &&
                   algorithmOf(*back) == algorithmOf(challenge) && back->qop == challenge.qop &&
                   back->stale == challenge.stale,
               "a written challenge reads back the same");
    // Once read back (no algorithm reads as MD5), writing and reading change nothing.
    const auto again = DigestAuth::challengeHeader(*back);
    FUZZ_CHECK(again, "a challenge read back is written again");
    const auto third = DigestAuth::parseChallenge(*again);
    // Both sides are optional headers, so they match only if the third challenge can be written
    // too and gives the same text.
    FUZZ_CHECK(third && DigestAuth::challengeHeader(*third) == again, "writing a challenge is stable");
}

// Missing parts get defaults: "bob" alone is the user, with the fixed uri and cnonce. With
// "bob\nsip:a", first is 3 and second is npos, so the uri's length is huge and substr stops at the
// end, giving "sip:a". Line breaks after the second one stay in the cnonce.
void checkAnswer(const DigestAuth::Challenge &challenge, const std::string &values) {
    const size_t first = values.find('\n');
    const size_t second = first == std::string::npos ? std::string::npos : values.find('\n', first + 1);
    const std::string user = values.substr(0, first);
    const std::string uri = first == std::string::npos ? "sip:example.org" : values.substr(first + 1, second - first - 1);
    const std::string cnonce = second == std::string::npos ? "0a4f113b" : values.substr(second + 1);
    // This one hash goes both to the header writer and to the response computed at the end, so the
    // two can differ only in how they use the other values.
    const std::string ha1 = DigestAuth::ha1(challenge.algorithm, user, challenge.realm, "secret");

    std::string refused;
    const auto header = DigestAuth::authorization(challenge, user, ha1, "REGISTER", uri, 1, cnonce, &refused);
    // The cnonce counts only when the challenge has a qop: one with a line break inside must be
    // refused then, and must not matter otherwise.
    const bool carriable = carries(user) && carries(uri) && carries(challenge.realm) && carries(challenge.nonce) &&
                           carries(challenge.opaque) && (challenge.qop.empty() || carries(cnonce)) &&
                           (challenge.algorithm.empty() || DigestAuth::isToken(challenge.algorithm));
    FUZZ_CHECK(header.has_value() == carriable, "an answer is refused exactly when a value cannot be carried");
    if (!header) {
        FUZZ_CHECK(!refused.empty(), "a refused answer names the value");
        return;
    }
    FUZZ_CHECK(oneLine(*header), "an answer stays on its line");
    const auto fields = DigestAuth::parseAuthorization(*header);
    // An absent field yields a marker instead of an empty string, so it cannot pass for a field
    // that is present but empty.
    const auto field = [&fields](const char *name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string("\x01missing") : it->second;
    };
    FUZZ_CHECK(field("username") == user && field("realm") == challenge.realm && field("nonce") == challenge.nonce &&
                   field("uri") == uri,
               "the answer names the values the response was computed over");
    FUZZ_CHECK(challenge.opaque.empty() || field("opaque") == challenge.opaque, "the opaque value goes back as it came");
    // The text form of the count 1 passed to authorization above, eight digits long. Without a qop
    // it stays empty, and the response below is computed with that empty count.
    const std::string nc = challenge.qop.empty() ? std::string() : "00000001";
    if (!challenge.qop.empty())
        FUZZ_CHECK(field("cnonce") == cnonce && field("nc") == nc && field("qop") == challenge.qop,
                   "the client nonce and count go out as computed");
    FUZZ_CHECK(field("response") == DigestAuth::response(challenge, ha1, "REGISTER", uri, nc, cnonce),
               "the response sent is the one computed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto [value, answerValues] = fuzz::splitAtNul(fuzz::bytesOf(data, size));

    // Any text between quotes reads back exactly, or is refused.
    if (const auto quoted = DigestAuth::quoted(value)) {
        // The scheme and the name x make the quoted text a complete header value that
        // parseAuthorization can take apart again.
        const auto fields = DigestAuth::parseAuthorization("Digest x=" + *quoted);
        FUZZ_CHECK(fields.count("x") == 1 && fields.at("x") == value, "a quoted value reads back exactly");
    } else {
        // The explicit length 3 keeps the NUL in the set. The cast matters where char is signed:
        // bytes from 0x80 up would be negative, count as below 0x20 and excuse the refusal of
        // ordinary UTF-8 text. A tab alone does not justify a refusal.
        FUZZ_CHECK(value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos ||
                       std::any_of(value.begin(), value.end(),
                                   [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; }),
                   "only a control character is refused");
    }
    // The raw input is read as an answer too, and the result is dropped: the call only has to come
    // back, whatever the text.
    DigestAuth::parseAuthorization(value);

    const auto challenge = DigestAuth::parseChallenge(value);
    if (!challenge)
        return 0;
    checkChallengeWritten(*challenge);
    checkAnswer(*challenge, answerValues);
    return 0;
}
