// Where the supervisor's agent list and supervision starts come from; GUI thread.
#pragma once

#include "SupervisedAgent.h"
#include "SupervisorDtmfPort.h"

#include <QList>
#include <QObject>
#include <QString>

class SupervisionProvider : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SupervisionProvider() override = default;

    virtual bool isConfigured() const = 0;
    // Answered by agentsReady or agentsFailed.
    virtual void refreshAgents() = 0;
    // Answered by supervisionStarted or supervisionFailed with the same agent id.
    virtual void startSupervision(const QString &agentId) = 0;

signals:
    void agentsReady(const QList<SupervisedAgent> &agents);
    void agentsFailed(const QString &message);
    void supervisionStarted(const QString &agentId, SupervisorDtmfPort *port);
    void supervisionFailed(const QString &agentId, const QString &message);
};
