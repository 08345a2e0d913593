// The line authentication flow hung on an SDK core as the application hangs it, for tests:
// every authentication request of the core goes to the flow through a port onto the SDK, and
// the SIP stack's log to the challenge tracker. Test thread (the thread that iterates the core).
#pragma once

#include "model/auth/AuthChallengeTracker.h"
#include "model/auth/ILineAuthPort.h"
#include "model/auth/LineAuthFlow.h"
#include "model/auth/SecureKeyStore.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/LoggingService.h"

#include <QList>
#include <QString>
#include <mutex>

// The port onto the SDK for one request, as the application builds it: the secret goes into
// the request's data and the data to the core.
class SdkPort : public ILineAuthPort {
public:
    SdkPort(std::shared_ptr<tavrel::Core> core, std::shared_ptr<tavrel::AuthInfo> info,
            std::shared_ptr<tavrel::Account> account, int &prompts, QList<LineAuthDecision> &decisions)
        : m_core(std::move(core)), m_info(std::move(info)), m_account(std::move(account)), m_prompts(prompts),
          m_decisions(decisions) {}
    bool callActive() const override { return m_core->getCallsNb() > 0; }
    void installSecret(LineSecretBroker::Kind kind, const QString &secret) override {
        m_info->setPassword(kind == LineSecretBroker::Kind::Password ? secret.toStdString() : std::string());
        m_info->setHa1(kind == LineSecretBroker::Kind::Ha1 ? secret.toStdString() : std::string());
        m_core->addAuthInfo(m_info);
    }
    void refreshLineRegister() override { m_account->refreshRegister(); }
    void promptPassword() override { ++m_prompts; }
    void decided(const LineAuthDecision &decision) override { m_decisions << decision; }

private:
    std::shared_ptr<tavrel::Core> m_core;
    std::shared_ptr<tavrel::AuthInfo> m_info;
    std::shared_ptr<tavrel::Account> m_account;
    int &m_prompts;
    QList<LineAuthDecision> &m_decisions;
};

// Hangs the flow on the SDK for one account, as the application does: every authentication
// request goes to the flow, and the SIP stack's log to the tracker.
class FlowDriver : public tavrel::CoreListener, public tavrel::LoggingServiceListener {
public:
    FlowDriver(LineAuthFlow &flow, AuthChallengeTracker &tracker, SecureKeyStore &store)
        : m_flow(flow), m_tracker(tracker), m_store(store) {}
    void onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &core,
                                   const std::shared_ptr<tavrel::AuthInfo> &info, tavrel::AuthMethod method) override {
        SdkPort port(core, info, account, prompts, decisions);
        const LineAuthRequest request{QString::fromStdString(info->getUsername()),
                                      QString::fromStdString(info->getDomain()),
                                      QString::fromStdString(info->getRealm()),
                                      !info->getPassword().empty() || !info->getHa1().empty(),
                                      method == tavrel::AuthMethod::HttpDigest};
        m_flow.onAuthenticationRequested(request, port, m_store);
    }
    void onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &, const std::string &domain,
                             tavrel::LogLevel, const std::string &message) override {
        // The real engine may write a line from its own thread.
        std::lock_guard lock(mutex);
        log += QString::fromStdString(domain + ' ' + message + '\n');
        if (domain == "mirello")
            m_tracker.feed(QString::fromStdString(message));
    }
    std::shared_ptr<tavrel::Account> account;
    int prompts = 0;
    QList<LineAuthDecision> decisions;
    std::mutex mutex;
    QString log; // every SDK log line, any domain; read under the mutex once the core is stopped

private:
    LineAuthFlow &m_flow;
    AuthChallengeTracker &m_tracker;
    SecureKeyStore &m_store;
};
