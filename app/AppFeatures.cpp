// The application object's features: their factories and getters, the role detection, the console
// supervision and the sign-out; GUI thread.
#include "App.h"

#include "app/DemoRun.h"
#include "tool/paths/Paths.h"
#include "core/agent/AgentStatsCore.h"
#include "core/agent/HttpAgentStatsSource.h"
#include "core/voicemail/Cache.h"
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/QtVoicemailPlayer.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "app/AppContactNames.h"
#include "app/AppVoicemailAlert.h"
#include "app/AppConsoleAdapter.h"
#include "app/AppSpyCallHandle.h"
#include "core/supervisor/CallSupervisorDtmfPort.h"
#include "core/supervisor/ConsoleSupervisionProvider.h"
#include "core/supervisor/SupervisorCore.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "sdk/Factory.h"
#include "sdk/CallParams.h"
#include "model/auth/SecureStorage.h"
#include "core/agent/HttpLineDetailsSource.h"
#include "core/agent/LineDetailsCore.h"
#include "core/account/AccountList.h"
#include "tool/Utils.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "core/predial/HttpPreDialFetcher.h"
#include "core/predial/SessionWaitFetcher.h"
#include "tool/predial/PreDialCache.h"
#include "core/predial/PreDialCore.h"
#include "tool/predial/PreDialGate.h"
#include "core/tts/HttpTtsApi.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "tool/number/ConfiguredCountry.h"
#include "platform/AgentModeClient.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "app/SmokeSignIn.h"
#include "model/auth/LineSecrets.h"
#include "core/call/CallList.h"
#include "model/core/CoreModel.h"
#include "core/update/HttpUpdateFetcher.h"
#include "core/update/SystemClock.h"
#include "core/update/UpdateCore.h"
#include "core/update/UpdateInstallGuard.h"
#include "core/update/UpdateInstallers.h"
#include "core/update/UpdatePlatform.h"
#include "core/update/UpdateStateFile.h"

#include <QCryptographicHash>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {
// A smoke run's platform: nothing listens there, so nothing leaves the machine.
const QString SmokePlatformUrl = QLatin1String(SmokeSignIn::kLoopbackConsole);
const QString PortalTokenService = u"RururarEzov"_s;
const QString LineSecretService = u"RururarEzov.desktop.storage"_s;
const QString PortalTokenKey = u"portal-refresh-token"_s;
constexpr int AgentStatsRefreshMs = 30000;
// The update server's base URL: https, path "/phone".
const QString UpdateBaseUrl = QStringLiteral(RURU_UPDATE_BASE_URL);
constexpr int AgentStatsAfterCallMs = 2000;
// What the pre-dial cache keeps: each context for ten minutes, at most 200 numbers.
constexpr qint64 PreDialCacheTtlMs = 600000;
constexpr int PreDialCacheEntries = 200;

// A file of the program's own data, asked for at each use: in the data folder of the profile
// the core opened, once it has (the environment may have named another folder when the
// features were made), before that in the one the environment names now.
FileLocation profileFile(const QString &name) {
    return FileLocation::askedAtUse([name] {
        const auto owner = CoreModel::getInstance();
        const QString opened = owner ? owner->profileDataDir() : QString();
        return QDir(opened.isEmpty() ? Paths::getAppLocalDirPath() : opened).filePath(name);
    });
}

} // namespace

QString App::identityKey(const QString &userName, const QString &domain) {
    const QByteArray identity = (userName + u'@' + domain.toLower()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex());
}

void App::detectRole(const QString &userName, const QString &domain) {
    Thread::mustBeInMainThread(log().arg(u"void App::detectRole(QString, QString)"_s));
    m_lineKey = identityKey(userName, domain);
    const QString identity = userName + u'@' + domain.toLower();
    if (m_agentStats)
        m_agentStats->setIdentity(identity);
    if (m_voicemailInbox)
        m_voicemailInbox->setSession(m_lineKey);
    if (m_lineDetails)
        m_lineDetails->setIdentity(identity);
    if (m_voicemailDrop)
        m_voicemailDrop->setRole(m_lineKey, QString(), false);
    if (m_voicemailGreeting) {
        m_voicemailGreeting->setLineNumber(userName);
        m_voicemailGreeting->setAvailable(false);
    }
    if (m_roleClient) {
        qInfo().noquote() << u"[App] platform session: proving the line's role"_s;
        m_roleClient->detectRole(userName, lineSecretKeyId(userName, domain));
    }
    // Right after a new detection starts this usually reads "not available"; the role client's
    // later changes apply the role again (refreshVoicemailRole).
    refreshVoicemailRole();
}

void App::createPlatformClients(const QUrl &baseUrl) {
    Thread::mustBeInMainThread(log().arg(u"void App::createPlatformClients(QUrl)"_s));
    if (m_roleClient)
        return;
    // The line secrets the sign-in stored; the role proof reads the signed-in line's.
    auto store = std::make_shared<quillet::platform::KeychainSecretStore>(LineSecretService);
    m_roleClient = new quillet::platform::PhoneRoleClient(std::move(store), baseUrl, this);
    QJSEngine::setObjectOwnership(m_roleClient, QJSEngine::CppOwnership);
    // The last proven role shows until this run's first detection starts.
    m_roleClient->loadCachedRole();
    // Whether and when the platform session opened is what explains a platform feature that
    // waits or refuses after sign-in; the messages hold no secret.
    connect(m_roleClient, &quillet::platform::PhoneRoleClient::errorOccurred, this,
            [](const quillet::platform::PlatformError &error) {
                qInfo().noquote() << u"[App] platform session not opened: %1"_s.arg(error.message);
            });
    connect(m_roleClient, &quillet::platform::PhoneRoleClient::sessionChanged, this, [this] {
        if (m_roleClient && !m_roleClient->sessionToken().isEmpty())
            qInfo().noquote() << u"[App] platform session opened"_s;
    });
    m_agentModeClient = new quillet::platform::AgentModeClient(baseUrl, this);
    QJSEngine::setObjectOwnership(m_agentModeClient, QJSEngine::CppOwnership);
    // A session the agent-mode API refuses is renewed by a new proof, as the console's own
    // refusals are; otherwise the panel would stay signed out for the rest of the run.
    connect(m_agentModeClient, &quillet::platform::AgentModeClient::sessionRejected, m_roleClient,
            &quillet::platform::PhoneRoleClient::renewSession);
}

QUrl App::platformBaseUrl() const {
    const QUrl url(m_edgeNetworkingEnabled ? QStringLiteral(RURU_PLATFORM_BASE_URL) : SmokePlatformUrl);
    return DemoRun::platformBaseUrl(url);
}

QObject *App::getAgentModeClient() const {
    return m_agentModeClient;
}

QObject *App::getAgentStats() const {
    return m_agentStats;
}

std::function<QByteArray()> App::sessionTokenFunction() const {
    // The role client is a child of the application object: guarded, it answers empty once
    // either is gone.
    const QPointer<quillet::platform::PhoneRoleClient> client = m_roleClient;
    return [client]() -> QByteArray { return client ? client->sessionToken() : QByteArray(); };
}

LineCacheIo App::perLineCacheIo() {
    return LineCacheIo::encryptedWhen([] {
        const auto owner = CoreModel::getInstance();
        return owner && owner->storageReady();
    });
}

void App::createAgentStats(const QUrl &baseUrl) {
    if (m_agentStats)
        return;
    auto *source = new HttpAgentStatsSource(baseUrl, sessionTokenFunction(), this);
    AgentStatsCore::Options options;
    options.refreshIntervalMs = AgentStatsRefreshMs;
    options.afterCallDelayMs = AgentStatsAfterCallMs;
    options.cachePath = profileFile(u"agent-stats.json"_s);
    options.io = perLineCacheIo();
    m_agentStats = new AgentStatsCore(source, options, this);
    QJSEngine::setObjectOwnership(m_agentStats, QJSEngine::CppOwnership);
}

QObject *App::getVoicemailInbox() const {
    return m_voicemailInbox;
}

void App::createVoicemailInbox(const QUrl &baseUrl) {
    Thread::mustBeInMainThread(log().arg(u"void App::createVoicemailInbox(QUrl)"_s));
    if (m_voicemailInbox)
        return;
    auto api = std::make_unique<VoicemailInbox::HttpVoicemailApi>(baseUrl, sessionTokenFunction());
    VoicemailInbox::CacheIo io;
    // The profile's encrypted storage, once it has been prepared.
    io.ready = [] {
        const auto owner = CoreModel::getInstance();
        return owner && owner->storageReady();
    };
    io.read = [](const QString &path) { return SecureStorage::readEncrypted(path); };
    io.write = [](const QString &path, const QByteArray &bytes) { return SecureStorage::writeEncrypted(path, bytes); };
    auto cache = std::make_unique<VoicemailInbox::Cache>(profileFile(u"voicemail-inbox"_s), std::move(io));
    auto players = []() -> std::unique_ptr<VoicemailInbox::IVoicemailPlayer> {
        return std::make_unique<VoicemailInbox::QtVoicemailPlayer>();
    };
    m_voicemailInbox = new VoicemailInbox::VoicemailInboxCore(std::move(api), std::move(cache),
                                                              std::make_unique<AppVoicemailAlert>(),
                                                              std::make_unique<AppContactNames>(), players, this);
    QJSEngine::setObjectOwnership(m_voicemailInbox, QJSEngine::CppOwnership);
    connect(this, &QGuiApplication::applicationStateChanged, m_voicemailInbox, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_voicemailInbox)
            m_voicemailInbox->onFocus();
    });
}

void App::createAfterCallOutcome(const QUrl &baseUrl) {
    Thread::mustBeInMainThread(log().arg(u"void App::createAfterCallOutcome(QUrl)"_s));
    if (m_afterCallOutcome)
        return;
    m_outcomeSender = new HttpOutcomeSender(baseUrl, sessionTokenFunction(), this);
    // Agents' notes and callback times are about customers: the file lives in the encrypted
    // profile, and the queue reads it once that storage is ready, in the profile's folder.
    const FileLocation file = profileFile(u"outcomes/pending.json"_s);
    OutcomeQueue::Options options;
    options.storage.ready = [] {
        const auto owner = CoreModel::getInstance();
        return owner && owner->storageReady();
    };
    options.storage.read = [](const QString &path) { return SecureStorage::readEncrypted(path); };
    options.storage.write = [](const QString &path, const QByteArray &bytes) {
        return SecureStorage::writeEncrypted(path, bytes);
    };
    // An outcome is the agent's who saved it: it waits through another line's session.
    options.owner = [this] { return m_lineKey; };
    m_outcomeQueue = new OutcomeQueue(m_outcomeSender, file, options, this);
    connect(this, &App::coreStartedChanged, m_outcomeQueue, [queue = m_outcomeQueue] { queue->open(); });
    m_afterCallOutcome = new AfterCallOutcomeCore(m_outcomeSender, m_outcomeQueue, this);
    QJSEngine::setObjectOwnership(m_afterCallOutcome, QJSEngine::CppOwnership);
}

void App::createVoicemailGreeting(const QUrl &baseUrl) {
    Thread::mustBeInMainThread(log().arg(u"void App::createVoicemailGreeting(QUrl)"_s));
    if (m_ttsApi)
        return;
    m_ttsApi = new HttpTtsApi(baseUrl, sessionTokenFunction(), this);
}

void App::createLineDetails(const QUrl &baseUrl) {
    Thread::mustBeInMainThread(log().arg(u"void App::createLineDetails(QUrl)"_s));
    if (m_lineDetails)
        return;
    auto *source = new HttpLineDetailsSource(baseUrl, sessionTokenFunction(), this);
    LineDetailsCore::Options options;
    options.cachePath = profileFile(u"line-details.json"_s);
    options.io = perLineCacheIo();
    m_lineDetails = new LineDetailsCore(source, options, this);
    QJSEngine::setObjectOwnership(m_lineDetails, QJSEngine::CppOwnership);
    connect(m_lineDetails, &LineDetailsCore::lineChanged, this, &App::nameLineAccount);
}

void App::nameLineAccount() {
    Thread::mustBeInMainThread(log().arg(u"void App::nameLineAccount()"_s));
    if (!m_lineDetails || !m_lineDetails->hasData() || !m_accountList)
        return;
    // Text from the platform: refused when it would not pass as a typed name.
    const QString name = m_lineDetails->line().displayName.trimmed();
    if (name.isEmpty() || !Utils::displayNameProblem(name).isEmpty())
        return;
    for (const auto &account : m_accountList->getSharedList<AccountCore>()) {
        if (account && account->getStoredDisplayName().isEmpty() &&
            m_lineDetails->describes(account->getIdentityAddress()))
            emit account->lSetDisplayName(name);
    }
}

QString App::defaultCountry() {
    return ConfiguredCountry::get();
}

void App::createPreDial(const QUrl &baseUrl) {
    Thread::mustBeInMainThread(log().arg(u"void App::createPreDial(QUrl)"_s));
    if (m_preDial)
        return;
    m_preDialFetcher = new HttpPreDialFetcher(baseUrl, sessionTokenFunction(), this);
    // A number dialled while the session is still being opened after sign-in is checked once
    // it is open, not refused as a platform out of reach.
    const QPointer<quillet::platform::PhoneRoleClient> client = m_roleClient;
    m_preDialSessionWait = new SessionWaitFetcher(
        m_preDialFetcher, [client] { return client && client->opening(); },
        this);
    m_preDialFetcher->setParent(m_preDialSessionWait);
    if (m_roleClient) {
        connect(m_roleClient, &quillet::platform::PhoneRoleClient::detectingChanged, m_preDialSessionWait,
                &SessionWaitFetcher::sessionStateChanged);
        connect(m_roleClient, &quillet::platform::PhoneRoleClient::sessionChanged, m_preDialSessionWait,
                &SessionWaitFetcher::sessionStateChanged);
    }
    auto cache = std::make_shared<PreDialCache>(PreDialCache::Clock(), PreDialCacheTtlMs, PreDialCacheEntries);
    m_preDialGate = std::make_shared<PreDialGate>(std::move(cache), &App::defaultCountry);
    m_preDial = new PreDialCore(m_preDialGate, m_preDialSessionWait, this);
    QJSEngine::setObjectOwnership(m_preDial, QJSEngine::CppOwnership);
    // The click-to-call path gates with the same cache as the screens.
    PreDialGate::setShared(m_preDialGate);
    // A delivered outcome changes the number's history (last outcome, callback): the card
    // shows it afresh rather than the context cached before the call.
    if (m_outcomeQueue) {
        connect(m_outcomeQueue, &OutcomeQueue::delivered, m_preDial,
                [this](const QString &callId) { refreshPreDialAfterOutcome(callId); });
        connect(m_outcomeQueue, &OutcomeQueue::dropped, m_preDial,
                [this](const QString &callId) { m_outcomeAddresses.remove(callId); });
    }
    // What was fetched under one platform session is not shown under the next.
    if (m_roleClient)
        connect(m_roleClient, &quillet::platform::PhoneRoleClient::sessionChanged, m_preDial,
                &PreDialCore::renewSession);
}

void App::noteOutcomeAddress(const QString &callId) {
    const auto call = m_callList ? m_callList->findCallByCallId(callId) : nullptr;
    if (!call)
        return;
    // A bound, not a record: outcomes that are never saved leave their call here.
    constexpr int MaxKept = 64;
    if (m_outcomeAddresses.size() >= MaxKept)
        m_outcomeAddresses.clear();
    m_outcomeAddresses.insert(callId, call->getRemoteAddress());
}

void App::refreshPreDialAfterOutcome(const QString &callId) {
    const QString address = m_outcomeAddresses.take(callId);
    if (m_preDial && !address.isEmpty())
        m_preDial->refreshAddress(address);
}

void App::showPreDialForCurrentCall() {
    const auto call = m_callList ? m_callList->getCurrentCallCore() : nullptr;
    if (!m_preDial || !call || call->getDir() != TavrelEnums::CallDir::Outgoing || call->isConference())
        return;
    m_preDial->showAddress(call->getRemoteAddress());
}

void App::createVoicemailComposers() {
    Thread::mustBeInMainThread(log().arg(u"void App::createVoicemailComposers()"_s));
    if (m_voicemailDrop || !m_ttsApi)
        return;
    m_voicemailDrop = VoicemailDropCore::create(m_ttsApi);
    m_voicemailDrop->setCallList(m_callList);
    // The dropped call has ended (its window with it): the main window says how the drop went.
    connect(m_voicemailDrop.data(), &VoicemailDropCore::dropEnded, this, [](const QString &status, bool dropped) {
        if (dropped)
            Utils::showInformationPopup(tr("Voicemail dropped"), tr("The message played to its end and the call was ended."), true);
        else
            Utils::showInformationPopup(tr("Voicemail not dropped"), status, false);
    });
    m_voicemailGreeting = new VoicemailGreetingCore(m_voicemailDrop.data(), m_ttsApi, this);
    QJSEngine::setObjectOwnership(m_voicemailGreeting, QJSEngine::CppOwnership);
    if (!m_roleClient)
        return;
    using quillet::platform::PhoneRoleClient;
    connect(m_roleClient, &PhoneRoleClient::sessionChanged, this, &App::refreshVoicemailRole);
    connect(m_roleClient, &PhoneRoleClient::roleChanged, this, &App::refreshVoicemailRole);
    connect(m_roleClient, &PhoneRoleClient::detectingChanged, this, &App::refreshVoicemailRole);
}

QString App::voicemailRoleName(int role) {
    switch (role) {
    case int(quillet::platform::PhoneRole::TeamLead):
        return u"team_lead"_s;
    case int(quillet::platform::PhoneRole::Supervisor):
        return u"supervisor"_s;
    default:
        return u"agent"_s;
    }
}

void App::refreshVoicemailRole() {
    const bool available = m_roleClient && !m_roleClient->sessionToken().isEmpty() && !m_roleClient->detecting();
    // Without a bound line (signed out) the drop keeps no role of the user who left.
    const QString role = m_lineKey.isNull() ? QString() : voicemailRoleName(m_roleClient ? int(m_roleClient->phoneRole()) : 0);
    if (m_voicemailDrop) {
        m_voicemailDrop->setRole(m_lineKey, role, available);
        if (m_voicemailDrop->tts())
            m_voicemailDrop->tts()->setAvailable(available);
    }
    if (m_voicemailGreeting)
        m_voicemailGreeting->setAvailable(available);
}

QObject *App::getAfterCallOutcome() const {
    return m_afterCallOutcome;
}

QObject *App::getVoicemailGreeting() const {
    return m_voicemailGreeting;
}

QObject *App::getLineDetails() const {
    return m_lineDetails;
}

QObject *App::getPreDial() const {
    return m_preDial;
}

void App::wireUpdateCallModel() {
    const auto owner = CoreModel::getInstance();
    if (!owner)
        return;
    // The snapshot runs in the SDK thread: (on, call count) while the SDK core is On.
    const auto snapshot = [] {
        const auto model = CoreModel::getInstance();
        const auto core = model ? model->getCore() : nullptr;
        if (!core || core->getGlobalState() != tavrel::GlobalState::On)
            return std::pair<bool, int>(false, 0);
        return std::pair<bool, int>(true, core->getCallsNb());
    };
    UpdateInstallGuard::wireCallModel(
        owner.get(), &m_updateCallTracker, [](tavrel::GlobalState state) { return state == tavrel::GlobalState::On; },
        [](tavrel::Call::State state) {
            return state == tavrel::Call::State::Error || state == tavrel::Call::State::End ||
                   state == tavrel::Call::State::Released;
        },
        snapshot);
}

void App::createUpdateCore() {
    Thread::mustBeInMainThread(log().arg(u"void App::createUpdateCore()"_s));
    if (m_updateCore)
        return;
    UpdateCore::Options options;
    options.currentVersion = QCoreApplication::applicationVersion();
    options.buildChannel = u"beta"_s;
    options.platform = UpdatePlatform::detect(QCoreApplication::applicationFilePath());
    options.updateDir = QDir(Paths::getAppLocalDirPath()).filePath(u"updates"_s);
    options.baseUrl = UpdateBaseUrl;
    options.disabled = selfUpdateDisabled();
    options.firstCheckDelayMs = 15000;
    options.tickMs = 900000;
    options.checkIntervalSecs = 21600;
    options.countdownSeconds = 30;
    options.countdownStepMs = 1000;
    // The updater owns its four ports. On Linux the installer only announces new versions.
    std::unique_ptr<IUpdateInstaller> chosen = UpdateInstallers::forPlatform(
        options.platform, QCoreApplication::applicationFilePath(), options.updateDir, QCoreApplication::applicationPid());
    // The demo program follows its simulator's release service (nothing in every other program).
    DemoRun::adjustUpdater(options, chosen);
    auto *installer = chosen.release();
    auto *clock = new SystemClock();
    auto *store = new UpdateStateFile(options.updateDir);
    auto *fetcher = new HttpUpdateFetcher();
    const QString platform = options.platform;
    m_updateCore = new UpdateCore(std::move(options), fetcher, installer, store, clock, this);
    // Call placement in the SDK thread reads the flag without a lock.
    m_updateCallPolicy->newCallsBlocked.exchange(m_updateCore->newCallsBlocked());
    connect(m_updateCore, &UpdateCore::callPolicyChanged, this, [this] {
        m_updateCallPolicy->newCallsBlocked.exchange(m_updateCore->newCallsBlocked());
    }, Qt::DirectConnection);
    m_updateCallTracker.bind(m_updateCore);
    QJSEngine::setObjectOwnership(m_updateCore, QJSEngine::CppOwnership);
    connect(m_updateCore, &UpdateCore::quitRequested, this, &QCoreApplication::quit, Qt::QueuedConnection);
    qInfo().noquote() << log().arg(u"Self-updater: platform '%1', channel %2, manifest %3"_s.arg(
        platform, m_updateCore->channel(), m_updateCore->manifestUrl()));
}

void App::initConsoleSupervision() {
    Thread::mustBeInMainThread(log().arg(u"void App::initConsoleSupervision()"_s));
    if (!m_roleClient || m_supervisor)
        return;
    auto console = std::make_shared<AppConsoleAdapter>(QPointer<quillet::platform::PhoneRoleClient>(m_roleClient));
    auto *provider = new ConsoleSupervisionProvider(
        console,
        [this](const QString &target, std::function<void(SupervisorDtmfPort *)> done) {
            placeSupervisionCall(target, std::move(done));
        },
        this);
    using quillet::platform::PhoneRoleClient;
    // Slots of one signal run in connection order: the name table is complete before the
    // provider sees a list, and the supervised agent's name is set before the provider dials.
    connect(m_roleClient, &PhoneRoleClient::agentsReady, this, [this](const QList<quillet::platform::PhoneAgent> &agents) {
        m_agentNames.clear();
        for (const auto &agent : agents)
            m_agentNames.insert(agent.id, agent.displayName);
    });
    connect(m_roleClient, &PhoneRoleClient::supervisionTarget, this,
            [this](const QString &agentId, const QString &) { m_supervisedAgentName = m_agentNames.value(agentId); });
    connect(m_roleClient, &PhoneRoleClient::agentsReady, provider, &ConsoleSupervisionProvider::agentsArrived);
    connect(m_roleClient, &PhoneRoleClient::agentsFailed, provider, &ConsoleSupervisionProvider::agentsRefused);
    connect(m_roleClient, &PhoneRoleClient::supervisionTarget, provider, &ConsoleSupervisionProvider::spyTargetArrived);
    connect(m_roleClient, &PhoneRoleClient::supervisionFailed, provider, &ConsoleSupervisionProvider::supervisionRefused);
    connect(m_roleClient, &PhoneRoleClient::sessionChanged, this, [this] {
        if (m_supervisor)
            m_supervisor->notifyConfigurationChanged();
        const QByteArray token = m_roleClient->sessionToken();
        if (m_agentModeClient)
            m_agentModeClient->setBearerToken(token);
        if (m_outcomeQueue)
            m_outcomeQueue->flush();
        if (token.isEmpty())
            return;
        if (m_agentStats)
            m_agentStats->refresh();
        if (m_lineDetails)
            m_lineDetails->refresh();
        if (m_voicemailInbox)
            m_voicemailInbox->refresh();
    });
    m_supervisor = new SupervisorCore(provider, this);
    QJSEngine::setObjectOwnership(m_supervisor, QJSEngine::CppOwnership);
}

void App::placeSupervisionCall(const QString &target, std::function<void(SupervisorDtmfPort *)> done) {
    Thread::mustBeInMainThread(log().arg(u"void App::placeSupervisionCall(QString, done)"_s));
    const auto connection = m_coreLink.toStrongRef();
    if (!connection)
        return;
    const QString label = m_supervisedAgentName;
    const std::shared_ptr<UpdateCallPolicy> policy = m_updateCallPolicy;
    const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreLink;
    connection->invokeToModel([target, label, done, policy, weak] {
        std::shared_ptr<tavrel::Call> call;
        QSharedPointer<CallCore> callCore;
        const auto owner = CoreModel::getInstance();
        const auto core = owner ? owner->getCore() : nullptr;
        const auto account = core ? core->getDefaultAccount() : nullptr;
        const auto address = account ? tavrel::Factory::get()->createAddress(target.toStdString()) : nullptr;
        if (address) {
            SpyCallRegistry::markDial(address, label);
            auto params = core->createCallParams(nullptr);
            if (params) {
                params->enableAudio(true);
                params->enableVideo(false);
                params->setAccount(account);
                if (!policy->newCallsBlocked.load())
                    call = core->inviteAddressWithParams(address, params);
            }
            if (call) {
                SpyCallRegistry::markCall(call, label);
                callCore = CallCore::create(call);
            } else {
                SpyCallRegistry::forgetDial(address);
            }
        }
        if (!callCore)
            qWarning().noquote() << u"[App] supervision call not placed"_s;
        const auto back = weak.toStrongRef();
        if (!back)
            return;
        back->invokeToCore([call, callCore, done, weak] {
            App *app = App::getInstance();
            if (!callCore) {
                if (done)
                    done(nullptr);
                return;
            }
            auto *handle = new AppSpyCallHandle(callCore, call, weak.toStrongRef());
            auto *port = new CallSupervisorDtmfPort(handle, app);
            handle->setParent(port);
            if (done)
                done(port);
            QObject::connect(port, &SupervisorDtmfPort::callEnded, port, &QObject::deleteLater);
        });
    });
}

void App::signOut() {
    Thread::mustBeInMainThread(log().arg(u"void App::signOut()"_s));
    if (!m_lineKey.isNull())
        m_lineKey = QString();
    if (m_voicemailInbox)
        m_voicemailInbox->setSession(QString());
    if (m_voicemailDrop)
        m_voicemailDrop->setRole(QString(), QString(), false);
    if (m_voicemailGreeting) {
        m_voicemailGreeting->setAvailable(false);
        m_voicemailGreeting->reset();
    }
    if (m_voicemailDrop && m_voicemailDrop->tts())
        m_voicemailDrop->tts()->forgetText();
    if (m_lineDetails)
        m_lineDetails->setIdentity(QString());
    // Nothing keeps working in the signed-out user's name: the statistics forget the line and
    // its cached figures (their timed fetch sends nothing without a session), the pre-dial card
    // and cache are emptied, the platform session ends, and with it the agent-mode client's token.
    if (m_agentStats)
        m_agentStats->forgetIdentity();
    if (m_preDial)
        m_preDial->resetSession();
    if (m_roleClient)
        m_roleClient->endSession();
    if (m_agentModeClient)
        m_agentModeClient->setBearerToken(QByteArray());
    quillet::platform::KeychainSecretStore(PortalTokenService)
        .remove(PortalTokenKey, [](const quillet::platform::SecretResult &result) {
            if (!result.ok && !result.notFound)
                qWarning() << "Sign out: could not remove the portal token";
        });
}
