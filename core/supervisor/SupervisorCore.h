// The supervisor's agent list for QML (SupervisorCpp): rows, their Listen state and the supervision session; GUI thread.
#pragma once

#include "SupervisedAgent.h"
#include "SupervisionProvider.h"
#include "SupervisorCallSession.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// Two activities, each pending until its own answer: the list refresh (loading) and a start
// (startPending). A refresh that fails while rows are shown leaves them stale: on screen, but
// no row can be listened to until a refresh succeeds.
class SupervisorCore : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY statusChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY statusChanged)
    Q_PROPERTY(bool startPending READ startPending NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(SupervisorCallSession *session READ session CONSTANT)

public:
    // AgentStateRole is the state as the console delivered it, AgentStateTextRole the words it is
    // shown in (see AgentStateText).
    enum Role { AgentIdRole = Qt::UserRole + 1, DisplayNameRole, AgentStateRole, EligibleRole, CanListenRole, AgentStateTextRole };

    // A null provider is replaced by one that refuses everything; the provider becomes a child.
    explicit SupervisorCore(SupervisionProvider *provider, QObject *parent = nullptr);

    bool available() const { return m_provider->isConfigured(); }
    bool loading() const { return m_loading; }
    bool stale() const { return m_stale; }
    bool startPending() const { return !m_pendingStartAgentId.isEmpty(); }
    QString error() const { return m_error; }
    int count() const { return int(m_agents.size()); }
    SupervisorCallSession *session() { return &m_session; }
    SupervisionProvider *provider() const { return m_provider; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool canListen(const SupervisedAgent &agent) const;
    Q_INVOKABLE void refreshAgents();
    // True when a start was sent; the provider may refuse it before this returns.
    Q_INVOKABLE bool startListening(const QString &agentId);
    // The console's session changed: every row re-reads canListen and the status is announced.
    void notifyConfigurationChanged();
    void setError(const QString &message);

signals:
    void statusChanged();
    void countChanged();

private:
    void refreshRows();
    void onAgentsReady(const QList<SupervisedAgent> &agents);
    void onAgentsFailed(const QString &message);
    void onSupervisionStarted(const QString &agentId, SupervisorDtmfPort *port);
    void onSupervisionFailed(const QString &agentId, const QString &message);

    SupervisionProvider *m_provider = nullptr;
    SupervisorCallSession m_session;
    QList<SupervisedAgent> m_agents;
    QString m_pendingStartAgentId;
    QString m_error;
    bool m_loading = false;
    bool m_stale = false;
};
