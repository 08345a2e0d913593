// The in-process network of the simulated engine: a scriptable registrar and reachability; SDK thread.
#pragma once

#include "sdk/engine/SipMessage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Scripted by tests and the demo through the test control face. The registrar answers every
// REGISTER of the network (whatever host it names) per user of the To URI.
class SimulatedNetwork {
public:
    enum class Answer { Accept, Challenge, Forbidden, NoAnswer, Unavailable };

    struct RegistrarScript {
        Answer answer = Answer::Accept;
        // Challenge: 401 (WWW-Authenticate) or 407 (Proxy-Authenticate).
        int challengeCode = 401;
        // Challenge realm; empty uses the request URI's host.
        std::string realm;
        // The secret the registrar checks digest responses against.
        std::string password;
        // The name the digest answer must carry (and its HA1 is computed over); empty: the
        // user of the To URI.
        std::string authUser;
        std::string algorithm = "MD5";
        // After a wrong answer: challenge again with the same nonce (true) or a fresh one.
        bool repeatNonce = false;
        // Expiry granted on 200; 0 grants what the client asked.
        int grantedExpires = 0;
        // A shorter expiry asked for (but not 0) is refused with 423 and this Min-Expires.
        int minExpires = 0;
        // Unavailable: the 503's Retry-After in seconds; 0 sends none.
        int retryAfter = 0;
        // Bindings of other devices of the same user, listed before the client's own in the 200.
        std::vector<std::string> otherContacts;
        // The first this many REGISTERs after the script is set are lost with their connection
        // (the registrar closed it as each came): no answer, and the engine says so at once.
        int lostWithConnection = 0;
    };

    // A party of the network that answers requests addressed to it (the registrar is one;
    // the remote call parties of SimulatedCallParty are others).
    struct Endpoint {
        virtual ~Endpoint() = default;
        // Answers to the request, in order; empty for no answer.
        virtual std::vector<SipMessage> handle(const SipMessage &request, int64_t nowMs) = 0;
        // A response of the client to a request this endpoint sent it.
        virtual void handleResponse(const SipMessage &response, int64_t nowMs) {}
        // A telephone event of the client on the media of the call (in-band: as tones).
        virtual void handleDtmf(const std::string &callId, char digit, bool inBand) {}
    };

    // Something a party sends to the client: a SIP message, or a telephone event of a call's
    // media when message is empty. Delivered once the clock reaches dueMs.
    struct ClientBound {
        int64_t dueMs = 0;
        std::optional<SipMessage> message;
        std::string callId;
        char digit = 0;
    };

    // A TLS server of the network: the certificate chain it presents (DER, leaf first) and
    // what the stack's own chain and host-name checks find of it.
    struct TlsServer {
        std::vector<std::string> derChain;
        bool chainVerified = true;
        bool hostNameMatches = true;
    };

    SimulatedNetwork();

    // Requests over TLS to the host (any letter case) and port pass the TLS certificate check
    // (TlsCertificateCheck) with this server's leaf first; hosts without a server set are not
    // checked. A refused certificate fails the request as a network error.
    void setTlsServer(const std::string &host, int port, const TlsServer &server);
    const TlsServer *tlsServer(const std::string &host, int port) const;

    void setReachable(bool reachable);
    // Called (on the SDK thread) when something is queued for the client or the reachability
    // changes, so that the engine over this network wakes its owner. One engine per network.
    void setNudge(std::function<void()> nudge) { m_nudge = std::move(nudge); }
    bool isReachable() const { return m_reachable; }

    void setDefaultScript(const RegistrarScript &script) { m_defaultScript = script; }
    void setScript(const std::string &user, const RegistrarScript &script) { m_scripts[user] = script; }
    // Whether the last request delivered was lost with its connection (lostWithConnection).
    bool lastLostWithConnection() const { return m_lastLostWithConnection; }
    RegistrarScript scriptFor(const std::string &user) const;

    // Requests other than REGISTER whose request-URI user is the given one go to the endpoint.
    void addEndpoint(const std::string &user, std::shared_ptr<Endpoint> endpoint) { m_endpoints[user] = endpoint; }

    std::shared_ptr<Endpoint> endpoint(const std::string &user) const;

    // Delivers a request; returns the answers (possibly none). A request for no endpoint
    // gets 404.
    std::vector<SipMessage> deliver(const SipMessage &request, int64_t nowMs);
    // A response of the client goes to the endpoint whose request (same Call-ID) it answers.
    void deliverResponse(const SipMessage &response, int64_t nowMs);
    void deliverDtmf(const std::string &callId, char digit, bool inBand);

    // Queues a message (or a telephone event) of an endpoint for the client. The endpoint
    // then also receives the client's responses and events of that Call-ID.
    void sendToClient(const std::shared_ptr<Endpoint> &from, ClientBound item);
    // Takes what is due by now, in the order it was queued.
    std::vector<ClientBound> takeClientBound(int64_t nowMs);
    // When the earliest of what is queued for the client is due; -1 when nothing is.
    int64_t nextClientBoundMs() const;

    // Whether the request carries a digest answer (Authorization, or Proxy-Authorization for a
    // proxy) of the user for the realm and password over the nonce. Computed here, never with
    // the client's code.
    static bool digestAnswerValid(const SipMessage &request, bool proxy, const std::string &user,
                                  const std::string &realm, const std::string &password, const std::string &algorithm,
                                  const std::string &nonce);
    // A fresh nonce of this network.
    std::string nextNonce() { return freshNonce(); }

    // What the registrar saw: every REGISTER in order.
    const std::vector<SipMessage> &registerRequests() const { return m_registers; }
    // Whether the user has an unexpired binding at the time.
    bool isBound(const std::string &user, int64_t nowMs) const;
    // The nonce last issued to the user (empty before any challenge).
    std::string lastNonce(const std::string &user) const;

private:
    std::vector<SipMessage> handleRegister(const SipMessage &request, int64_t nowMs);
    std::string freshNonce();

    bool m_reachable = true;
    std::function<void()> m_nudge;
    std::map<std::pair<std::string, int>, TlsServer> m_tlsServers; // (lower-case host, port)
    RegistrarScript m_defaultScript;
    std::map<std::string, RegistrarScript> m_scripts;
    bool m_lastLostWithConnection = false;
    std::map<std::string, std::shared_ptr<Endpoint>> m_endpoints;
    // Call-ID -> the endpoint of the dialog, for the client's responses and media.
    std::map<std::string, std::weak_ptr<Endpoint>> m_dialogs;
    std::vector<ClientBound> m_clientBound;
    std::map<std::string, std::string> m_nonces;
    std::map<std::string, int64_t> m_bindings; // user -> expiry time
    std::vector<SipMessage> m_registers;
    unsigned int m_nonceCounter = 0;
    unsigned int m_tagCounter = 0;
};

} // namespace tavrel
