// The registration dialog of one address of record and the wire form of its REGISTERs; SDK thread.
#pragma once

#include "sdk/engine/OutOfDialogRequest.h"
#include "sdk/engine/RegisterRequest.h"
#include "sdk/engine/SipMessage.h"

#include <string>

namespace tavrel {

class Engine;

// RFC 3261 section 10: every REGISTER of a binding shares one Call-ID and From tag, with a CSeq
// that grows by one; one REGISTER is in flight at a time. The session builds each request and
// tells which answer is the final one of the request in flight; what the answers mean
// (expiry, refresh, digest, retry) is its owner's.
class RegistrationSession {
public:
    // Opens a dialog (a new Call-ID and tag) unless one is open: refreshes keep theirs.
    void open();
    // Forgets the dialog and the request in flight: the next open() starts a new binding.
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
    // User-Agent. It is in flight from now on; the caller adds any Authorization and sends it.
    SipMessage request(const Engine &engine, const OutOfDialogRequest::Sender &sender, const std::string &registrar,
                       const std::string &contactParameters, int expires, const std::string &userAgent);
    // The Contact URI the last REGISTER bound; empty before the first.
    const std::string &contactUri() const { return m_contactUri; }
    // True when the response is the final answer to the REGISTER in flight, which then is no
    // longer in flight; provisional answers and strays give false.
    bool takeFinal(const SipMessage &response);

private:
    std::string m_callId;
    std::string m_fromTag;
    unsigned int m_cseq = 0;
    unsigned int m_pendingCSeq = 0; // 0: no REGISTER in flight
    std::string m_contactUri;
};

} // namespace tavrel
