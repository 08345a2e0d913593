// The core owner's account events, authentication requests and configured country; SDK thread.
#include "CoreModel.h"

#include "CoreModelPrivate.h"

#include "model/auth/OIDCModel.h"
#include "tool/number/ConfiguredCountry.h"
#include "tool/number/RemotePartySdkAdapter.h"
#include "tool/thread/Thread.h"

using namespace Qt::StringLiterals;
using namespace CoreModelPrivate;

// --- Account events --------------------------------------------------------------------------

void CoreModel::onAccountAdded(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account) {
    emit accountAdded(core, account);
}

void CoreModel::onAccountRemoved(const std::shared_ptr<tavrel::Core> &core,
                                 const std::shared_ptr<tavrel::Account> &account) {
    // A removed default leaves the core without one, so the first account still listed takes its
    // place. With an empty list the core stays without a default. This runs before the signal, so
    // listeners to the removal already find the replacement.
    if (core && !core->getDefaultAccount()) {
        const auto accounts = core->getAccountList();
        if (!accounts.empty())
            core->setDefaultAccount(accounts.front());
    }
    emit accountRemoved(core, account);
}

void CoreModel::onAccountRegistrationStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                                  const std::shared_ptr<tavrel::Account> &account,
                                                  tavrel::RegistrationState state, const std::string &message) {
    // The country is refreshed ahead of the signal, so a listener that reads it while handling the
    // new state gets the current value.
    refreshConfiguredCountry();
    emit accountRegistrationStateChanged(core, account, state, message);
}

void CoreModel::onDefaultAccountChanged(const std::shared_ptr<tavrel::Core> &core,
                                        const std::shared_ptr<tavrel::Account> &account) {
    refreshConfiguredCountry();
    emit defaultAccountChanged(core, account);
}

// --- Authentication requests -----------------------------------------------------------------

void CoreModel::onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &core,
                                          const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    // Only a Bearer request that carries auth info and names an authorization server starts an
    // OpenID connection. Any other request goes straight to the signal at the end.
    if (method == tavrel::AuthMethod::Bearer && authInfo) {
        const QString server = app(authInfo->getAuthorizationServer());
        const QString user = app(authInfo->getUsername());
        const QString realm = app(authInfo->getRealm());
        if (!server.isEmpty()) {
            qDebug().noquote() << u"onAuthenticationRequested for Bearer. Initialize OpenID connection for "_s + user +
                                      u"@"_s + realm + u" at "_s + server;
            // User alice, realm r and server s give the key "alice@r s", so one user may hold
            // separate connections for different realms or servers.
            const QString key = user + u"@"_s + realm + u" "_s + server;
            // A previous connection under the key stays a child of this object and keeps running.
            auto *oidc = new OIDCModel(authInfo, this);
            // Inserting under a key already present replaces the pointer, so the remaining time is
            // reported for the newest connection only.
            m_oidcModels.insert(key, oidc);
            // The lambdas run long after this method returns, so they capture the text by value.
            const QString context = log().arg(u"void CoreModel::onAuthenticationRequested()"_s);
            connect(oidc, &OIDCModel::timeoutTimerStarted, this, [this, context] {
                Thread::mustBeInTavrelThread(context);
                emit timeoutTimerStarted();
                qDebug().noquote() << log().arg(u"start refresh timer"_s);
            });
            // The error is announced first and the timeout forced afterwards, so listeners learn
            // the reason before the timer ends.
            connect(oidc, &OIDCModel::requestFailed, this, [this, context, oidc](const QString &error) {
                Thread::mustBeInTavrelThread(context);
                qWarning().noquote() << log().arg(u"Request failed"_s) << error;
                emit oidcRequestFailed(error);
                oidc->forceTimeout();
            });
            connect(oidc, &OIDCModel::finished, this, [this, context] {
                Thread::mustBeInTavrelThread(context);
                qInfo().noquote() << log().arg(u"Request finished"_s);
            });
            // The connection started its timer while it was made, before anyone listened.
            if (oidc->isTimerRunning())
                emit timeoutTimerStarted();
            connect(oidc, &OIDCModel::timeoutTimerStopped, this, &CoreModel::timeoutTimerStopped);
            // With the connection as context object, Qt drops this link when it is destroyed and
            // the captured pointer is not used afterwards. The link does not depend on the map, so
            // a replaced connection still reacts, provided its timer is running.
            connect(this, &CoreModel::forceOidcTimeout, oidc, [this, oidc] {
                qDebug().noquote() << log().arg(u"Force OIDC timeout"_s);
                if (oidc->isTimerRunning())
                    oidc->forceTimeout();
            });
        }
    }
    // Emitted for every request, whether or not an OpenID connection was made for it.
    emit authenticationRequested(core, authInfo, method);
}

void CoreModel::refreshOidcRemainingTime() {
    // QMap iterates in key order.
    for (auto it = m_oidcModels.cbegin(); it != m_oidcModels.cend(); ++it) {
        // Null entries and stopped timers are skipped. The signal carries no key: two running
        // timers with 40 and 25 left emit 40, then 25, and a listener keeping one value ends with
        // 25.
        if (it.value() && it.value()->isTimerRunning())
            emit oidcRemainingTimeBeforeTimeoutChanged(it.value()->getRemainingTimeBeforeTimeOut());
    }
}

// --- Configured country ----------------------------------------------------------------------

void CoreModel::refreshConfiguredCountry() {
    Thread::mustBeInTavrelThread(log().arg(u"void CoreModel::refreshConfiguredCountry()"_s));
    // Without a core the country is set to an empty string, so no value from an earlier core
    // remains.
    ConfiguredCountry::set(m_core ? RemotePartySdkAdapter::configuredCountryCode(tavrel::toC(m_core.get()))
                                  : QString());
}
