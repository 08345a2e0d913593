// The application object's line authentication: SDK challenges, the typed password, rotated
// secrets and refused registrations; in the SDK or the GUI thread, as each member says.
#include "App.h"

#include "app/SdkLineAuthPort.h"
#include "tool/desktop/CallbackHelper.h"
#include "sdk/AuthInfo.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "tool/Utils.h"
#include "tool/crash/SentryScrub.h"

using namespace Qt::StringLiterals;

namespace {
// Start of the keychain keys that belong to lines. lineSecretRotated cuts it off to get back to
// user@domain, so it must stay equal to what lineSecretKeyId puts in front.
const QString LineSecretKeyPrefix = u"line-secret/"_s;

} // namespace

// Looks the line up by the user name and domain of the account's identity, not by its stored auth
// data. An account without either part has no usable key, so the answer is false before the broker
// is asked.
bool App::canRefreshAccount(const std::shared_ptr<tavrel::Account> &account) const {
    Thread::mustBeInTavrelThread(u"[App] line refresh eligibility"_s);
    const auto params = account ? account->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    if (!identity || identity->getUsername().empty() || identity->getDomain().empty())
        return false;
    return m_lineSecretBroker.canRefreshLine(lineSecretKeyId(Utils::coreStringToAppString(identity->getUsername()),
                                                             Utils::coreStringToAppString(identity->getDomain())));
}

// Copies what the flow needs out of the SDK object into Qt strings. Without auth data the digest
// flag is still set and the other fields keep their defaults.
LineAuthRequest lineAuthRequest(const std::shared_ptr<const tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    LineAuthRequest request;
    request.digest = method == tavrel::AuthMethod::HttpDigest;
    if (!authInfo)
        return request;
    request.username = Utils::coreStringToAppString(authInfo->getUsername());
    request.domain = Utils::coreStringToAppString(authInfo->getDomain());
    request.realm = Utils::coreStringToAppString(authInfo->getRealm());
    // A password or its HA1 hash counts as a secret; one of the two is enough.
    request.hasSecret = !authInfo->getPassword().empty() || !authInfo->getHa1().empty();
    return request;
}

// Finds the account that a challenge belongs to; the first match in the core's list order wins. An
// account is compared by its own auth data if it has some, otherwise by its identity's user name
// and domain. Null means the challenge is for none of the lines.
std::shared_ptr<tavrel::Account> accountForAuthInfo(const std::shared_ptr<tavrel::Core> &core,
                                                    const std::shared_ptr<const tavrel::AuthInfo> &authInfo) {
    if (!core || !authInfo)
        return nullptr;
    for (const auto &account : core->getAccountList()) {
        if (!account)
            continue;
        if (const auto own = account->findAuthInfo()) {
            // An account with data of its own is never matched by its identity. Data stored
            // without a realm answers every realm (as the SDK picks it), and a line whose secret
            // is in the keychain is asked about with the challenge's realm: compared without it.
            auto asked = authInfo->clone();
            // The realm is cleared on the clone, so the caller's challenge keeps its own. Example:
            // stored realm empty, challenge realm "pbx": both sides compare with an empty realm
            // and can match. With "other" stored, the clone keeps "pbx" and the account is passed
            // over.
            if (own->getRealm().empty())
                asked->setRealm(std::string());
            if (asked->isEqualButAlgorithms(own))
                return account;
            continue;
        }
        const auto params = account->getParams();
        const auto identity = params ? params->getIdentityAddress() : nullptr;
        if (identity && identity->getUsername() == authInfo->getUsername() &&
            identity->getDomain() == authInfo->getDomain())
            return account;
    }
    return nullptr;
}

void App::onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &core,
                                    const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    if (!accountForAuthInfo(core, authInfo))
        return; // Not one of our lines: the SDK gets no answer from here.
    if (const auto connection = m_coreLink.toStrongRef())
        // In the SDK thread already: runs at once, inside the SDK's callback.
        connection->invokeToModel(
            [this, core, authInfo, method] { handleAuthenticationChallenge(core, authInfo, method); });
}

// Hands the flow a plain request, a port bound to this challenge and the key store. The port and
// the store live on the stack, so they last for this call alone; the prompt owns shared pointers
// to the core and the auth data, which keep both alive until the GUI thread has run it.
void App::handleAuthenticationChallenge(const std::shared_ptr<tavrel::Core> &core,
                                        const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    Thread::mustBeInTavrelThread(u"[App] serve line credential"_s);
    const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreLink;
    // Runs later in the GUI thread, outside the SDK's callback.
    auto prompt = [this, weak, core, authInfo, method] {
        // The link is taken again when the prompt runs. If it is gone by then, the question is
        // dropped.
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore([this, core, authInfo, method] { promptReauthentication(core, authInfo, method); });
    };
    SdkLineAuthPort port(core, authInfo, std::move(prompt), accountForAuthInfo(core, authInfo));
    NativeSecureKeyStore store;
    m_lineAuthFlow.onAuthenticationRequested(lineAuthRequest(authInfo, method), port, store);
}

// Asks the user for a line's password through the main window. The answer comes back through the
// callback object and crosses to the SDK thread, where installTypedPassword puts it to use.
void App::promptReauthentication(const std::shared_ptr<tavrel::Core> &core,
                                 const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    Thread::mustBeInMainThread(log().arg(u"void App::promptReauthentication()"_s));
    QObject *window = m_mainWindow.data();
    // If the window is still null when the signal fires, this branch connects once more. Several
    // challenges that arrive before the window each wait on a connection of their own.
    if (!window) {
        // Asked again, with the same values, once there is a main window.
        connect(
            this, &App::mainWindowChanged, this,
            [this, core, authInfo, method] { promptReauthentication(core, authInfo, method); },
            Qt::SingleShotConnection);
        return;
    }
    // A typed password answers a digest challenge and no other method. The test comes after the
    // wait for the window, so other methods may wait too and then end here.
    if (method != tavrel::AuthMethod::HttpDigest)
        return;
    qInfo().noquote() << log().arg(u"Received HttpDigest"_s);
    const QString userName = authInfo ? Utils::coreStringToAppString(authInfo->getUsername()) : QString();
    const QString domain = authInfo ? Utils::coreStringToAppString(authInfo->getDomain()) : QString();
    // The window owns the callback object from here: its dialog destroys it.
    auto *callback = new CallbackHelper();
    const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreConnection.toWeakRef();
    // With the callback as context, the connection ends when the dialog destroys it. The direct
    // connection runs the slot inside the emit, while the answer is still valid.
    connect(
        callback, &CallbackHelper::cb, callback,
        [this, weak, core, authInfo](const QVariant &answer) {
            // Copied because the lambda below can run after the signal's argument is gone.
            const QVariant typed = answer;
            if (const auto connection = weak.toStrongRef())
                connection->invokeToModel([this, core, authInfo, typed] { installTypedPassword(core, authInfo, typed); });
        },
        Qt::DirectConnection);
    // The method is found by name at run time, so the name and the three QVariant parameters must
    // match what the window declares. On a mismatch the call returns false.
    const bool called = QMetaObject::invokeMethod(window, "reauthenticateAccount", Qt::DirectConnection,
                                                  Q_ARG(QVariant, QVariant(userName)), Q_ARG(QVariant, QVariant(domain)),
                                                  Q_ARG(QVariant, QVariant::fromValue<QObject *>(callback)));
    // No dialog took the callback over, so it is still owned here.
    if (!called) {
        qWarning().noquote() << log().arg(u"the main window cannot ask for a line password"_s);
        delete callback;
    }
}

// Puts a typed password into the auth data, then the keychain, then the core, and registers again.
// Runs in the SDK thread; an empty answer changes nothing.
void App::installTypedPassword(const std::shared_ptr<tavrel::Core> &core,
                               const std::shared_ptr<tavrel::AuthInfo> &authInfo, const QVariant &answer) {
    // Masked in crash reports before anything else touches it.
    const QString password = answer.toString();
    SentryScrub::rememberSecret(password);
    Thread::mustBeInTavrelThread(u"[App] reauthenticate"_s);
    if (password.isEmpty()) {
        qDebug().noquote() << log().arg(u"ERROR : empty password"_s);
        return;
    }
    if (!core || !authInfo) {
        qWarning().noquote() << log().arg(u"typed line password has no line to go to"_s);
        return;
    }
    const QString userName = Utils::coreStringToAppString(authInfo->getUsername());
    qDebug().noquote() << log().arg(u"Reset password for %1"_s.arg(userName));
    // Kept exactly as typed: blanks are part of a password.
    authInfo->setHa1(std::string());
    // The HA1 was cleared just before, as it was computed from the previous password and must not
    // stay beside the new one.
    authInfo->setPassword(Utils::appStringToCoreString(password));
    const QString key = lineSecretKeyId(userName, Utils::coreStringToAppString(authInfo->getDomain()));
    NativeSecureKeyStore store;
    // A failed store is a warning and no more: the password still goes to the core below, so the
    // line can register during this run.
    if (m_lineSecretBroker.onPasswordEntered(key, password, store) != 0)
        qWarning().noquote() << log().arg(u"typed line password was not stored in the keychain"_s);
    // Added before the refresh, so that the registrations it starts find the new password.
    core->addAuthInfo(authInfo);
    core->refreshRegisters();
}

// The broker hears of every rotated key; keys of lines go on to have their role detected again.
void App::lineSecretRotated(const QString &key) {
    Thread::mustBeInTavrelThread(u"[App] line secret rotated"_s);
    m_lineSecretBroker.onSecretRotated(key);
    if (!key.startsWith(LineSecretKeyPrefix))
        return;
    const QString rest = key.mid(LineSecretKeyPrefix.size());
    // The last @ separates the parts, since a user name may hold one itself: "a@b@host" gives user
    // "a@b" and domain "host".
    const qsizetype at = rest.lastIndexOf(u'@');
    // Refuses a key without @ (-1), with an empty user (0) or with an empty domain: "101@" has its
    // @ at 3, the last index.
    if (at <= 0 || at == rest.size() - 1)
        return;
    const QString userName = rest.left(at);
    const QString domain = rest.mid(at + 1);
    // Queued to the application object's thread. The role client is tested there, when the lambda
    // runs, because it may have changed since the rotation.
    QMetaObject::invokeMethod(
        this,
        [this, userName, domain] {
            if (m_roleClient)
                detectRole(userName, domain);
        },
        Qt::QueuedConnection);
}

// Tells the auth flow how a registration ended: accepted, refused as unauthorized, or forbidden.
// Other states and errors are ignored.
void App::onLineRegistrationState(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<tavrel::Account> &account, tavrel::RegistrationState state,
                                  const QString &lineKey) {
    if (state == tavrel::RegistrationState::Ok) {
        Thread::mustBeInTavrelThread(u"[App] line registered"_s);
        const auto authInfo = account->findAuthInfo();
        m_lineAuthFlow.onRegistrationOk(lineKey,
                                        authInfo ? Utils::coreStringToAppString(authInfo->getUsername()) : QString(),
                                        authInfo ? Utils::coreStringToAppString(authInfo->getRealm()) : QString());
        return;
    }
    if (state != tavrel::RegistrationState::Failed)
        return;
    switch (account->getError()) {
        case tavrel::Reason::Unauthorized: {
            Thread::mustBeInTavrelThread(u"[App] handle refused REGISTER"_s);
            const auto own = account->findAuthInfo();
            // The copy is what a typed password is later written into; it reaches the core through
            // addAuthInfo, not by changing the account's data in place.
            const auto clone = own ? own->clone() : nullptr;
            if (!clone)
                return;
            const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreLink;
            auto prompt = [this, weak, core, clone] {
                if (const auto connection = weak.toStrongRef())
                    connection->invokeToCore([this, core, clone] {
                        promptReauthentication(core, clone, tavrel::AuthMethod::HttpDigest);
                    });
            };
            SdkLineAuthPort port(core, clone, std::move(prompt), accountForAuthInfo(core, clone));
            NativeSecureKeyStore store;
            m_lineAuthFlow.onRegistrationUnauthorized(lineAuthRequest(clone, tavrel::AuthMethod::HttpDigest), port,
                                                      store);
            return;
        }
        case tavrel::Reason::Forbidden: {
            // The number marks this refusal. It travels unchanged through the lambdas and is
            // handed back at expiry, so the flow can tell whether things moved on meanwhile.
            const quint64 generation = m_lineAuthFlow.onRegistrationForbidden(lineKey);
            const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreLink;
            // After the grace period, in the SDK thread: the secret goes only when the line's
            // credentials did not change meanwhile, the account is still there and no call runs.
            auto expired = [this, weak, core, account, lineKey, generation] {
                const auto connection = weak.toStrongRef();
                if (!connection)
                    return;
                connection->invokeToModel([this, core, account, lineKey, generation] {
                    Thread::mustBeInTavrelThread(u"[App] forget forbidden line secret"_s);
                    const auto accounts = core->getAccountList();
                    // Compares shared pointers, so an account removed and made anew with the same
                    // identity counts as absent.
                    const bool present = std::find(accounts.begin(), accounts.end(), account) != accounts.end();
                    NativeSecureKeyStore store;
                    // Calls are counted now, at expiry, not when the refusal came in.
                    m_lineAuthFlow.onForbiddenGraceExpired(lineKey, generation, present, core->getCallsNb() > 0,
                                                           store);
                });
            };
            // The scheduler is used from the GUI thread. Where none is set, the expiry step is
            // dropped. The lambda is mutable so that the captured step can be moved out.
            if (const auto connection = weak.toStrongRef())
                connection->invokeToCore([this, expired = std::move(expired)]() mutable {
                    if (m_forbiddenGraceScheduler)
                        m_forbiddenGraceScheduler(std::move(expired));
                });
            return;
        }
        default:
            return;
    }
}
