/*
 * Turns the digest challenges of 401 and 407 answers into Authorization headers and decides
 * whether another try is worthwhile. A refused response goes to take(), which filters it through
 * strongestPerRealm(), stores each challenge under its realm and looks for a credential with
 * choose(). On Answer the sender calls authorize() on the next request, which writes the headers
 * and records the keyring generation used. The next take() compares that generation with the
 * current one to tell a refused secret from one not yet tried. Registrar and proxy challenges are
 * kept apart, but they share one count of stale retries.
 */
#include "sdk/engine/ChallengeAnswer.h"

#include "sdk/engine/AsciiText.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/LoggingService.h"

#include <algorithm>

namespace tavrel {

namespace {
// take() compares the count before raising it: at 0 and 1 a stale nonce is retried, at 2 the
// answer counts as refused.
constexpr int kStaleRetries = 2;
} // namespace

// Store order decides: an earlier credential with a fitting HA1 wins over a later one with a
// password. The user must match exactly, while an empty realm or domain on the credential matches
// any. The result stays valid only as long as the keyring's credential list is left unchanged.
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

std::optional<std::string> ChallengeAnswer::answer(const DigestAuth::Challenge &challenge, const Credential &credential,
                                    const std::string &method, const std::string &uri, unsigned int nc,
                                    const std::string &cnonce) {
    const std::string user = credential.userid.empty() ? credential.username : credential.userid;
    // A password can be hashed for the algorithm of the challenge, so it takes precedence; a
    // stored HA1 is used as it stands, which is why choose() checks its algorithm first.
    const std::string ha1 = credential.password.empty()
                                ? credential.ha1
                                : DigestAuth::ha1(challenge.algorithm, user, challenge.realm, credential.password);
    std::string refused;
    auto header = DigestAuth::authorization(challenge, user, ha1, method, uri, nc, cnonce, &refused);
    if (!header)
        LoggingService::get()->write("tavrel", LogLevel::Warning,
                                     "Digest answer not sent: its " + refused + " holds a character a header cannot carry");
    return header;
}

std::vector<DigestAuth::Challenge> ChallengeAnswer::strongestPerRealm(const SipMessage &response) {
    const int code = response.statusCode();
    std::vector<DigestAuth::Challenge> out;
    if (code != 401 && code != 407)
        return out;
    // Only ranks algorithms that already passed supported().
    auto strength = [](const std::string &algorithm) { return lowerAscii(algorithm) == "sha-256" ? 2 : 1; };
    for (const auto &value : response.headers(code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate")) {
        const auto challenge = DigestAuth::parseChallenge(value);
        if (!challenge || !DigestAuth::supported(challenge->algorithm))
            continue;
        // A stronger challenge replaces the kept one in place, so the realm keeps its position.
        // MD5 followed by SHA-256 for one realm leaves only SHA-256, as does the reverse order; at
        // equal strength the first stays.
        const auto same = std::find_if(out.begin(), out.end(),
                                       [&](const auto &kept) { return kept.realm == challenge->realm; });
        if (same == out.end())
            out.push_back(*challenge);
        else if (strength(challenge->algorithm) > strength(same->algorithm))
            *same = *challenge;
    }
    return out;
}

namespace {
// Whether the request carries an answer to the realm in a header of that kind.
bool carriesAnswer(const SipMessage &request, bool proxy, const std::string &realm) {
    for (const auto &value : request.headers(proxy ? "Proxy-Authorization" : "Authorization")) {
        const auto params = DigestAuth::parseAuthorization(value);
        if (const auto it = params.find("realm"); it != params.end() && it->second == realm)
            return true;
    }
    return false;
}
} // namespace

ChallengeAnswer::Outcome ChallengeAnswer::take(const SipMessage &response, const Keyring &keyring,
                                               const SipMessage *challenged) {
    const bool proxy = response.statusCode() == 407;
    const auto offered = strongestPerRealm(response);
    // Returns before any state is touched, so the challenges and nonce counts already held
    // survive.
    if (offered.empty())
        return Outcome::Unanswerable;
    Kind &k = kind(proxy);
    m_lastProxy = proxy;
    m_last = offered.front();
    Outcome outcome = Outcome::Answer;
    bool staleRetry = false;
    for (const auto &challenge : offered) {
        auto realm = std::find_if(k.realms.begin(), k.realms.end(),
                                  [&](const Realm &kept) { return kept.challenge.realm == challenge.realm; });
        if (realm == k.realms.end())
            realm = k.realms.insert(k.realms.end(), Realm{challenge});
        // A challenged request that carried no answer to this realm says nothing about the secret,
        // so it yields -1 and cannot mark the credential as refused.
        const int64_t answeredWith =
            !challenged || carriesAnswer(*challenged, proxy, challenge.realm) ? realm->answeredWith : -1;
        // The count belongs to the nonce: it starts again only with a new one.
        if (realm->challenge.nonce != challenge.nonce)
            realm->nc = 0;
        // Stored even if the realm turns out refused, so that canAnswer() and authorize() can use
        // it once a credential has been added.
        realm->challenge = challenge;
        bool refused = !choose(keyring, challenge);
        // The challenged request carried this store's answer to the realm: the secret was wrong,
        // unless the server only found the nonce stale.
        if (!refused && answeredWith >= 0 && answeredWith == keyring.generation) {
            if (challenge.stale && m_staleRetries < kStaleRetries)
                staleRetry = true;
            else
                refused = true;
        }
        // Only the first refused realm becomes the last challenge. The loop still goes on, so the
        // remaining realms get their new nonces stored.
        if (refused && outcome == Outcome::Answer) {
            outcome = Outcome::Exhausted;
            m_last = challenge;
        }
    }
    // Counted once per response however many realms were stale, and not at all when another realm
    // ends the series.
    if (outcome == Outcome::Answer && staleRetry)
        ++m_staleRetries;
    return outcome;
}

bool ChallengeAnswer::canAnswer(const Keyring &keyring) const {
    if (!m_last)
        return false;
    const Kind &k = kind(m_lastProxy);
    // After Exhausted, m_last names the first refused realm, so this checks that realm alone;
    // another refused realm shows up only at the next take().
    for (const auto &realm : k.realms)
        if (realm.challenge.realm == m_last->realm)
            return choose(keyring, realm.challenge) && realm.answeredWith != keyring.generation;
    return false;
}

void ChallengeAnswer::authorize(SipMessage &request, const Keyring &keyring) {
    for (const bool proxy : {false, true})
        for (auto &realm : kind(proxy).realms) {
            // Cleared first, so a realm that ends up without a header is not later taken for one
            // whose secret was refused.
            realm.answeredWith = -1;
            const Credential *credential = choose(keyring, realm.challenge);
            if (!credential)
                continue;
            const auto header =
                answer(realm.challenge, *credential, request.method(), request.requestUri(), ++realm.nc, randomHex(16));
            if (!header)
                continue;
            request.addHeader(proxy ? "Proxy-Authorization" : "Authorization", *header);
            realm.answeredWith = keyring.generation;
        }
}

void ChallengeAnswer::reset() {
    m_www = {};
    m_proxy = {};
    m_last.reset();
    m_lastProxy = false;
    m_staleRetries = 0;
}

} // namespace tavrel
