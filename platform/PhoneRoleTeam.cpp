// The team list and supervision targets of PhoneRoleClient.
#include "PhoneRoleClient.h"

#include <QJsonArray>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace quillet::platform {
namespace {
namespace TeamEndpoints {
const QString agents = u"/api/phone/agents"_s;
const QString supervision = u"/api/phone/supervision"_s;
} // namespace TeamEndpoints

const QString TeamUnavailable = u"team status is unavailable"_s;
const QString SupervisionUnconfirmed = u"supervision could not be confirmed; start it again from the wallboard"_s;
const QString ConsoleSignedOut = u"not signed in to console"_s;
} // namespace

void PhoneRoleClient::refreshAgents() {
    if (m_sessionToken.isEmpty()) {
        emit agentsFailed(TeamUnavailable);
        return;
    }
    m_agentsInFlight = true;
    QNetworkRequest request = endpointRequest(TeamEndpoints::agents);
    request.setRawHeader("Authorization", "Bearer " + m_sessionToken);
    this->request(request, "GET", {}, [this](const PlatformReplyData &reply) { onAgentsReply(reply); });
}

void PhoneRoleClient::onAgentsReply(const PlatformReplyData &reply) {
    m_agentsInFlight = false;
    if (reply.status == 401) {
        clearSession();
        emit agentsFailed(ConsoleSignedOut);
        startDetectionAttempt();
        return;
    }
    const QJsonValue list = reply.body.value(u"agents"_s);
    if (reply.status != 200 || !reply.ok || !list.isArray()) {
        emit agentsFailed(TeamUnavailable);
        return;
    }
    QList<PhoneAgent> agents;
    for (const QJsonValue &element : list.toArray()) {
        const QJsonObject entry = element.toObject();
        const QString id = entry.value(u"id"_s).toString();
        if (id.isEmpty())
            continue;
        agents.append(PhoneAgent{id, entry.value(u"displayName"_s).toString(), entry.value(u"state"_s).toString(),
                                 entry.value(u"eligible"_s).toBool(false)});
    }
    emit agentsReady(agents);
}

void PhoneRoleClient::requestSupervision(const QString &agentId) {
    if (m_sessionToken.isEmpty()) {
        emit supervisionFailed(agentId, u"supervision is unavailable"_s);
        return;
    }
    // One key per agent while the request it went with is unanswered or got no status (the
    // platform may have acted on it); a new one once it was answered, since a replaying server
    // would hand back the earlier, stale target.
    if (agentId != m_supervisionKeyAgent || m_supervisionKey.isEmpty()) {
        m_supervisionKeyAgent = agentId;
        m_supervisionKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    }
    m_pendingSupervisionAgent = agentId;
    QNetworkRequest request = endpointRequest(TeamEndpoints::supervision);
    request.setRawHeader("Authorization", "Bearer " + m_sessionToken);
    const QByteArray key = m_supervisionKey;
    post(request, QJsonObject{{u"agentId"_s, agentId}}, key,
         [this, agentId, key](const PlatformReplyData &reply) { onSupervisionReply(agentId, key, reply); });
}

void PhoneRoleClient::onSupervisionReply(const QString &agentId, const QByteArray &key, const PlatformReplyData &reply) {
    m_pendingSupervisionAgent.clear();
    if (reply.status != 0 && key == m_supervisionKey && agentId == m_supervisionKeyAgent)
        m_supervisionKey.clear();
    if (reply.status == 401) {
        clearSession();
        emit supervisionFailed(agentId, ConsoleSignedOut);
        startDetectionAttempt();
        return;
    }
    const QString target = reply.body.value(u"spyTarget"_s).toString();
    if (reply.status == 200 && reply.ok && !target.isEmpty()) {
        emit supervisionTarget(agentId, target);
        return;
    }
    emit supervisionFailed(agentId, SupervisionUnconfirmed);
}

void PhoneRoleClient::cancelInFlightOperations() {
    if (m_agentsInFlight) {
        m_agentsInFlight = false;
        emit agentsFailed(TeamUnavailable);
    }
    if (!m_pendingSupervisionAgent.isEmpty()) {
        const QString agent = m_pendingSupervisionAgent;
        m_pendingSupervisionAgent.clear();
        emit supervisionFailed(agent, SupervisionUnconfirmed);
    }
}

} // namespace quillet::platform
