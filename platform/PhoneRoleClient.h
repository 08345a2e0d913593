// The platform session of the signed-in line: its bearer token, role and detecting flag; GUI thread.
#pragma once

#include "PhoneAgent.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace quillet::platform {

// PLACEHOLDER of the platform client's role client: it keeps the session and announces its
// changes, but proves no role itself (the challenge and session requests come with the platform
// client). A session is only adopted through setSession. The console's team list and
// supervision requests send nothing yet: without a session they fail at once with the
// console's texts; with one they stay unanswered until the platform client answers them.
class PhoneRoleClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(int role READ role NOTIFY roleChanged)
    Q_PROPERTY(bool detecting READ detecting NOTIFY detectingChanged)
    // Team leads and supervisors see the wallboard's ways in; agents never do.
    Q_PROPERTY(bool wallboardVisible READ wallboardVisible NOTIFY roleChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)

public:
    enum Role { Agent = 0, TeamLead = 1, Supervisor = 2 };
    Q_ENUM(Role)

    explicit PhoneRoleClient(QObject *parent = nullptr);

    // Empty while no platform session exists.
    QByteArray sessionToken() const { return m_token; }
    bool hasSession() const { return !m_token.isEmpty(); }
    bool detecting() const { return m_detecting; }
    int role() const { return m_role; }
    bool wallboardVisible() const { return m_role == TeamLead || m_role == Supervisor; }

    // Role detection for another line: the previous line's session ends at once.
    void detectRole(const QString &userName, const QString &secretKey);
    // Adopts a session; announces what changed.
    void setSession(const QByteArray &token, Role role);
    // Ends the session: the token is forgotten, sessionChanged when there was one.
    void endSession();

    // The team list of the console: answered by agentsReady or agentsFailed.
    Q_INVOKABLE void refreshAgents();
    // The supervision target of one agent: answered by supervisionTarget or supervisionFailed,
    // both with the agent id unchanged.
    Q_INVOKABLE void requestSupervision(const QString &agentId);

signals:
    void sessionChanged();
    void roleChanged();
    void detectingChanged();
    void agentsReady(const QList<quillet::platform::PhoneAgent> &agents);
    void agentsFailed(const QString &message);
    void supervisionTarget(const QString &agentId, const QString &spyTarget);
    void supervisionFailed(const QString &agentId, const QString &message);

private:
    QByteArray m_token;
    int m_role = Agent;
    bool m_detecting = false;
    QString m_userName;
};

} // namespace quillet::platform
