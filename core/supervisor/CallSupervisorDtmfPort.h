// The supervision DTMF port over a supervision call handle; GUI thread.
#pragma once

#include "SpyCallHandle.h"
#include "SupervisorDtmfPort.h"

class CallSupervisorDtmfPort : public SupervisorDtmfPort {
    Q_OBJECT

public:
    // A null handle makes a port that is never ready.
    explicit CallSupervisorDtmfPort(SpyCallHandle *handle, QObject *parent = nullptr);

    QString callId() const override;
    // Handle present, telephone events negotiated, streams running and no conference.
    bool rfc2833Ready() const override;
    // A digit the port refuses (not ready, not a supervision digit) is answered
    // rfc2833Sent(id, false) at once, inside the call.
    void sendRfc2833(quint64 id, QChar digit) override;
    void cancelRfc2833(quint64 id) override;

private:
    // Tells the handle the negotiation state once, and again only when it changes.
    void syncNegotiation();

    SpyCallHandle *m_handle = nullptr;
    bool m_lastNegotiated = false;
    bool m_negotiationSynced = false;
};
