// The line authentication flow's port onto the SDK for one authentication request: installs a
// served secret into the request's authentication data, re-registers the request's account and
// hands the prompt on; SDK thread, built on the stack for one decision.
#pragma once

#include "model/auth/ILineAuthPort.h"

#include <functional>
#include <memory>

namespace tavrel {
class Account;
class AuthInfo;
class Core;
} // namespace tavrel

class SdkLineAuthPort : public ILineAuthPort {
public:
    // prompt may be empty (promptPassword then does nothing); account may be null (no
    // registration refresh then).
    SdkLineAuthPort(std::shared_ptr<tavrel::Core> core, std::shared_ptr<tavrel::AuthInfo> authInfo,
                    std::function<void()> prompt, std::shared_ptr<tavrel::Account> account);

    // A call exists in the core.
    bool callActive() const override;
    // The secret goes to the crash-report scrubber first, then becomes the password (HA1
    // cleared) or the HA1 (password cleared) of the authentication data, which the core gets
    // again. Nothing without a core or authentication data.
    void installSecret(LineSecretBroker::Kind kind, const QString &secret) override;
    void refreshLineRegister() override;
    void promptPassword() override;

private:
    std::shared_ptr<tavrel::Core> m_core;
    std::shared_ptr<tavrel::AuthInfo> m_authInfo;
    std::function<void()> m_prompt;
    std::shared_ptr<tavrel::Account> m_account;
};
