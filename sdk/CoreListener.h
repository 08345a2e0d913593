// Listener of the SDK core's events; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Enums.h"
#include "sdk/Listener.h"

#include <memory>
#include <string>

namespace tavrel {

class Account;
class AuthInfo;
class Core;

// Every callback has an empty default. Later areas (calls, chat, conferences, contacts)
// add their callbacks here, each with an empty default, so existing listeners keep building.
class CoreListener : public Listener {
public:
    virtual void onGlobalStateChanged(const std::shared_ptr<Core> &core, GlobalState state, const std::string &message) {}
    virtual void onConfiguringStatus(const std::shared_ptr<Core> &core, ConfiguringState status,
                                     const std::string &message) {}
    virtual void onAccountAdded(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    virtual void onAccountRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    virtual void onAccountRegistrationStateChanged(const std::shared_ptr<Core> &core,
                                                   const std::shared_ptr<Account> &account, RegistrationState state,
                                                   const std::string &message) {}
    // The account may be null when the core has no default account any more.
    virtual void onDefaultAccountChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    // The auth info names the user, realm, domain and algorithm of the challenge. Completing
    // it and handing it back with Core::addAuthInfo (in the callback or later) answers the
    // challenge; otherwise the request that was challenged fails with Unauthorized.
    virtual void onAuthenticationRequested(const std::shared_ptr<Core> &core, const std::shared_ptr<AuthInfo> &authInfo,
                                           AuthMethod method) {}
    virtual void onNetworkReachable(const std::shared_ptr<Core> &core, bool reachable) {}
};

} // namespace tavrel
