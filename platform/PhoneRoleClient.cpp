#include "PhoneRoleClient.h"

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

} // namespace quillet::platform
