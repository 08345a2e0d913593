/*
 * Signs SIP lines in and creates and links accounts, working in the SDK thread; only the spoken
 * announcement is queued to the GUI thread. An edge sign-in prepares one SDK account per line and
 * adds them to the core, and the connection made in the constructor brings their registration
 * states back to m_multiSignIn, which drops, commits or adopts lines through the actions
 * signInBody gave it. The direct login follows a single account held in m_directAccount, through
 * m_lifecycle when it replaces older accounts and by itself when the core was empty. A login that
 * returns true has only started: its outcome comes later in registrationStateChanged. Account
 * creation is a chain of service requests in which each success handler sends the next one, with a
 * timer repeating the token conversion.
 */
#include "AccountManager.h"

#include "model/auth/AccountManagerServicesModel.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/core/SecurityPolicy.h"
#include "model/edge/EdgeService.h"
#include "model/edge/EdgeTlsPinning.h"
#include "model/edge/EdgeUri.h"
#include "model/edge/SdkAccountPort.h"
#include "model/edge/TavrelAccountApi.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/accessibility/Announcer.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountManager)

namespace {
// Added to the SDK's message when the last pin check refused the certificate, so the text handed
// to the failure classification carries that cause besides the SDK's own words.
const QString PinRejectedSuffix = u" [certificate rejected by SPKI pin check]"_s;

// The object name of the application's sign-in announcer.
const QString AnnouncerName = u"signInAnnouncer"_s;

// One handler for the whole process, shared by the static setter and the static notifier. Being a
// function-local static it exists from its first use, whichever of the two is called first.
AccountManager::LineSecretRotatedHandler &secretRotatedHandler() {
    static AccountManager::LineSecretRotatedHandler handler;
    return handler;
}

// Whether a failed registration refused the line's credentials. A registrar may say so with 403,
// or by challenging again the REGISTER that carried the answer (a wrong password's usual
// answer): the account then fails as Unauthorized, after the credentials were offered.
bool credentialsRefused(tavrel::Reason reason) {
    return reason == tavrel::Reason::Forbidden || reason == tavrel::Reason::Unauthorized;
}

QString wrongCredentialsText() {
    return presentedSignInText(PresentedSignIn::WrongCredentials);
}
QString retryingText() {
    return presentedSignInText(PresentedSignIn::Retrying);
}
std::string toCore(const QString &s) {
    return Utils::appStringToCoreString(s);
}
QString toApp(const std::string &s) {
    return Utils::coreStringToAppString(s);
}
// Points the parameters at where a login registers and sets the identity; false, with a
// warning under the log prefix, when the parameters refuse the identity.
bool applyLoginAddresses(const std::shared_ptr<tavrel::AccountParams> &params,
                         const std::shared_ptr<tavrel::Address> &identity,
                         const securitypolicy::LoginAddresses &addresses, const QString &logFormat) {
    // The Vanta server URL that came with the preset belongs to another domain in this case, so it
    // is emptied rather than kept.
    if (addresses.domainDiffers)
        params->setVantaServerUrl(std::string());
    // A missing server or an empty route list leaves in place what the preset had put into the
    // parameters.
    if (addresses.server)
        params->setServerAddress(addresses.server);
    if (!addresses.routes.empty())
        params->setRoutesAddresses(addresses.routes);
    // A non-zero result is a refusal. Both callers work on a clone of the account's parameters, so
    // nothing changed above reaches the account when they give up here.
    if (params->setIdentityAddress(identity) != 0) {
        qWarning().noquote() << logFormat.arg(u"Unable to set identity address: `%1`."_s.arg(toApp(identity->asStringUriOnly())));
        return false;
    }
    return true;
}

} // namespace

// The core model must exist before this object is made: the registration connection below is tried
// only here, and without it no registration state would reach a login.
AccountManager::AccountManager(QObject *parent) : QObject(parent) {
    Thread::mustBeInTavrelThread(getClassName());
    // Single shot, because a conversion is repeated only after its answer has come:
    // onCreationSuccess arms the first try and onCreationError each further one.
    m_creationTimer.setSingleShot(true);
    m_creationTimer.setInterval(m_conversionIntervalMs);
    connect(&m_creationTimer, &QTimer::timeout, this, &AccountManager::convertRequestToken);
    connect(&m_lifecycle, &SignInLifecycle::finished, this,
            [this](qulonglong, bool ok, SignInFailure failure) { reportOutcome(ok, failure); });
    connect(&m_multiSignIn, &MultiLineSignIn::finished, this,
            [this](qulonglong, bool anyOk, const QList<LineFailure> &failures) { onMultiSignInFinished(anyOk, failures); });
    // Every line's registration reaches the attempt from the core owner, in this thread.
    if (const auto model = CoreModel::getInstance()) {
        // One connection serves both kinds of login. The accounts are told apart by pointer, so
        // the states of accounts that belong to no running login are ignored.
        m_registrationConnection = connect(
            model.get(), &CoreModel::accountRegistrationStateChanged, this,
            [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &account,
                   tavrel::RegistrationState state, const std::string &message) {
                // The direct account is looked at first. The handler may release m_directAccount
                // while it runs; the flag and the token are passed by value and the account is the
                // signal's own argument, so they outlast that.
                if (m_directAccount && m_directAccount == account) {
                    onDirectRegistrationState(m_directReplace, m_directToken, account, state, message);
                    return;
                }
                const quint64 token = m_lineToken;
                for (int i = 0; i < m_attemptLines.size(); ++i) {
                    // A line that was dropped stays in the list with listening off, so late states
                    // of its account, such as those caused by its removal, are not taken for a
                    // result.
                    if (m_attemptLines.at(i).listening && m_attemptLines.at(i).account == account) {
                        // This call may end the attempt and empty m_attemptLines, so the loop
                        // stops at the match and does not use the index again.
                        onLineRegistrationState(token, i, account, state, message);
                        break;
                    }
                }
            },
            Qt::DirectConnection);
    }
}

AccountManager::~AccountManager() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
}

// Replaces the handler set before, for every manager, since the handler is static.
void AccountManager::setLineSecretRotatedHandler(LineSecretRotatedHandler handler) {
    secretRotatedHandler() = std::move(handler);
}

// Runs the handler in the caller's thread; commitLines calls it once for each key written. Nothing
// happens while no handler is set.
void AccountManager::notifyLineSecretRotated(const QString &keyId) {
    if (const auto &handler = secretRotatedHandler())
        handler(keyId);
}

// May be called from the SDK thread. The text is captured by value because the queued call runs
// after this method has returned. An empty text or a missing application object means no
// announcement.
void AccountManager::announce(const QString &text) {
    auto *app = QCoreApplication::instance();
    if (text.isEmpty() || !app)
        return;
    // No window is touched from the SDK thread: the look-up and the announcement run on the GUI
    // thread, through one announcer that lives as long as the application.
    QMetaObject::invokeMethod(app, [text] {
        // Without a focused window the first top-level window is taken; the pointer stays null
        // when the application has no window at all.
        QWindow *window = QGuiApplication::focusWindow();
        if (!window && !QGuiApplication::topLevelWindows().isEmpty())
            window = QGuiApplication::topLevelWindows().first();
        announcer()->announce(window, text, Announcer::Polite);
    }, Qt::QueuedConnection);
}

// GUI thread only, and only while the application object exists, as announce has checked. The
// announcer is found again by its object name among the application's direct children, so a second
// call returns the first one's object.
Announcer *AccountManager::announcer() {
    auto *app = QCoreApplication::instance();
    auto *found = app->findChild<Announcer *>(AnnouncerName, Qt::FindDirectChildrenOnly);
    if (!found) {
        // The application is the parent and therefore the owner: nobody else deletes the
        // announcer.
        found = new Announcer(app);
        found->setObjectName(AnnouncerName);
    }
    return found;
}

// Null while there is no core model; the callers must test the result before each use.
std::shared_ptr<tavrel::Core> AccountManager::sdkCore() {
    const auto model = CoreModel::getInstance();
    return model ? model->getCore() : nullptr;
}

// Checks the input and the edge, then passes on as a list of one line. The two kinds of refusal
// give different texts: empty credentials read as wrong credentials, an unusable edge as a problem
// worth retrying. The error pointer must not be null.
bool AccountManager::loginToEdge(const QString &username, const QString &password, const Edge &edge, QString *error) {
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    const QString user = username.trimmed();
    const QString secret = trimSignInSecret(password);
    if (user.isEmpty() || secret.isEmpty()) {
        *error = wrongCredentialsText();
        return false;
    }
    if (!edge.enabled || edge.host.isEmpty() || edge.port == 0) {
        *error = retryingText();
        return false;
    }
    // An edge without a valid pin is turned down before any account is prepared, and the log names
    // the edge by its code.
    if (edge.validPins().isEmpty()) {
        qWarning().noquote() << log().arg(u"Refusing sign-in: edge has no valid pin: %1"_s.arg(edge.code));
        *error = retryingText();
        return false;
    }
    // The last rejection is kept outside this object and read when a registration fails. Without
    // this reset an earlier attempt's pin rejection would be added to the failure text of this
    // one.
    EdgeTlsPinning::resetRejection();
    EdgeService::expectEdgeForSignIn(edge);
    // The password goes on as typed: only its outer blanks are dropped, on every road.
    return login({{user, password}}, edge, error);
}

// Starts one registration per line against the same edge. The pin handling is given to
// runSignInWithPins as three functions, around the body that does the real work. One line with an
// empty name or secret refuses the whole list.
bool AccountManager::login(const QList<LineCredentials> &lines, const Edge &edge, QString *error) {
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    SignInPinPorts ports;
    ports.resetRejection = [] { EdgeTlsPinning::resetRejection(); };
    ports.expectEdge = [](const Edge &e) { EdgeService::expectEdgeForSignIn(e); };
    ports.restorePins = [] { EdgeService::prepareTlsPinState(sdkCore()); };
    const bool anyEmpty = std::any_of(lines.begin(), lines.end(), [](const LineCredentials &line) {
        return line.username.trimmed().isEmpty() || trimSignInSecret(line.secret).isEmpty();
    });
    if (lines.isEmpty() || anyEmpty) {
        // loginToEdge may already have set the expected edge for this sign-in, so a refusal that
        // never reaches runSignInWithPins restores the pin state of the core's accounts itself.
        ports.restorePins();
        *error = wrongCredentialsText();
        return false;
    }
    // Emptied first because the test after the call takes an empty text to mean that no reason was
    // given.
    error->clear();
    const bool ok = runSignInWithPins(edge, ports, [&] { return signInBody(lines, edge, error); });
    // A sign-in can fail without the body having written a reason; the caller still gets a text to
    // show.
    if (!ok && error->isEmpty()) {
        qWarning().noquote() << log().arg(u"Edge sign-in did not start: %1"_s.arg(edge.code));
        *error = retryingText();
    }
    return ok;
}

// Works in three stages: prepare every line, add all credentials, then add the accounts. True
// means that the accounts are in the core and their registrations are awaited; the result follows
// in onMultiSignInFinished.
bool AccountManager::signInBody(const QList<LineCredentials> &lines, const Edge &edge, QString *error) {
    // A new attempt takes the place of the one before: its state, its lines and its lists of
    // written and unstored secrets must not mix with the new ones.
    m_multiSignIn.abandon();
    clearAttemptLines();
    m_writtenSecretKeys.clear();
    m_unstoredSecretUsers.clear();
    const auto core = sdkCore();
    if (!core) {
        *error = retryingText();
        return false;
    }
    // Taken before any account of this attempt is added, so the list names only the older
    // accounts. commitLines removes them once the new secrets are stored.
    const auto previous = core->getAccountList();

    // All lines are prepared before the first one is added. If the second of three lines is
    // refused, the first has not reached the core and there is no account to take back.
    QList<AttemptLine> prepared;
    for (const LineCredentials &line : lines) {
        QString lineError;
        const auto [account, authInfo] =
            prepareEdgeAccount(line.username.trimmed(), line.secret, edge, &lineError);
        if (!account || !authInfo) {
            *error = lineError;
            return false; // nothing was added to the core yet
        }
        AttemptLine attempt;
        attempt.username = line.username;
        attempt.secret = line.secret;
        // The domain is read from the identity the account really holds, because it becomes part
        // of the key under which commitLines stores the line's secret.
        const auto params = account->getParams();
        const auto identity = params ? params->getIdentityAddress() : nullptr;
        attempt.domain = identity ? toApp(identity->getDomain()) : QString();
        attempt.account = account;
        attempt.authInfo = authInfo;
        prepared.append(attempt);
    }
    // Credentials go in before the accounts, so they are at hand when a registrar challenges the
    // first REGISTER.
    for (const AttemptLine &line : std::as_const(prepared))
        core->addAuthInfo(line.authInfo);

    // The actions name lines by index, so rows may not be removed from or reordered in
    // m_attemptLines while the attempt runs; dropLine only marks its row. The commit action gets
    // its own copies of the prepared lines and of the older accounts.
    MultiSignInActions actions;
    actions.rollbackSlot = [this](int i) { dropLine(i); };
    actions.commit = [this, core, prepared, previous] { commitLines(core, prepared, previous); };
    actions.adoptSlot = [this](int i) { makeLineDefault(i); };
    // The list is filled before begin, since the actions given to it look their lines up there.
    // The returned token goes back with every result and ties it to this attempt.
    m_attemptLines = prepared;
    m_lineToken = m_multiSignIn.begin(int(prepared.size()), actions);
    // Listening is on before the first addAccount: the states arrive over a direct connection and
    // could come while that call is still running.
    for (AttemptLine &line : m_attemptLines)
        line.listening = true;

    for (int i = 0; i < m_attemptLines.size(); ++i) {
        // The SDK answers -1 when it does not take an account. One such refusal ends the attempt
        // for all lines, even those already added.
        if (core->addAccount(m_attemptLines.at(i).account) == -1) {
            *error = retryingText();
            m_multiSignIn.cancel();
            // Takes back account and credentials of each listed line, not only of those before the
            // refused one, because the credentials of all lines were added earlier.
            for (const AttemptLine &line : std::as_const(m_attemptLines)) {
                core->removeAccount(line.account);
                core->removeAuthInfo(line.authInfo);
            }
            clearAttemptLines();
            return false;
        }
    }
    return true;
}

// Builds an account with its credentials without adding either to the core. On failure both
// pointers are empty and the error is the general retry text; the more exact cause is at most in
// the log.
AccountManager::AccountAndAuth AccountManager::prepareEdgeAccount(const QString &user, const QString &secret,
                                                                  const Edge &edge, QString *error) {
    auto fail = [&]() -> AccountAndAuth {
        *error = retryingText();
        return {};
    };
    auto factory = tavrel::Factory::get();
    const auto settings = SettingsModel::getInstance();
    const QString domain = settings ? settings->getDefaultDomain() : QString();
    const auto account = createAccount(u"use-app-sip-account.rc"_s);
    const auto core = sdkCore();
    if (!account || !core || !account->getParams())
        return fail();
    auto params = account->getParams()->clone();
    // The preset's identity is cloned because it is changed below. Without one, an address is made
    // from the user and the default domain; user and domain are set afterwards in both cases.
    const auto template_ = params->getIdentityAddress();
    auto identity = template_ ? template_->clone() : factory->createAddress(toCore(u"sip:"_s + user + u"@"_s + domain));
    if (!identity)
        return fail();
    identity->setUsername(toCore(user));
    identity->setDomain(toCore(domain));

    const QString uri = EdgeUri::build(edge);
    // The edge's URI serves as registrar and as outbound proxy alike, and the default domain is
    // also the chosen one, so an edge sign-in always stays in the default domain.
    const auto addresses = securitypolicy::loginAddresses(toCore(uri), toCore(uri), toCore(domain), toCore(domain));
    if (!addresses)
        return fail();
    if (!applyLoginAddresses(params, identity, *addresses, log()))
        return fail();
    params->enableRegister(true);
    // A policy already in the parameters is reused and otherwise a new one is made; either way it
    // is switched off and set again, and the check at the end demands that NAT traversal is off.
    auto policy = params->getNatPolicy();
    if (!policy)
        policy = core->createNatPolicy();
    securitypolicy::disableNatTraversal(policy);
    params->setNatPolicy(policy);

    // An empty part leaves the preset's prefix or country as it is.
    const auto [code, country] = dialPrefix(user, edge.code);
    if (!code.isEmpty())
        params->setInternationalPrefix(toCore(code));
    if (!country.isEmpty())
        params->setInternationalPrefixIsoCountryCode(toCore(country));
    // Until this call the changes exist only in the clone.
    if (account->setParams(params) != 0)
        return fail();

    // The empty second argument means that no separate authentication id is given; the direct
    // login passes one in this place. The credentials are bound to the identity's domain.
    const auto authInfo =
        factory->createAuthInfo(toCore(user), std::string(), toCore(secret), std::string(), std::string(),
                                identity->getDomain());

    // The account is asked what it kept, since setParams can succeed and still hold other values
    // than those requested. User and domain are compared without regard to case, so `Anna` kept as
    // `anna` passes, while a different server, registration switched off or active NAT traversal
    // refuses the line.
    const auto committed = account->getParams();
    const auto committedIdentity = committed ? committed->getIdentityAddress() : nullptr;
    const AccountEdgeState state = SdkAccountPort<TavrelAccountApi>::stateOf(account);
    const bool matches = committedIdentity &&
                         toApp(committedIdentity->getUsername()).compare(user, Qt::CaseInsensitive) == 0 &&
                         toApp(committedIdentity->getDomain()).compare(domain, Qt::CaseInsensitive) == 0 &&
                         committedMatches(state, edge) && committed->registerEnabled() &&
                         securitypolicy::accountNatIsOff(committed);
    if (!matches) {
        qWarning().noquote() << log().arg(u"Committed account parameters do not match the selected edge."_s);
        return fail();
    }
    return {account, authInfo};
}

// Finds the calling code and ISO country for a user name that may be a phone number. The
// formatter's answer is used as it stands, unless it reports the country as unlisted and gives no
// code; then the SDK's dial plans are searched.
std::pair<QString, QString> AccountManager::dialPrefix(const QString &user, const QString &edgeCode) {
    const auto country = RemotePartyFormatter::signInCountry(user, edgeCode);
    QString code = country.callingCode;
    QString iso = country.isoCountry;
    if (country.unlisted && code.isEmpty()) {
        const QString trimmed = user.trimmed();
        QString digits;
        // Only a plus sign followed by nothing but digits is searched. `+49 30` has a blank
        // inside, so its digits are cleared and no plan is looked at.
        if (trimmed.startsWith(u'+') && trimmed.size() > 1) {
            digits = trimmed.mid(1);
            if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
                digits.clear();
        }
        QString bestCode, bestIso;
        if (!digits.isEmpty()) {
            for (const auto &plan : tavrel::Factory::get()->getDialPlans()) {
                const QString planCode = toApp(plan->getCountryCallingCode()).trimmed();
                if (planCode.isEmpty() || !digits.startsWith(planCode))
                    continue;
                // The longest matching code wins. For +12425550100 both 1 and 1242 are prefixes;
                // 1242 has four digits against one and replaces it. Between plans with the same
                // code, such as 1, the first in the SDK's list stays, because the comparison is
                // strict.
                if (planCode.size() > bestCode.size()) {
                    bestCode = planCode;
                    bestIso = toApp(plan->getIsoCountryCode()).trimmed().toUpper();
                }
            }
        }
        // Without a match both values become empty, even if the formatter had named a country, and
        // prepareEdgeAccount then sets neither.
        code = bestCode;
        iso = bestIso;
    }
    return {code, iso};
}

// Loads a preset into the core's own configuration and makes an account from the resulting
// defaults. The account is not yet in the core: the caller changes its parameters and adds it.
// Null when there is no core, the resource does not open or the preset is refused.
std::shared_ptr<tavrel::Account> AccountManager::createAccount(const QString &presetName) {
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    const QString path = u"://data/assistant/"_s + presetName;
    qInfo().noquote() << log().arg(u"Set config on assistant: `%1`."_s.arg(path));
    // Read from the resource itself, never through a copy on disk: the profile's storage refuses
    // to read a plain file whose name looks like a database's, as a random temporary name may.
    QFile resource(path);
    const auto core = sdkCore();
    if (!core || !resource.open(QIODevice::ReadOnly))
        return nullptr;
    // An empty string means success; anything else is the loader's error text. The preset must be
    // loaded before createAccountParams, or the new parameters would not reflect it.
    const std::string failure = core->getConfig()->loadFromXmlString(resource.readAll().toStdString());
    if (!failure.empty()) {
        qWarning().noquote() << log().arg(u"Preset not loaded: %1"_s.arg(toApp(failure)));
        return nullptr;
    }
    const auto params = core->createAccountParams();
    return params ? core->createAccount(params) : nullptr;
}

// Only Failed and Ok count as a line's result; the states in between are passed over. Index and
// account are checked together, so a state for an account that no longer stands at this index is
// ignored.
void AccountManager::onLineRegistrationState(quint64 token, int line, const std::shared_ptr<tavrel::Account> &account,
                                             tavrel::RegistrationState state, const std::string &message) {
    if (line < 0 || line >= m_attemptLines.size() || m_attemptLines.at(line).account != account)
        return;
    AttemptLine &attempt = m_attemptLines[line];
    if (state == tavrel::RegistrationState::Failed) {
        // The text is completed with the pin suffix before it is classified, and the same text
        // goes to the line's signal classification and to m_multiSignIn.
        QString text = toApp(message);
        if (EdgeTlsPinning::lastRejection().rejected)
            text += PinRejectedSuffix;
        const bool refused = credentialsRefused(account->getError());
        // Marked first, so that onMultiSignInFinished does not report this line a second time.
        attempt.reported = true;
        // A copy, because a receiver of the signal may cause the list to be cleared, and the
        // reference to the row would then be dangling. After the signal only local values are
        // used.
        const QString username = attempt.username;
        emit lineRegistrationResult(username, false, classifySignInFailure(refused, text));
        m_multiSignIn.slotFailed(token, line, refused, text);
    } else if (state == tavrel::RegistrationState::Ok) {
        // Set before slotOk, as that call may lead to commitLines, which stores secrets only for
        // rows marked as registered.
        attempt.registered = true;
        attempt.reported = true;
        emit lineRegistrationResult(attempt.username, true, SignInFailure::Other);
        m_multiSignIn.slotOk(token, line);
    }
}

// Rolls one line back. The row itself stays, so the other lines keep their indices, and a second
// call for the same line finds listening off and does nothing.
void AccountManager::dropLine(int line) {
    if (line < 0 || line >= m_attemptLines.size() || !m_attemptLines.at(line).listening)
        return;
    AttemptLine &attempt = m_attemptLines[line];
    // Switched off before the removal: the SDK may report a state change from within
    // removeAccount, and it would come straight back to this object.
    attempt.listening = false;
    if (const auto core = sdkCore()) {
        core->removeAccount(attempt.account);
        core->removeAuthInfo(attempt.authInfo);
    }
}

// Stores the secrets of the registered lines and only then lets the older accounts go. If one
// secret cannot be stored, the older accounts remain and the user is remembered in
// m_unstoredSecretUsers.
void AccountManager::commitLines(const std::shared_ptr<tavrel::Core> &core, const QList<AttemptLine> &lines,
                                 const std::list<std::shared_ptr<tavrel::Account>> &previous) {
    // The registered flags live in the running attempt; the copy names the attempt's accounts.
    QList<CommitLine> commit;
    // Failed and unanswered lines are left out. The key is made from the trimmed user and the
    // domain the account really holds.
    for (const AttemptLine &line : std::as_const(m_attemptLines)) {
        if (!line.registered || line.secret.isEmpty())
            continue;
        const QString user = line.username.trimmed();
        commit.append({lineSecretKeyId(user, line.domain), passwordRecord(line.secret), user});
    }
    NativeSecureKeyStore store;
    // The callback uses the local store by reference, so it must run before commitLineSecrets
    // returns and may not be kept for later.
    const LineSecretCommit result = commitLineSecrets(commit, store, [core, lines, previous, &store] {
        // Runs only when every secret was stored: the older accounts may go, and with them
        // the secrets no remaining account uses.
        if (!core)
            return;
        QList<LineIdentity> removed;
        for (const auto &account : previous) {
            // An older account that is also one of this attempt's accounts is kept.
            const bool ours = std::any_of(lines.begin(), lines.end(),
                                          [&](const AttemptLine &line) { return line.account == account; });
            if (ours || !account)
                continue;
            // The identity is read before the account is removed. An account without one is
            // removed as well, but there is no key to look up for it.
            const auto params = account->getParams();
            const auto identity = params ? params->getIdentityAddress() : nullptr;
            if (identity)
                removed.append({toApp(identity->getUsername()), toApp(identity->getDomain())});
            core->removeAccount(account);
        }
        // Read from the core after the removals, so it holds the new lines too. When the same user
        // and domain signs in again, the identity stands in both lists and the secret just written
        // is not forgotten.
        QList<LineIdentity> remaining;
        for (const auto &account : core->getAccountList()) {
            const auto params = account ? account->getParams() : nullptr;
            const auto identity = params ? params->getIdentityAddress() : nullptr;
            if (identity)
                remaining.append({toApp(identity->getUsername()), toApp(identity->getDomain())});
        }
        forgetOrphanedLineSecrets(removed, remaining, store);
    });
    // Both lists outlive this call: onMultiSignInFinished reports the unstored users and then
    // empties them.
    m_writtenSecretKeys = result.writtenKeys;
    m_unstoredSecretUsers = result.unstoredUsers;
    for (const QString &keyId : std::as_const(m_writtenSecretKeys))
        notifyLineSecretRotated(keyId);
    for (CommitLine &line : commit)
        line.record.fill('\0');
    // The lines on disk now, not only when the core stops: after a crash or a power cut the
    // profile opens signed in, as it was left.
    // (A configuration without a file, as in some tests, has nothing to write.)
    if (core && core->getConfig())
        core->getConfig()->sync();
}

// The adopt step: m_multiSignIn decides which line becomes the core's default account. An index
// outside the list changes nothing.
void AccountManager::makeLineDefault(int line) {
    if (line < 0 || line >= m_attemptLines.size())
        return;
    if (const auto core = sdkCore())
        core->setDefaultAccount(m_attemptLines.at(line).account);
}

// Closes the attempt: results still owed to single lines go out first, then one outcome for the
// whole sign-in. One registered line is enough for success.
void AccountManager::onMultiSignInFinished(bool anyOk, const QList<LineFailure> &failures) {
    for (const LineFailure &failure : failures) {
        // Lines that already had their Ok or Failed are skipped; what remains are lines that ended
        // without a registration result of their own.
        if (failure.line < 0 || failure.line >= m_attemptLines.size() || m_attemptLines.at(failure.line).reported)
            continue;
        m_attemptLines[failure.line].reported = true;
        emit lineRegistrationResult(m_attemptLines.at(failure.line).username, false, failure.failure);
    }
    if (!anyOk) {
        // With all lines failed, one cause must stand for them: starting from Other, worseFailure
        // picks the graver of the two each time.
        SignInFailure worst = SignInFailure::Other;
        for (const LineFailure &failure : failures)
            worst = worseFailure(worst, failure.failure);
        // Cleared before the outcome is sent, so a receiver that starts a new login at once does
        // not have its new lines wiped afterwards.
        clearAttemptLines();
        reportOutcome(false, worst);
        return;
    }
    // These lines did register and have already been reported as successful; the second result
    // tells that their secret was not kept. The sign-in as a whole still counts as a success.
    const QStringList unstored = m_unstoredSecretUsers;
    for (const QString &name : unstored)
        emit lineRegistrationResult(name, false, SignInFailure::SecretNotStored);
    if (!unstored.isEmpty())
        qWarning().noquote() << log().arg(u"line secret could not be stored in the OS keychain; previous accounts kept"_s);
    clearAttemptLines();
    m_writtenSecretKeys.clear();
    m_unstoredSecretUsers.clear();
    reportOutcome(true, SignInFailure::Other);
}

// The common end of the multi-line sign-in and of a direct login that replaces accounts.
void AccountManager::reportOutcome(bool ok, SignInFailure failure) {
    if (ok) {
        // The success notice is empty: nothing is announced.
        emit registrationStateChanged(tavrel::RegistrationState::Ok, tavrel::Reason::None, signInSuccessNotice());
        return;
    }
    // The sign-in had set the expected edge for itself; after a failure the pin state is prepared
    // again from the core.
    EdgeService::prepareTlsPinState(sdkCore());
    // The text depends on the failure and on whether this machine is online. The same words are
    // announced and sent with the signal.
    const QString text = presentedSignInText(presentSignIn(failure, signInLocalOnline()));
    announce(text);
    // Receivers see one of two reasons, whatever the SDK reported: Forbidden for refused
    // credentials and IOError for all else.
    emit registrationStateChanged(tavrel::RegistrationState::Failed,
                                  failure == SignInFailure::Credentials ? tavrel::Reason::Forbidden : tavrel::Reason::IOError,
                                  text);
}

// Signs in one account with explicit addresses. With replaceAccounts the older accounts go only
// after this one has registered; without it the core must have no account yet. The transport
// argument is ignored: the addresses come from loginAddresses.
bool AccountManager::login(const QString &username, const QString &password, const QString &displayName,
                           const QString &domain, tavrel::TransportType, QString *error, const QString &registrarUri,
                           const QString &outboundProxyAddress, const QString &authenticationId, bool replaceAccounts) {
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    const auto core = sdkCore();
    if (!core) {
        *error = retryingText();
        return false;
    }
    if (!replaceAccounts && !core->getAccountList().empty()) {
        *error = retryingText();
        return false;
    }
    const auto settings = SettingsModel::getInstance();
    const QString defaultDomain = settings ? settings->getDefaultDomain() : QString();
    // An empty domain means the default one. The comparison ignores case, so the default domain in
    // capitals still gets the application's own preset.
    const QString chosenDomain = domain.isEmpty() ? defaultDomain : domain;
    const QString preset = chosenDomain.compare(defaultDomain, Qt::CaseInsensitive) == 0 ? u"use-app-sip-account.rc"_s
                                                                                          : u"use-other-sip-account.rc"_s;
    const auto account = createAccount(preset);
    if (!account || !account->getParams()) {
        *error = retryingText();
        return false;
    }
    auto params = account->getParams()->clone();
    const QString user = Utils::getUsername(username);
    auto factory = tavrel::Factory::get();
    const auto identityTemplate = params->getIdentityAddress();
    // The other preset carries no identity: one is made from the user and the domain.
    auto identity = identityTemplate ? identityTemplate->clone()
                                     : factory->createAddress(toCore(u"sip:"_s + (user.isEmpty() ? u"x"_s : user) +
                                                                     u"@"_s + chosenDomain));
    if (!identity) {
        *error = retryingText();
        return false;
    }
    // Replaces whatever user the address had, also the `x` that only served to give the address a
    // user part when the name was empty.
    identity->setUsername(toCore(user));
    if (m_directAccount)
        return false; // a direct login already runs on this manager
    // The accounts that the commit action may remove; taken before the new one is added.
    const auto previous = core->getAccountList();
    // An empty display name keeps the one in the identity.
    if (!displayName.isEmpty())
        identity->setDisplayName(toCore(displayName));
    identity->setDomain(toCore(chosenDomain));
    const auto addresses = securitypolicy::loginAddresses(toCore(registrarUri), toCore(outboundProxyAddress),
                                                          toCore(defaultDomain), toCore(chosenDomain));
    if (!addresses) {
        *error = retryingText();
        return false;
    }
    if (!applyLoginAddresses(params, identity, *addresses, log())) {
        *error = retryingText();
        return false;
    }
    params->enableRegister(true);
    auto policy = params->getNatPolicy();
    if (!policy)
        policy = core->createNatPolicy();
    securitypolicy::disableNatTraversal(policy);
    params->setNatPolicy(policy);
    // This parameter and the reg-id below are those of SIP Outbound. They, the 300 second expiry,
    // and AVPF and RTP bundle switched off are set on this road only; prepareEdgeAccount leaves
    // the preset's values.
    params->setContactUriParameters("ob");
    params->setContactParameters("reg-id=1");
    params->setExpires(300);
    params->setAvpfMode(tavrel::AVPFMode::Disabled);
    params->enableRtpBundle(false);
    if (account->setParams(params) != 0) {
        *error = retryingText();
        return false;
    }
    // The password exactly as typed, as on every other road.
    const auto authInfo = factory->createAuthInfo(toCore(user), toCore(authenticationId), toCore(password), std::string(),
                                                  std::string(), identity->getDomain());
    // Checked only when existing accounts are to be replaced. The registrar's URI is turned into
    // an edge so that the same comparison as for an edge sign-in can be used, with TLS standing
    // for enabled.
    if (replaceAccounts) {
        Edge registrar;
        if (const auto endpoint = EdgeUri::parse(registrarUri)) {
            registrar.host = endpoint->host;
            registrar.port = endpoint->port;
            registrar.enabled = endpoint->tls;
        } else {
            // A URI that cannot be parsed is compared as a disabled edge with no host and port 0.
            registrar.host.clear();
            registrar.port = 0;
            registrar.enabled = false;
        }
        const auto committed = account->getParams();
        const auto committedIdentity = committed ? committed->getIdentityAddress() : nullptr;
        const AccountEdgeState state = SdkAccountPort<TavrelAccountApi>::stateOf(account);
        // Unlike in prepareEdgeAccount the user name must match exactly, case included; the domain
        // may still differ in case.
        const bool matches = committedIdentity && toApp(committedIdentity->getUsername()) == user &&
                             toApp(committedIdentity->getDomain()).compare(chosenDomain, Qt::CaseInsensitive) == 0 &&
                             committedMatches(state, registrar) && committed->registerEnabled() &&
                             securitypolicy::accountNatIsOff(committed);
        if (!matches) {
            qWarning().noquote() << log().arg(u"Committed account parameters do not match the selected edge."_s);
            *error = retryingText();
            return false;
        }
    }
    // As with the edge lines, the credentials are in the core before the account that needs them.
    core->addAuthInfo(authInfo);
    // Set before addAccount, because the constructor's connection recognises this login's states
    // by comparing with m_directAccount.
    m_directAccount = account;
    m_directAuthInfo = authInfo;
    m_directReplace = replaceAccounts;
    // Stays 0 for a login into an empty core, which does not use m_lifecycle.
    m_directToken = 0;
    if (replaceAccounts) {
        SignInActions actions;
        // The account may have been released already, hence the test; the credentials are captured
        // and can be removed in either case. The release comes last because it resets the pointer
        // used above.
        actions.rollback = [this, core, authInfo] {
            if (m_directAccount)
                core->removeAccount(m_directAccount);
            core->removeAuthInfo(authInfo);
            releaseDirectAccount();
        };
        // Removes the accounts that were there before the login, and nothing added since. Unlike
        // commitLines it does not touch stored secrets.
        actions.commit = [core, account, previous] {
            for (const auto &other : previous)
                if (other != account)
                    core->removeAccount(other);
        };
        // Once released, the account's later states, such as a refresh of its registration, no
        // longer reach this login.
        actions.adopt = [this, core, account] {
            core->setDefaultAccount(account);
            releaseDirectAccount();
        };
        m_directToken = m_lifecycle.begin(actions);
    }
    if (core->addAccount(account) == -1) {
        *error = retryingText();
        core->removeAuthInfo(authInfo);
        // Released before cancel, so a rollback run from there finds no account to remove; the
        // core never took it.
        releaseDirectAccount();
        if (replaceAccounts)
            m_lifecycle.cancel();
        return false;
    }
    return true;
}

// With replaceAccounts the final states go to m_lifecycle, which reports through reportOutcome,
// and only the states in between are sent on here. Without it this method handles the result
// itself and sends on every state.
void AccountManager::onDirectRegistrationState(bool replaceAccounts, quint64 token,
                                               const std::shared_ptr<tavrel::Account> &account,
                                               tavrel::RegistrationState state, const std::string &message) {
    QString text = toApp(message);
    if (replaceAccounts) {
        if (state == tavrel::RegistrationState::Failed) {
            if (EdgeTlsPinning::lastRejection().rejected)
                text += PinRejectedSuffix;
            // The lifecycle gets the SDK's own text with the pin suffix; the text for the user is
            // made later in reportOutcome.
            m_lifecycle.registrationFailed(token, credentialsRefused(account->getError()), text);
        } else if (state == tavrel::RegistrationState::Ok) {
            m_lifecycle.registrationOk(token);
        } else {
            emit registrationStateChanged(state, account->getError(), text);
        }
        return;
    }
    if (state == tavrel::RegistrationState::Failed) {
        // The SDK's message is replaced by the text for the user, so the announcement and the
        // signal below say the same.
        text = credentialsRefused(account->getError())
                   ? wrongCredentialsText()
                   : presentedSignInText(presentSignIn(SignInFailure::Other, signInLocalOnline()));
        announce(text);
        // The login started from an empty core, so a failed account is taken out again with its
        // credentials; otherwise the next try would be refused because an account exists.
        if (const auto core = sdkCore()) {
            core->removeAccount(account);
            if (m_directAuthInfo)
                core->removeAuthInfo(m_directAuthInfo);
        }
        releaseDirectAccount();
    } else if (state == tavrel::RegistrationState::Ok) {
        if (const auto core = sdkCore())
            core->setDefaultAccount(account);
        // The login is over; the state is still sent below, using the argument and not the member
        // just released.
        releaseDirectAccount();
    }
    emit registrationStateChanged(state, account->getError(), text);
}

// Ends the direct login: the constructor's connection no longer matches its account, and a new
// direct login can start. The core keeps the account unless the caller removed it.
void AccountManager::releaseDirectAccount() {
    m_directAccount.reset();
    m_directAuthInfo.reset();
}

// Lets go of the attempt's accounts without removing them from the core, so registered lines go on
// working. Removal is the task of dropLine and of the failure path in signInBody.
void AccountManager::clearAttemptLines() {
    for (AttemptLine &line : m_attemptLines) {
        line.listening = false;
        line.account.reset();
        line.authInfo.reset();
        line.username.fill(u'\0');
        line.secret.fill(u'\0');
    }
    m_attemptLines.clear();
}

// --- Account creation and linking

namespace {
using ServicesRequest = std::shared_ptr<const tavrel::AccountManagerServicesRequest>;
using RequestType = TavrelEnums::AccountManagerServicesRequestType;
// The SDK's request type is used as a plain number and cast to TavrelEnums' enumeration later, so
// both must number their values alike. -1 stands for a missing request.
int typeOf(const ServicesRequest &request) {
    return request ? int(request->getType()) : -1;
}
} // namespace

// Made on first use and then kept, so creation and linking share one model and both receive its
// answers. Without a core nothing is kept, and a later call tries again.
AccountManagerServicesModel *AccountManager::servicesModel() {
    if (!m_servicesModel) {
        const auto core = sdkCore();
        if (!core)
            return nullptr;
        m_servicesModel = Utils::makeQObject_ptr<AccountManagerServicesModel>(core->createAccountManagerServices());
    }
    return m_servicesModel.get();
}

// Values out of range are raised to the lowest usable ones: an interval of -5 becomes 0 and a
// maximum of 0 becomes 1, so at least one conversion is made. Setting the interval of a running
// timer starts its wait anew.
void AccountManager::setTokenConversionRetry(int intervalMs, int maxAttempts) {
    m_conversionIntervalMs = std::max(0, intervalMs);
    m_maxConversionAttempts = std::max(1, maxAttempts);
    m_creationTimer.setInterval(m_conversionIntervalMs);
}

bool AccountManager::isAccountManagerPage(const QUrl &url) const {
    const auto core = sdkCore();
    const QUrl server(core ? toApp(core->getConfig()->getString("account_creator", "url", "")) : QString());
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           server.scheme() == u"https"_s && url.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
           url.port(443) == server.port(443);
}

// Starts the creation chain; the outcome arrives by signal. The credentials travel in the
// connected lambda, since the later steps need them and no member holds them.
void AccountManager::registerNewAccount(const QString &username, const QString &password, RegisterType registerType,
                                        const QString &registerAddress, const QString &token) {
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    AccountManagerServicesModel *services = servicesModel();
    if (!services) {
        qWarning().noquote() << log().arg(u"account creation without an SDK core"_s);
        emit registerNewAccountFailed(retryingText());
        return;
    }
    // The old connections carry the user and password of an earlier request. Left in place, they
    // would answer the new request a second time with the old values.
    for (const auto &connection : std::as_const(m_creationConnections))
        disconnect(connection);
    m_creationConnections = {
        connect(services, &AccountManagerServicesModel::requestSuccessfull, this,
                [this, username, password, registerType, registerAddress](const ServicesRequest &request,
                                                                          const std::string &data) {
                    onCreationSuccess(username, password, registerType, registerAddress, typeOf(request), data);
                }),
        connect(services, &AccountManagerServicesModel::requestError, this,
                [this](const ServicesRequest &request, int status, const std::string &message,
                       const std::shared_ptr<const tavrel::Dictionary> &errors) {
                    onCreationError(typeOf(request), status, message, errors);
                })};
    // Ends a conversion still waiting from an earlier request and gives the new one its full
    // number of tries.
    m_creationTimer.stop();
    m_conversionAttempts = 0;
    // Without a creation token the chain starts by asking for a request token; with one it goes
    // straight to creating the account.
    if (token.isEmpty()) {
        services->requestToken();
        return;
    }
    emit tokenConversionSucceed(token);
    services->createAccountUsingToken(toCore(username), toCore(password), toCore(token), "SHA-256");
}

// The timer's slot. It does nothing once the request token has been cleared. The try is counted
// before it is sent, so onCreationError already finds it in the count.
void AccountManager::convertRequestToken() {
    if (!m_servicesModel || m_requestToken.isEmpty())
        return;
    ++m_conversionAttempts;
    m_servicesModel->convertCreationRequestTokenIntoCreationToken(toCore(m_requestToken));
}

// Each success sends the next request: request token, conversion, account creation, then the
// linking code by email or SMS. Types outside this chain, such as those of
// linkNewAccountUsingCode, end in the default branch.
void AccountManager::onCreationSuccess(const QString &username, const QString &password, RegisterType registerType,
                                       const QString &registerAddress, int type, const std::string &data) {
    switch (RequestType(type)) {
    case RequestType::AccountCreationRequestToken: {
        // The URL carries the request token: neither is logged.
        qInfo().noquote() << u"[AccountManager] request token succeed"_s;
        const QUrl url(toApp(data), QUrl::StrictMode);
        // The address comes from the server's answer, so it is checked before it is opened in the
        // browser; a refused page ends the creation.
        if (!isAccountManagerPage(url)) {
            qWarning().noquote() << log().arg(u"account manager page refused: not https on the account manager's host"_s);
            emit registerNewAccountFailed(retryingText());
            return;
        }
        QDesktopServices::openUrl(url);
        m_requestToken = toApp(data).section(u'/', -1);
        m_conversionAttempts = 0;
        m_creationTimer.setInterval(m_conversionIntervalMs);
        // The first conversion is tried one interval after the page was opened.
        m_creationTimer.start();
        return;
    }
    case RequestType::AccountCreationTokenFromAccountCreationRequestToken:
        qInfo().noquote() << u"[AccountManager] request token conversion succeed"_s;
        // Stopping the timer and clearing the token both keep convertRequestToken from asking
        // again for a token already converted.
        m_creationTimer.stop();
        m_requestToken.clear();
        emit tokenConversionSucceed(toApp(data));
        if (m_servicesModel)
            m_servicesModel->createAccountUsingToken(toCore(username), toCore(password), data, "SHA-256");
        return;
    case RequestType::CreateAccountUsingToken: {
        // Kept in a member because the later answer to the linking request does not supply it;
        // newAccountCreationSucceed needs it then.
        m_createdSipAddress = toApp(data);
        const auto address = ToolModel::interpretUrl(m_createdSipAddress);
        const auto core = sdkCore();
        if (!address || !core || !m_servicesModel) {
            qWarning().noquote() << log().arg(u"created account address not usable"_s);
            emit registerNewAccountFailed(retryingText());
            return;
        }
        // The new account's credentials are in the core before the linking request is sent.
        core->addAuthInfo(tavrel::Factory::get()->createAuthInfo(toCore(username), std::string(), toCore(password),
                                                                 std::string(), std::string(), address->getDomain()));
        if (registerType == Email) {
            qInfo().noquote() << u"[AccountManager] creation succeed, email verification"_s << PrivacyPolicy::redactLog(registerAddress);
            m_servicesModel->linkEmailByEmail(address, toCore(registerAddress));
        } else {
            qInfo().noquote() << u"[AccountManager] creation succeed, sms verification"_s << PrivacyPolicy::redactLog(registerAddress);
            m_servicesModel->linkPhoneNumberBySms(address, toCore(registerAddress));
        }
        return;
    }
    case RequestType::SendEmailLinkingCodeByEmail:
    case RequestType::SendPhoneNumberLinkingCodeBySms:
        qInfo().noquote() << (RequestType(type) == RequestType::SendEmailLinkingCodeByEmail
                                  ? u"[AccountManager] send email succeed, link account using code"_s
                                  : u"[AccountManager] send phone number succeed, link account using code"_s);
        // The account exists already, but creation is reported only now, when the code has been
        // sent and the user can enter it.
        emit newAccountCreationSucceed(m_createdSipAddress, registerType, registerAddress);
        m_createdSipAddress.clear();
        return;
    default:
        return;
    }
}

// Turns a failed step of the chain into signals. Only the token conversion is tried again; every
// other error ends the chain.
void AccountManager::onCreationError(int type, int status, const std::string &message,
                                     const std::shared_ptr<const tavrel::Dictionary> &parameterErrors) {
    const QString text = toApp(message);
    const bool fieldErrors = parameterErrors && !parameterErrors->getKeys().empty();
    // Either one general failure or one errorInField per named field, never both. The fields all
    // get the same message.
    auto reportFields = [&] {
        if (!fieldErrors) {
            emit registerNewAccountFailed(text);
            return;
        }
        for (const auto &key : parameterErrors->getKeys())
            emit errorInField(toApp(key), text);
    };
    switch (RequestType(type)) {
    case RequestType::AccountCreationRequestToken:
        qInfo().noquote() << u"[AccountManager] error creating request token :"_s << text;
        emit registerNewAccountFailed(text);
        return;
    case RequestType::AccountCreationTokenFromAccountCreationRequestToken:
        qInfo().noquote() << u"[AccountManager] error converting token into creation token :"_s << text;
        // An error without field names is taken as a page not yet validated. With a maximum of 3,
        // the first and second failure find 1 and 2 tries and start the timer again; the third
        // finds 3 and gives up. Errors that name fields are not retried.
        if (!fieldErrors && m_conversionAttempts < m_maxConversionAttempts) {
            m_creationTimer.start();
            return;
        }
        if (!fieldErrors)
            qWarning().noquote() << log().arg(u"request token still not validated after %1 attempts"_s.arg(m_conversionAttempts));
        m_creationTimer.stop();
        m_requestToken.clear();
        emit registerNewAccountFailed(text);
        return;
    case RequestType::CreateAccountUsingToken:
        qInfo().noquote() << u"[AccountManager] error creating account :"_s << text;
        reportFields();
        return;
    case RequestType::SendEmailLinkingCodeByEmail:
        qInfo().noquote() << u"[AccountManager] error sending code to email"_s << text;
        reportFields();
        return;
    case RequestType::SendPhoneNumberLinkingCodeBySms:
        qInfo().noquote() << u"[AccountManager] error sending code to phone number"_s << text;
        // Tested before the field errors: this status has its own signal, even when the answer
        // also names fields.
        if (status == 422) {
            emit phoneNumberValidationNotAvailable();
            return;
        }
        reportFields();
        return;
    default:
        return;
    }
}

// Last step of a creation: sends the code the user received. The address is the one given by
// newAccountCreationSucceed and must be readable as a SIP address.
void AccountManager::linkNewAccountUsingCode(const QString &code, RegisterType registerType, const QString &sipAddress) {
    Thread::mustBeInTavrelThread(log().arg(Q_FUNC_INFO));
    const auto address = ToolModel::interpretUrl(sipAddress);
    AccountManagerServicesModel *services = servicesModel();
    if (!services || !address) {
        qWarning().noquote() << log().arg(u"linking refused: no SDK core or no address"_s);
        emit linkingNewAccountWithCodeFailed(retryingText());
        return;
    }
    // Only the latest call may answer, or one result would be signalled several times.
    for (const auto &connection : std::as_const(m_linkConnections))
        disconnect(connection);
    m_linkConnections = {
        connect(services, &AccountManagerServicesModel::requestSuccessfull, this,
                [this](const ServicesRequest &request, const std::string &data) {
                    const int type = typeOf(request);
                    // The services model is shared with account creation, so answers to other
                    // request types also arrive here and must be ignored; the error handler
                    // filters in the same way.
                    if (type == int(RequestType::LinkEmailUsingCode))
                        qInfo().noquote() << u"[AccountManager] link email to account succeed"_s << PrivacyPolicy::redactLog(toApp(data));
                    else if (type == int(RequestType::LinkPhoneNumberUsingCode))
                        qInfo().noquote() << u"[AccountManager] link phone number to account succeed"_s << PrivacyPolicy::redactLog(toApp(data));
                    else
                        return;
                    emit linkingNewAccountWithCodeSucceed();
                }),
        connect(services, &AccountManagerServicesModel::requestError, this,
                [this](const ServicesRequest &request, int, const std::string &message,
                       const std::shared_ptr<const tavrel::Dictionary> &) {
                    const int type = typeOf(request);
                    if (type == int(RequestType::LinkEmailUsingCode))
                        qInfo().noquote() << u"[AccountManager] error linking email to account"_s << toApp(message);
                    else if (type == int(RequestType::LinkPhoneNumberUsingCode))
                        qInfo().noquote() << u"[AccountManager] error linking phone number to account"_s << toApp(message);
                    else
                        return;
                    emit linkingNewAccountWithCodeFailed(toApp(message));
                })};
    // The type must be the one used at creation, since it chooses whether the code is checked
    // against the email or the phone number.
    if (registerType == Email)
        services->linkEmailToAccountUsingCode(address, toCore(code));
    else
        services->linkPhoneNumberToAccountUsingCode(address, toCore(code));
}
