#include "SupervisorCallSession.h"

#include "model/call/CallDtmfSender.h"

SupervisorCallSession::SupervisorCallSession(QObject *parent) : QObject(parent) {
    connect(&m_controller, &SupervisorMode::sendRequested, this, &SupervisorCallSession::send);
}

SupervisorCallSession::~SupervisorCallSession() {
    m_controller.reset();
    cutConnections();
}

void SupervisorCallSession::send(qulonglong id, QChar digit) {
    if (m_port && m_port->rfc2833Ready() && isSupervisorDigit(digit))
        m_port->sendRfc2833(id, digit);
    else
        m_controller.completeRequest(id, false);
}

bool SupervisorCallSession::bind(SupervisorDtmfPort *port) {
    if (!port || m_port)
        return false;
    m_port = port;
    m_controller.reset();
    m_connections << connect(port, &SupervisorDtmfPort::readinessChanged, this, &SupervisorCallSession::syncReadiness)
                  << connect(&m_controller, &SupervisorMode::requestCancelled, this,
                             [this](qulonglong id) {
                                 if (m_port)
                                     m_port->cancelRfc2833(id);
                             })
                  << connect(port, &SupervisorDtmfPort::rfc2833Sent, &m_controller, &SupervisorMode::completeRequest)
                  << connect(port, &SupervisorDtmfPort::callFailed, this, &SupervisorCallSession::callFailed)
                  << connect(port, &SupervisorDtmfPort::callEnded, this, &SupervisorCallSession::unbind)
                  << connect(port, &QObject::destroyed, this, &SupervisorCallSession::unbind);
    syncReadiness();
    emit activeChanged();
    return true;
}

void SupervisorCallSession::unbind() {
    const bool wasBound = !m_connections.isEmpty();
    // While the links still stand, so that an outstanding digit is cancelled at the port.
    m_controller.reset();
    cutConnections();
    m_port.clear();
    if (wasBound)
        emit activeChanged();
}

void SupervisorCallSession::syncReadiness() {
    m_controller.setAvailable(m_port ? m_port->rfc2833Ready() : false);
}

void SupervisorCallSession::cutConnections() {
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}
