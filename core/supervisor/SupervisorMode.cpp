#include "SupervisorMode.h"

#include <limits>

SupervisorMode::SupervisorMode(QObject *parent) : QObject(parent) {
}

bool SupervisorMode::requestMode(Mode mode) {
    if (!m_available || m_pendingId != 0)
        return false;
    if (m_lastRequestId == std::numeric_limits<quint64>::max())
        return false;
    QChar digit;
    switch (mode) {
    case Listen:
        digit = u'4';
        break;
    case Whisper:
        digit = u'5';
        break;
    case Join:
        digit = u'6';
        break;
    default:
        return false;
    }
    m_requestedMode = mode;
    const quint64 id = ++m_lastRequestId;
    m_pendingId = id;
    m_error.clear();
    emit stateChanged();
    // A handler of stateChanged may have reset the controller.
    if (m_pendingId != id)
        return false;
    emit sendRequested(id, digit);
    return true;
}

void SupervisorMode::completeRequest(quint64 id, bool sent) {
    if (m_pendingId == 0 || m_pendingId != id)
        return;
    m_pendingId = 0;
    if (sent)
        m_mode = m_requestedMode;
    else
        m_error = tr("Could not send the mode command. Remote mode is unconfirmed.");
    emit stateChanged();
}

void SupervisorMode::setAvailable(bool available) {
    if (available == m_available)
        return;
    m_available = available;
    if (!available && m_pendingId != 0) {
        const quint64 cancelled = m_pendingId;
        m_pendingId = 0;
        m_error = tr("Mode command cancelled. Remote mode is unconfirmed.");
        emit requestCancelled(cancelled);
    }
    emit stateChanged();
}

void SupervisorMode::reset() {
    const quint64 outstanding = m_pendingId;
    m_available = false;
    m_pendingId = 0;
    m_mode = m_requestedMode = Listen;
    m_error.clear();
    if (outstanding != 0)
        emit requestCancelled(outstanding);
    emit stateChanged();
}
