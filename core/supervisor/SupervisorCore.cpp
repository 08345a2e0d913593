#include "SupervisorCore.h"

#include "NotConfiguredSupervisionProvider.h"

SupervisorCore::SupervisorCore(SupervisionProvider *provider, QObject *parent)
    : QObject(parent), m_provider(provider ? provider : new NotConfiguredSupervisionProvider()) {
    m_provider->setParent(this);
}

void SupervisorCore::refreshAgents() {
    m_provider->refreshAgents();
}

bool SupervisorCore::startListening(const QString &agentId) {
    if (agentId.isEmpty() || !available())
        return false;
    m_provider->startSupervision(agentId);
    return true;
}

void SupervisorCore::notifyConfigurationChanged() {
    emit statusChanged();
}
