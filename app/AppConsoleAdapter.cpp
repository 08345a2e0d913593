/*
 * Passes the supervision console's requests on to the role client, testing the guarded pointer
 * before each use because the client can be destroyed before this adapter is.
 */
#include "AppConsoleAdapter.h"

#include "platform/PhoneRoleClient.h"

AppConsoleAdapter::AppConsoleAdapter(QPointer<quillet::platform::PhoneRoleClient> roleClient)
    : m_roleClient(std::move(roleClient)) {
}

bool AppConsoleAdapter::sessionUsable() const {
    return m_roleClient && !m_roleClient->sessionToken().isEmpty();
}

void AppConsoleAdapter::requestAgents() {
    if (m_roleClient)
        m_roleClient->refreshAgents();
}

void AppConsoleAdapter::requestSupervision(const QString &agentId) {
    if (m_roleClient)
        m_roleClient->requestSupervision(agentId);
}
