/*
 * Turns each port call into SDK calls on the objects held for one request, after checking that the
 * objects it needs are there. Installing a secret and refreshing the registration are separate
 * steps, so the caller decides whether and when a registration follows.
 */
#include "SdkLineAuthPort.h"

#include "sdk/Account.h"
#include "sdk/AuthInfo.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/crash/SentryScrub.h"

SdkLineAuthPort::SdkLineAuthPort(std::shared_ptr<tavrel::Core> core, std::shared_ptr<tavrel::AuthInfo> authInfo,
                                 std::function<void()> prompt, std::shared_ptr<tavrel::Account> account)
    : m_core(std::move(core)), m_authInfo(std::move(authInfo)), m_prompt(std::move(prompt)),
      m_account(std::move(account)) {}

bool SdkLineAuthPort::callActive() const {
    return m_core && m_core->getCallsNb() > 0;
}

void SdkLineAuthPort::installSecret(LineSecretBroker::Kind kind, const QString &secret) {
    if (!m_core || !m_authInfo)
        return;
    // Crash reports mask the secret from the moment it is in memory of the SDK.
    SentryScrub::rememberSecret(secret);
    const std::string value = Utils::appStringToCoreString(secret);
    // The other form is emptied before the new one is set, so a secret left from an earlier
    // attempt cannot stand beside the one just served.
    if (kind == LineSecretBroker::Kind::Ha1) {
        m_authInfo->setPassword(std::string());
        m_authInfo->setHa1(value);
    } else {
        m_authInfo->setHa1(std::string());
        m_authInfo->setPassword(value);
    }
    m_core->addAuthInfo(m_authInfo);
}

void SdkLineAuthPort::refreshLineRegister() {
    if (m_account)
        m_account->refreshRegister();
}

void SdkLineAuthPort::promptPassword() {
    if (m_prompt)
        m_prompt();
}
