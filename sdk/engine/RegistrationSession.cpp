/*
 * Keeps the state that ties the REGISTERs of one binding together. request() opens the dialog if
 * needed, counts the CSeq up, adds the answers to known challenges and marks the request as in
 * flight; takeFinal() matches a response against that mark and clears it.
 */
#include "sdk/engine/RegistrationSession.h"

#include "sdk/engine/RandomToken.h"

namespace tavrel {

void RegistrationSession::open() {
    if (!m_callId.empty())
        return;
    m_callId = randomHex(20);
    m_fromTag = randomHex(10);
}

void RegistrationSession::close() {
    // The CSeq and the last Contact stay; m_contactCallId no longer matches a new dialog, so
    // request() will not withdraw that Contact there.
    m_callId.clear();
    m_pendingCSeq = 0;
    m_auth.reset();
}

SipMessage RegistrationSession::request(const Engine &engine, const OutOfDialogRequest::Sender &sender,
                                        const std::string &registrar, const std::string &contactParameters,
                                        int expires, const std::string &userAgent,
                                        const ChallengeAnswer::Keyring &keyring) {
    open();
    // Copied before build overwrites m_contactUri.
    const std::string previous = m_contactCallId == m_callId ? m_contactUri : std::string();
    // The count rises before use, so the first CSeq is 1 and 0 can mean that nothing is in flight.
    SipMessage request = RegisterRequest::build(engine, sender, registrar, {m_callId, m_fromTag, ++m_cseq},
                                                contactParameters, expires, userAgent, m_contactUri);
    m_contactCallId = m_callId;
    // Our address moved under the binding: the old Contact goes in the same request, or the
    // registrar would keep sending calls where nobody listens until it expires.
    if (!previous.empty() && previous != m_contactUri)
        request.addHeader("Contact", '<' + previous + ">;expires=0");
    m_auth.authorize(request, keyring);
    m_pendingCSeq = m_cseq;
    return request;
}

bool RegistrationSession::takeFinal(const SipMessage &response) {
    if (m_pendingCSeq == 0 || response.callId() != m_callId || response.cseqNumber() != int(m_pendingCSeq) ||
        response.statusCode() < 200)
        return false;
    m_pendingCSeq = 0;
    // A final failure is taken too, but leaves the challenge state as it is.
    if (response.statusCode() < 300)
        m_auth.succeeded();
    return true;
}

} // namespace tavrel
