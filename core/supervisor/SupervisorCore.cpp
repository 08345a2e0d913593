#include "SupervisorCore.h"

#include "AgentStateText.h"
#include "NotConfiguredSupervisionProvider.h"

SupervisorCore::SupervisorCore(SupervisionProvider *provider, QObject *parent)
    : QAbstractListModel(parent), m_provider(provider ? provider : new NotConfiguredSupervisionProvider()) {
    m_provider->setParent(this);
    connect(m_provider, &SupervisionProvider::agentsReady, this, &SupervisorCore::onAgentsReady);
    connect(m_provider, &SupervisionProvider::agentsFailed, this, &SupervisorCore::onAgentsFailed);
    connect(m_provider, &SupervisionProvider::supervisionStarted, this, &SupervisorCore::onSupervisionStarted);
    connect(m_provider, &SupervisionProvider::supervisionFailed, this, &SupervisorCore::onSupervisionFailed);
    connect(&m_session, &SupervisorCallSession::activeChanged, this, &SupervisorCore::refreshRows);
    // A monitoring call that never connected is said, not only closed.
    connect(&m_session, &SupervisorCallSession::callFailed, this, [this](const QString &reason) {
        setError(reason.trimmed().isEmpty() ? tr("The supervision call could not be connected.")
                                            : tr("The supervision call could not be connected: %1").arg(reason.trimmed()));
    });
}

int SupervisorCore::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_agents.size());
}

QVariant SupervisorCore::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_agents.size())
        return QVariant();
    const SupervisedAgent &agent = m_agents.at(index.row());
    switch (role) {
    case AgentIdRole:
        return agent.agentId;
    case Qt::DisplayRole:
    case DisplayNameRole:
        return agent.displayName;
    case AgentStateRole:
        return agent.agentState;
    case EligibleRole:
        return agent.eligible;
    case CanListenRole:
        return canListen(agent);
    case AgentStateTextRole:
        return AgentStateText::forState(agent.agentState);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SupervisorCore::roleNames() const {
    return {{AgentIdRole, "agentId"},
            {DisplayNameRole, "displayName"},
            {AgentStateRole, "agentState"},
            {EligibleRole, "eligible"},
            {CanListenRole, "canListen"},
            {AgentStateTextRole, "agentStateText"}};
}

bool SupervisorCore::canListen(const SupervisedAgent &agent) const {
    return available() && agent.eligible && !agent.agentId.isEmpty() && !m_loading && !m_stale &&
           m_pendingStartAgentId.isEmpty() && !m_session.active();
}

void SupervisorCore::refreshAgents() {
    if (!available()) {
        setError(tr("The supervisor console is not configured."));
        return;
    }
    if (m_loading)
        return;
    m_loading = true;
    refreshRows();
    emit statusChanged();
    m_provider->refreshAgents();
}

bool SupervisorCore::startListening(const QString &agentId) {
    if (!available() || m_loading || m_stale || !m_pendingStartAgentId.isEmpty() || m_session.active())
        return false;
    const auto row = std::find_if(m_agents.cbegin(), m_agents.cend(),
                                  [&](const SupervisedAgent &agent) { return agent.agentId == agentId; });
    if (row == m_agents.cend() || !canListen(*row))
        return false;
    m_pendingStartAgentId = agentId;
    m_error.clear();
    refreshRows();
    emit statusChanged();
    m_provider->startSupervision(agentId);
    return true;
}

void SupervisorCore::notifyConfigurationChanged() {
    refreshRows();
    emit statusChanged();
}

void SupervisorCore::setError(const QString &message) {
    if (message == m_error)
        return;
    m_error = message;
    emit statusChanged();
}

void SupervisorCore::refreshRows() {
    if (!m_agents.isEmpty())
        emit dataChanged(index(0), index(int(m_agents.size()) - 1), {CanListenRole});
}

void SupervisorCore::onAgentsReady(const QList<SupervisedAgent> &agents) {
    if (!m_loading)
        return;
    beginResetModel();
    m_agents = agents;
    endResetModel();
    m_loading = false;
    m_stale = false;
    m_error.clear();
    refreshRows();
    emit countChanged();
    emit statusChanged();
}

void SupervisorCore::onAgentsFailed(const QString &message) {
    if (!m_loading)
        return;
    m_loading = false;
    m_stale = !m_agents.isEmpty();
    m_error = message;
    refreshRows();
    emit statusChanged();
}

void SupervisorCore::onSupervisionStarted(const QString &agentId, SupervisorDtmfPort *port) {
    if (m_pendingStartAgentId.isEmpty() || m_pendingStartAgentId != agentId)
        return;
    m_pendingStartAgentId.clear();
    if (m_session.bind(port))
        m_error.clear();
    else
        m_error = tr("Supervision started but its call could not be identified.");
    refreshRows();
    emit statusChanged();
}

void SupervisorCore::onSupervisionFailed(const QString &agentId, const QString &message) {
    if (m_pendingStartAgentId.isEmpty() || m_pendingStartAgentId != agentId)
        return;
    m_pendingStartAgentId.clear();
    m_error = message;
    refreshRows();
    emit statusChanged();
}
