#include "AgentModeClient.h"

namespace quillet::platform {

AgentModeClient::AgentModeClient(QObject *parent) : QObject(parent) {
}

void AgentModeClient::setBearerToken(const QByteArray &token) {
    if (token == m_token)
        return;
    m_token.fill('\0');
    m_token = token;
    emit bearerTokenChanged();
}

} // namespace quillet::platform
