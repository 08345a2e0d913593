#include "ConsoleSupervisionProvider.h"

#include <QPointer>

ConsoleSupervisionProvider::ConsoleSupervisionProvider(std::shared_ptr<Console> console, DialFunction dial,
                                                       QObject *parent)
    : SupervisionProvider(parent), m_console(std::move(console)), m_dial(std::move(dial)) {
}

bool ConsoleSupervisionProvider::isConfigured() const {
    return m_console && m_console->sessionUsable();
}

void ConsoleSupervisionProvider::refreshAgents() {
    if (!isConfigured()) {
        emit agentsFailed(tr("The supervisor console is not configured."));
        return;
    }
    m_console->requestAgents();
}

void ConsoleSupervisionProvider::startSupervision(const QString &agentId) {
    if (!isConfigured()) {
        emit supervisionFailed(agentId, tr("The supervisor console is not configured."));
        return;
    }
    if (!m_dial) {
        emit supervisionFailed(agentId, tr("Supervision is not available."));
        return;
    }
    m_pendingAgentId = agentId;
    m_console->requestSupervision(agentId);
}

void ConsoleSupervisionProvider::agentsArrived(const QList<quillet::platform::PhoneAgent> &agents) {
    QList<SupervisedAgent> rows;
    rows.reserve(agents.size());
    for (const auto &agent : agents)
        rows.append({agent.id, agent.displayName, agent.state, agent.eligible});
    emit agentsReady(rows);
}

void ConsoleSupervisionProvider::agentsRefused(const QString &message) {
    emit agentsFailed(message);
}

void ConsoleSupervisionProvider::spyTargetArrived(const QString &agentId, const QString &target) {
    if (agentId.isEmpty() || agentId != m_pendingAgentId || !m_dial)
        return;
    const QPointer<ConsoleSupervisionProvider> self = this;
    m_dial(target, [self, agentId](SupervisorDtmfPort *port) {
        if (!self)
            return;
        // A newer start replaced this one: its answer is the newer start's to give.
        if (self->m_pendingAgentId != agentId)
            return;
        self->m_pendingAgentId.clear();
        if (port)
            emit self->supervisionStarted(agentId, port);
        else
            emit self->supervisionFailed(agentId, tr("Supervision could not be started; the call was not set up."));
    });
}

void ConsoleSupervisionProvider::supervisionRefused(const QString &agentId, const QString &message) {
    if (agentId.isEmpty() || agentId != m_pendingAgentId)
        return;
    m_pendingAgentId.clear();
    emit supervisionFailed(agentId, message);
}
