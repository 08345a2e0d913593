// Answers the digest challenges (401/407) of one series of requests with a stored credential; SDK thread.
#pragma once

#include "sdk/engine/DigestAuth.h"
#include "sdk/engine/SipMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Used alike by registration, subscriptions, instant messages and every request of a call's
// dialog. It keeps the challenges of each kind (a registrar's 401 and a proxy's 407 may both
// stand) per realm: every challenge of an answer is taken, the strongest algorithm we compute
// for each realm (two proxies' challenges in one 407, or a list whose first algorithm we lack),
// and the latest of a realm replaces the one before. It picks the stored credential for each and
// writes one Authorization / Proxy-Authorization per realm on every request of the series. A credential is sent at most once against a challenge: when the
// request that carried it is challenged again, the secret was wrong and the same answer is not
// sent again, unless the server only found the nonce stale (stale=true, RFC 7616 section 3.3;
// at most two such retries until a success) or the store changed (a credential was added
// since).
class ChallengeAnswer {
public:
    // A stored secret: the password, or else the HA1 for its algorithm.
    struct Credential {
        std::string username;
        std::string userid; // the authentication user ID; empty: the username
        std::string password;
        std::string ha1;
        std::string algorithm; // of the HA1; empty: MD5
        std::string realm;     // empty: any
        std::string domain;    // empty: any
    };
    // What the sender can answer with: its user and domain, the stored credentials in the
    // store's order, and the store's generation (it changes whenever a credential is added).
    struct Keyring {
        std::string user;
        std::string domain;
        std::vector<Credential> credentials;
        int64_t generation = 0;
    };
    enum class Outcome {
        Answer,      // send the request again now: authorize() answers the challenge
        Exhausted,   // no credential left to try (the application may give one)
        Unanswerable // no digest challenge, or one of an algorithm we cannot compute
    };

    // The first stored credential of the user for the challenge's realm and the domain that
    // can answer it: one with a password, or with an HA1 of the challenge's algorithm. Null
    // when none; points into the keyring.
    static const Credential *choose(const Keyring &keyring, const DigestAuth::Challenge &challenge);
    // The Authorization value answering the challenge. The digest names the authentication
    // user ID when there is one, and HA1 is computed over that same name (RFC 2617 section
    // 3.2.2.2). nullopt when a value cannot be carried in the header (logged).
    static std::optional<std::string> answer(const DigestAuth::Challenge &challenge, const Credential &credential,
                              const std::string &method, const std::string &uri, unsigned int nc,
                              const std::string &cnonce);

    // Takes a 401 or 407 final answer to a request of the series and tells what to do next:
    // Answer when every challenge in it has a credential and none was refused already (the
    // request carried this secret's answer to it and the nonce was not stale). Whether the
    // request carried an answer to a realm is read from the challenged request itself when it
    // is given (requests of a dialog go out without answers and several at a time); without
    // it, from the series' last request, which authorize() answered.
    Outcome take(const SipMessage &response, const Keyring &keyring, const SipMessage *challenged = nullptr);
    // The challenges of a 401's WWW-Authenticate or a 407's Proxy-Authenticate headers that we
    // can answer, the strongest algorithm per realm (SHA-256 before MD5), in the order written.
    static std::vector<DigestAuth::Challenge> strongestPerRealm(const SipMessage &response);
    // Whether a credential not yet tried answers the challenge last taken (the application
    // may have added one since take() said Exhausted).
    bool canAnswer(const Keyring &keyring) const;
    // Adds the answer to each challenge kept to the request (its method and request URI are
    // the digest's), each with the next nonce count: a nonce a new challenge repeats goes on
    // counting, since a server refuses a count it has seen (RFC 7616 section 3.4). Requests
    // before any challenge get none.
    void authorize(SipMessage &request, const Keyring &keyring);
    // A request of the series succeeded: stale nonces may be retried again.
    void succeeded() { m_staleRetries = 0; }
    // Forgets every challenge: the next request goes out unauthorised.
    void reset();
    // The challenge last taken (when take() said Exhausted, the one no credential answers), and
    // whether a proxy (407) sent it.
    const std::optional<DigestAuth::Challenge> &lastChallenge() const { return m_last; }
    bool lastFromProxy() const { return m_lastProxy; }

private:
    // The challenge of one realm.
    struct Realm {
        DigestAuth::Challenge challenge;
        unsigned int nc = 0;
        // The store generation whose credential the last request answered this realm with; -1
        // when that request carried no answer to it.
        int64_t answeredWith = -1;
    };
    struct Kind {
        std::vector<Realm> realms;
    };
    Kind &kind(bool proxy) { return proxy ? m_proxy : m_www; }
    const Kind &kind(bool proxy) const { return proxy ? m_proxy : m_www; }

    Kind m_www;
    Kind m_proxy;
    std::optional<DigestAuth::Challenge> m_last;
    bool m_lastProxy = false;
    int m_staleRetries = 0;
};

} // namespace tavrel
