// Supervision through the platform's supervisor console: the console lists the agents and hands
// out a spy target, which the application dials; GUI thread.
#pragma once

#include "SupervisionProvider.h"
#include "platform/PhoneAgent.h"

#include <functional>
#include <memory>

class ConsoleSupervisionProvider : public SupervisionProvider {
    Q_OBJECT

public:
    // What the provider needs of the console.
    class Console {
    public:
        virtual ~Console() = default;
        virtual bool sessionUsable() const = 0;
        virtual void requestAgents() = 0;
        virtual void requestSupervision(const QString &agentId) = 0;
    };
    // Places the supervision call to the target; done gets the call's port, or null when no
    // call was placed. It may never be called (the dial was dropped).
    using DialFunction = std::function<void(const QString &target, std::function<void(SupervisorDtmfPort *)> done)>;

    ConsoleSupervisionProvider(std::shared_ptr<Console> console, DialFunction dial, QObject *parent = nullptr);

    // A console whose session is usable.
    bool isConfigured() const override;
    void refreshAgents() override;
    void startSupervision(const QString &agentId) override;

    // The agent whose supervision was asked for last and is not answered yet; empty when none.
    QString pendingAgentId() const { return m_pendingAgentId; }

public slots:
    void agentsArrived(const QList<quillet::platform::PhoneAgent> &agents);
    void agentsRefused(const QString &message);
    // Dials the target when it is the pending agent's; any other is ignored.
    void spyTargetArrived(const QString &agentId, const QString &target);
    void supervisionRefused(const QString &agentId, const QString &message);

private:
    std::shared_ptr<Console> m_console;
    DialFunction m_dial;
    QString m_pendingAgentId;
};
