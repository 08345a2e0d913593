#include "NotConfiguredSupervisionProvider.h"

void NotConfiguredSupervisionProvider::refreshAgents() {
    emit agentsFailed(tr("The supervisor console is not configured."));
}

void NotConfiguredSupervisionProvider::startSupervision(const QString &agentId) {
    emit supervisionFailed(agentId, tr("The supervisor console is not configured."));
}
