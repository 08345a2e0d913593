// The registration dialog of one address of record and the wire form of its REGISTERs; SDK thread.
#pragma once

#include "sdk/engine/ChallengeAnswer.h"
#include "sdk/engine/OutOfDialogRequest.h"
#include "sdk/engine/RegisterRequest.h"
#include "sdk/engine/SipMessage.h"

#include <string>

namespace tavrel {

class Engine;

// RFC 3261 section 10: every REGISTER of a binding shares one Call-ID and From tag, with a CSeq
// that grows by one; one REGISTER is in flight at a time. The session builds each request,
// answers the registrar's digest challenges with the stored credentials (ChallengeAnswer) and
// tells which answer is the final one of the request in flight; what the answers mean
// (expiry, refresh, retry, asking the application for a password) is its owner's. Engines make
// it (Engine::createRegistration): this is the SIP-text one, which both engines use.
class RegistrationSession {
public:
    virtual ~RegistrationSession() = default;

    // Opens a dialog (a new Call-ID and tag) unless one is open: refreshes keep theirs.
    void open();
    // Forgets the dialog, the request in flight and the challenges: the next open() starts a
    // new binding.
    void close();
    bool isOpen() const { return !m_callId.empty(); }
    bool owns(const std::string &callId) const { return !m_callId.empty() && callId == m_callId; }
    // Whether a REGISTER waits for its final answer.
    bool inFlight() const { return m_pendingCSeq != 0; }
    // Stops waiting for the request in flight (its transaction failed, or it is abandoned).
    void abandon() { m_pendingCSeq = 0; }
    // The CSeq of the last REGISTER built.
    unsigned int cseq() const { return m_cseq; }

    // The next REGISTER of the open dialog, asking for the expiry (0 withdraws the binding): the
    // registrar as the request URI, our Contact with its parameters and the expiry, Expires and
    // User-Agent, and the answers to the challenges taken so far from the keyring. When our
    // Contact is not the one the dialog's last REGISTER bound (the engine's address moved), that
    // one follows with expires=0. It is in flight from now on; the caller sends it.
    virtual SipMessage request(const Engine &engine, const OutOfDialogRequest::Sender &sender,
                               const std::string &registrar, const std::string &contactParameters, int expires,
                               const std::string &userAgent, const ChallengeAnswer::Keyring &keyring = {});
    // The Contact URI the last REGISTER bound; empty before the first.
    const std::string &contactUri() const { return m_contactUri; }
    // True when the response is the final answer to the REGISTER in flight, which then is no
    // longer in flight; provisional answers and strays give false.
    // A success also lets a stale nonce be retried again.
    virtual bool takeFinal(const SipMessage &response);
    // The final 401/407 just taken: whether to send the REGISTER again with an answer now.
    ChallengeAnswer::Outcome challenged(const SipMessage &response, const ChallengeAnswer::Keyring &keyring) {
        return m_auth.take(response, keyring);
    }
    // Whether a credential not tried yet (one the application just gave) answers the last challenge.
    bool canAnswer(const ChallengeAnswer::Keyring &keyring) const { return m_auth.canAnswer(keyring); }
    const ChallengeAnswer &authentication() const { return m_auth; }

private:
    std::string m_callId;
    std::string m_fromTag;
    unsigned int m_cseq = 0;
    unsigned int m_pendingCSeq = 0; // 0: no REGISTER in flight
    std::string m_contactUri;
    std::string m_contactCallId; // the dialog m_contactUri was bound in
    ChallengeAnswer m_auth;
};

} // namespace tavrel
