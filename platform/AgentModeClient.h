// The agent-mode requests of the current call and the bearer token they carry; GUI thread.
#pragma once

#include <QByteArray>
#include <QObject>

namespace quillet::platform {

// PLACEHOLDER of the platform client's agent-mode client: it keeps the bearer token and
// announces its changes; the agent-mode requests come with the platform client.
class AgentModeClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY bearerTokenChanged)

public:
    explicit AgentModeClient(QObject *parent = nullptr);

    QByteArray bearerToken() const { return m_token; }
    bool hasToken() const { return !m_token.isEmpty(); }
    // Stores the session token; an empty one ends the client's use of the session.
    void setBearerToken(const QByteArray &token);

signals:
    void bearerTokenChanged();

private:
    QByteArray m_token;
};

} // namespace quillet::platform
