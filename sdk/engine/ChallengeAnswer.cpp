#include "sdk/engine/ChallengeAnswer.h"

#include "sdk/engine/AsciiText.h"
#include "sdk/engine/RandomToken.h"

namespace tavrel {

namespace {
constexpr int kStaleRetries = 2;
} // namespace

const ChallengeAnswer::Credential *ChallengeAnswer::choose(const Keyring &keyring,
                                                           const DigestAuth::Challenge &challenge) {
    for (const auto &credential : keyring.credentials) {
        if (credential.username != keyring.user)
            continue;
        if (!credential.realm.empty() && credential.realm != challenge.realm)
            continue;
        if (!credential.domain.empty() && credential.domain != keyring.domain)
            continue;
        if (!credential.password.empty())
            return &credential;
        // An HA1 only answers a challenge of its own algorithm.
        const std::string algorithm = credential.algorithm.empty() ? "MD5" : credential.algorithm;
        if (!credential.ha1.empty() && lowerAscii(algorithm) == lowerAscii(challenge.algorithm))
            return &credential;
    }
    return nullptr;
}

std::string ChallengeAnswer::answer(const DigestAuth::Challenge &challenge, const Credential &credential,
                                    const std::string &method, const std::string &uri, unsigned int nc,
                                    const std::string &cnonce) {
    const std::string user = credential.userid.empty() ? credential.username : credential.userid;
    const std::string ha1 = credential.password.empty()
                                ? credential.ha1
                                : DigestAuth::ha1(challenge.algorithm, user, challenge.realm, credential.password);
    return DigestAuth::authorization(challenge, user, ha1, method, uri, nc, cnonce);
}

ChallengeAnswer::Outcome ChallengeAnswer::take(const SipMessage &response, const Keyring &keyring) {
    const bool proxy = response.statusCode() == 407;
    const auto challenge =
        DigestAuth::parseChallenge(response.header(proxy ? "Proxy-Authenticate" : "WWW-Authenticate"));
    if ((response.statusCode() != 401 && !proxy) || !challenge || !DigestAuth::supported(challenge->algorithm))
        return Outcome::Unanswerable;
    Kind &k = kind(proxy);
    const int64_t answeredWith = k.answeredWith;
    k.challenge = challenge;
    k.nc = 0;
    m_lastProxy = proxy;
    if (!choose(keyring, *challenge))
        return Outcome::Exhausted;
    // The challenged request did not carry this store's answer: try it.
    if (answeredWith < 0 || answeredWith != keyring.generation)
        return Outcome::Answer;
    // It did: the secret was wrong, unless the server only found the nonce stale.
    if (challenge->stale && m_staleRetries < kStaleRetries) {
        ++m_staleRetries;
        return Outcome::Answer;
    }
    return Outcome::Exhausted;
}

bool ChallengeAnswer::canAnswer(const Keyring &keyring) const {
    const Kind &k = kind(m_lastProxy);
    return k.challenge && choose(keyring, *k.challenge) && k.answeredWith != keyring.generation;
}

void ChallengeAnswer::authorize(SipMessage &request, const Keyring &keyring) {
    for (const bool proxy : {false, true}) {
        Kind &k = kind(proxy);
        k.answeredWith = -1;
        if (!k.challenge)
            continue;
        const Credential *credential = choose(keyring, *k.challenge);
        if (!credential)
            continue;
        request.addHeader(proxy ? "Proxy-Authorization" : "Authorization",
                          answer(*k.challenge, *credential, request.method(), request.requestUri(), ++k.nc,
                                 randomHex(16)));
        k.answeredWith = keyring.generation;
    }
}

void ChallengeAnswer::reset() {
    m_www = {};
    m_proxy = {};
    m_lastProxy = false;
    m_staleRetries = 0;
}

} // namespace tavrel
