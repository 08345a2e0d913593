#include "CallSupervisorDtmfPort.h"

#include "model/call/CallDtmfSender.h"

CallSupervisorDtmfPort::CallSupervisorDtmfPort(SpyCallHandle *handle, QObject *parent)
    : SupervisorDtmfPort(parent), m_handle(handle) {
    if (!m_handle)
        return;
    connect(m_handle, &SpyCallHandle::observedChanged, this, [this] {
        syncNegotiation();
        emit readinessChanged();
    });
    connect(m_handle, &SpyCallHandle::failed, this, &SupervisorDtmfPort::callFailed);
    connect(m_handle, &SpyCallHandle::ended, this, &SupervisorDtmfPort::callEnded);
    connect(m_handle, &SpyCallHandle::dtmfProcessed, this, &SupervisorDtmfPort::rfc2833Sent);
    connect(m_handle, &QObject::destroyed, this, [this] {
        m_handle = nullptr;
        emit readinessChanged();
    });
    syncNegotiation();
}

QString CallSupervisorDtmfPort::callId() const {
    return m_handle ? m_handle->callId() : QString();
}

bool CallSupervisorDtmfPort::rfc2833Ready() const {
    return m_handle && m_handle->telephoneEventNegotiated() && m_handle->streamsRunning() && !m_handle->conference();
}

void CallSupervisorDtmfPort::sendRfc2833(quint64 id, QChar digit) {
    if (!rfc2833Ready() || !isSupervisorDigit(digit)) {
        emit rfc2833Sent(id, false);
        return;
    }
    m_handle->sendSupervisorDtmf(id, digit);
}

void CallSupervisorDtmfPort::cancelRfc2833(quint64 id) {
    if (m_handle)
        m_handle->cancelSupervisorDtmf(id);
}

void CallSupervisorDtmfPort::syncNegotiation() {
    if (!m_handle)
        return;
    const bool negotiated = m_handle->telephoneEventNegotiated();
    if (m_negotiationSynced && negotiated == m_lastNegotiated)
        return;
    m_lastNegotiated = negotiated;
    m_negotiationSynced = true;
    m_handle->applyTelephoneEventsNegotiated(negotiated);
}
