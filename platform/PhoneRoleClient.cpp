#include "PhoneRoleClient.h"

using namespace Qt::StringLiterals;

namespace quillet::platform {

PhoneRoleClient::PhoneRoleClient(QObject *parent) : QObject(parent) {
}

void PhoneRoleClient::detectRole(const QString &userName, const QString &secretKey) {
    Q_UNUSED(secretKey)
    if (userName != m_userName) {
        m_userName = userName;
        endSession();
    }
}

void PhoneRoleClient::setSession(const QByteArray &token, Role role) {
    const bool tokenChanged = token != m_token;
    const bool roleChanged = role != m_role;
    m_token = token;
    m_role = role;
    if (roleChanged)
        emit this->roleChanged();
    if (tokenChanged)
        emit sessionChanged();
}

void PhoneRoleClient::endSession() {
    if (m_token.isEmpty())
        return;
    // Overwritten before it is released, like every other copy of a credential.
    m_token.fill('\0');
    m_token.clear();
    emit sessionChanged();
}

void PhoneRoleClient::refreshAgents() {
    if (m_token.isEmpty())
        emit agentsFailed(u"team status is unavailable"_s);
}

void PhoneRoleClient::requestSupervision(const QString &agentId) {
    if (m_token.isEmpty())
        emit supervisionFailed(agentId, u"supervision is unavailable"_s);
}

} // namespace quillet::platform
