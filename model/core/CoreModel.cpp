// The core owner's life cycle: the singleton, the start sequence, the paths, the global state, the stop; SDK thread.
#include "CoreModel.h"

#include "AppIncomingCallNotifier.h"
#include "CoreModelPrivate.h"

#include "model/account/AccountModel.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/directory/DirectorySecrets.h"
#include "model/auth/OIDCModel.h"
#include "model/call/LocalCallEnds.h"
#include "model/core/CoreIterationScheduler.h"
#include "model/dnd/DndCallRouter.h"
#include "model/dnd/FavoriteSnapshot.h"
#include "model/history/HistoryRetention.h"
#include "model/history/SipStore.h"
#include "model/edge/EdgeService.h"
#include "model/edge/EdgeTlsPinning.h"
#include "model/friend/FriendsManager.h"
#include "model/logger/LoggerModel.h"
#include "model/logger/LogsDefaultOn.h"
#include "model/search/MagicSearchModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "model/voicemail/Service.h"

#include "model/core/IApplicationPort.h"
#include "sdk/Factory.h"
#include "sdk/ThreadResources.h"
#include "tool/crash/SentryScrub.h"
#include "tool/network/NetworkReachabilityWatch.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include <QDir>
#include "tool/logger/StartupTrace.h"

#include <QGuiApplication>
#include <QMutex>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace CoreModelPrivate;

DEFINE_ABSTRACT_OBJECT(CoreModel)

std::shared_ptr<CoreModel> CoreModel::gCoreModel;

namespace {

const char kUserAgentVersion[] = "5.5.39-7-g8f6d951ac";
constexpr int kHistorySweepIntervalMs = 60000;

// gCoreModel is written in the GUI thread (create) and the SDK thread (thread end) and read
// from both; readers take their own copy under this lock.
QMutex &coreModelInstanceMutex() {
    static QMutex mutex;
    return mutex;
}

// Drives the SDK core from the network watch; holds the core weakly so that it never keeps
// a stopped core alive.
class CoreNetworkReachabilityPort : public INetworkReachabilityActions {
public:
    explicit CoreNetworkReachabilityPort(const std::shared_ptr<tavrel::Core> &core) : m_core(core) {}

    void setNetworkReachable(bool reachable) override {
        if (auto core = m_core.lock())
            core->setNetworkReachable(reachable);
    }

    void refreshRegisters() override {
        auto core = m_core.lock();
        IApplicationPort *app = IApplicationPort::instance();
        if (!core || !app)
            return;
        for (const auto &account : core->getAccountList()) {
            if (app->canRefreshAccount(account))
                account->refreshRegister();
        }
    }

private:
    std::weak_ptr<tavrel::Core> m_core;
};

} // namespace

std::shared_ptr<CoreModel> CoreModel::create(const QString &configPath, QThread *sdkThread) {
    QMutexLocker lock(&coreModelInstanceMutex());
    if (gCoreModel)
        return gCoreModel;
    auto model = std::make_shared<CoreModel>(PrivateTag{}, configPath, sdkThread);
    model->setSelf(std::shared_ptr<tavrel::CoreListener>(model, static_cast<tavrel::CoreListener *>(model.get())));
    gCoreModel = model;
    return model;
}

std::shared_ptr<CoreModel> CoreModel::getInstance() {
    QMutexLocker lock(&coreModelInstanceMutex());
    return gCoreModel;
}

CoreModel::CoreModel(PrivateTag, const QString &configPath, QThread *sdkThread)
    : ::Listener<tavrel::Core, tavrel::CoreListener>(nullptr) {
    connect(sdkThread, &QThread::finished, this, &CoreModel::onSdkThreadFinished);
    m_configPath = configPath;
    m_logger = std::make_shared<LoggerModel>(this);
    m_logger->init();
    moveToThread(sdkThread);
}

CoreModel::~CoreModel() {
    shutdownVoicemail();
    // Its wake-up handler names it: cleared before the core may outlive this object.
    if (m_iterations)
        m_iterations->stop();
    m_dndRouter.reset();
    if (m_core && m_core->getGlobalState() == tavrel::GlobalState::On)
        m_core->stop();
    setMonitor(nullptr);
    m_core.reset();
    m_logger.reset();
    for (OIDCModel *model : std::as_const(m_oidcModels)) {
        if (model)
            model->deleteLater();
    }
    m_oidcModels.clear();
    delete m_networkWatch;
    m_networkWatch = nullptr;
}

std::shared_ptr<tavrel::Core> CoreModel::instanceCore() {
    const auto model = getInstance();
    return model ? model->getCore() : nullptr;
}

std::shared_ptr<tavrel::Core> CoreModel::getCore() {
    Thread::mustBeInTavrelThread(log().arg(u"std::shared_ptr<tavrel::Core> CoreModel::getCore()"_s));
    return m_core;
}

std::shared_ptr<LoggerModel> CoreModel::getLogger() {
    Thread::mustBeInTavrelThread(log().arg(u"std::shared_ptr<LoggerModel> CoreModel::getLogger()"_s));
    return m_logger;
}

void CoreModel::setConfigPath(const QString &path) {
    if (m_configPath == path)
        return;
    m_configPath = path;
    if (m_core)
        qWarning().noquote() << log().arg(u"Setting config path after core creation is not yet supported"_s);
}

bool CoreModel::isInitialized() const {
    return m_initialized;
}

bool CoreModel::storageReady() const {
    return m_secureStorage.ready();
}

QString CoreModel::profileDataDir() const {
    return m_secureStorage.dataDir();
}

QString CoreModel::storageFailureMessage() const {
    return m_secureStorage.failureMessage();
}

bool CoreModel::start() {
    // 1. The encrypted profile.
    const QString appData = Paths::getAppLocalDirPath();
    SecureStorage::Profile profile;
    profile.dataDir = appData;
    profile.configFile = Paths::getConfigFilePath(m_configPath, false);
    profile.logsDir = Paths::getLogsDirPath();
    profile.databasePaths = {Paths::getDatabaseFilePath(), Paths::getCallHistoryFilePath(),
                         Paths::getFriendsListFilePath(), Paths::getVantaDatabasePath(),
                         Paths::getMessageHistoryFilePath(), appData + u"/zidcache"_s};
    NativeSecureKeyStore keyStore;
    if (!m_secureStorage.prepare(profile, keyStore, {}))
        return false;
    StartupTrace::mark("job: encrypted profile");

    // 2-4. Logs in the profile, factory folders, TLS pin check.
    m_logger->setStorageReady(profile.logsDir);
    setPathBeforeCreation();
    EdgeTlsPinning::install();

    // 5-7. Configuration with the forced keys, then the core.
    auto factory = tavrel::Factory::get();
    auto config = factory->createConfigWithFactory(sdk(Paths::getConfigFilePath(m_configPath, false)),
                                                   sdk(Paths::getFactoryConfigFilePath()));
    if (!config) {
        qCritical().noquote() << log().arg(u"the configuration file cannot be read"_s);
        m_startFailureMessage = u"The configuration file cannot be read."_s;
        return false;
    }
    lockConfigBeforeCoreCreation(config);
    // The contacts and their stars (the do-not-disturb favourites) live in the profile,
    // encrypted with it, unless the configuration names another file.
    if (config->getString("storage", "friends_db_uri", "").empty())
        config->setString("storage", "friends_db_uri", sdk(Paths::getFriendsListFilePath()));
    // The call history too: without a file the SDK keeps it in memory and loses it at every stop.
    if (config->getString("storage", "call_logs_db_uri", "").empty())
        config->setString("storage", "call_logs_db_uri", sdk(Paths::getCallHistoryFilePath()));
    // The meetings too: scheduled here or received, they come back at the next start.
    if (config->getString("storage", "conference_info_db_uri", "").empty())
        config->setString("storage", "conference_info_db_uri", sdk(Paths::getMeetingsFilePath()));
    // The chat rooms and their messages too, in the profile, encrypted with it.
    if (config->getString("storage", "uri", "").empty())
        config->setString("storage", "uri", sdk(Paths::getMessageHistoryFilePath()));
    m_core = factory->createCoreWithConfig(config, nullptr);
    StartupTrace::mark("job: configuration and core made");

    // 8-9. Policy, pin state, listener.
    enforceSecurityPolicy();
    EdgeService::prepareTlsPinState(m_core);
    setMonitor(m_core);

    // 10-12.
    m_core->usePreviewWindow(true);
    m_core->enableVideoPreview(false);
    const auto coreConfig = m_core->getConfig();
    if (LogsDefaultOn::switchOnOnce(coreConfig))
        qInfo().noquote() << log().arg(u"support logs switched on once for this install"_s);
    m_logger->applyConfig(coreConfig);
    m_core->setUserAgent(sdk(ToolModel::computeUserAgent(coreConfig)), kUserAgentVersion);

    // 13. Start; a failure keeps the core, its listener and the logger.
    if (m_core->start() != 0) {
        qCritical().noquote() << log().arg(u"the SIP core failed to start"_s);
        m_startFailureMessage = u"The calling engine could not be started."_s;
        return false;
    }

    StartupTrace::mark("job: core started");
    // 14-15.
    EdgeService::prepareTlsPinState(m_core);
    for (const auto &account : m_core->getAccountList()) {
        const auto params = account->getParams();
        const auto identity = params ? params->getIdentityAddress() : nullptr;
        if (!identity)
            continue;
        SentryScrub::rememberSecret(Utils::coreStringToAppString(identity->getDisplayName()));
        SentryScrub::rememberSecret(Utils::coreStringToAppString(identity->getUsername()));
    }

    // 16-19.
    migrate();
    setPathAfterStart();
    // The address books' passwords are kept in the keychain only: back into their credentials.
    if (const int restored = DirectorySecrets::restoreCarddavPasswords(keyStore, m_core))
        qInfo().noquote() << log().arg(u"%1 address book password(s) restored from the keychain"_s.arg(restored));
    if (const int restored = DirectorySecrets::restoreLdapPasswords(keyStore, m_core))
        qInfo().noquote() << log().arg(u"%1 LDAP bind password(s) restored from the keychain"_s.arg(restored));
    if (SettingsModel::clearLocalLdapFriendsUponStartup(coreConfig)) {
        if (const auto ldapFriends = m_core->getFriendListByName("ldap_friends"))
            m_core->removeFriendList(ldapFriends);
    }
    m_core->enableFriendListSubscription(false);
    StartupTrace::mark("job: migration and directory passwords");

    // 20. The core runs in the SDK thread when something is due: what the network brings at
    // once (an auto-answered call's answer, the ACK of ours, a BYE's answer leave without
    // waiting), its timers when they fall due, every turn while a call runs. An idle core
    // lets the thread sleep.
    delete m_iterations;
    m_iterations = new CoreIterationScheduler(m_core, this);
    m_iterations->setAfterTurn([this] { emit coreTurned(); });
    m_iterations->start();

    // 21. Network watch; without a backend the SDK's own network handling stays in force, so
    // its absence is no fault for the user to mend. Its backend's loading (about 2 ms) waits
    // for the next turn of this thread: the first window waits for the start to end, and the
    // SDK keeps its own watch until then.
    delete m_networkWatch;
    m_networkWatch = new NetworkReachabilityWatch(this);
    QMetaObject::invokeMethod(
        m_networkWatch,
        [watch = m_networkWatch, core = std::weak_ptr<tavrel::Core>(m_core)] {
            const auto running = core.lock();
            if (!running)
                return;
            if (watch->start(std::make_unique<CoreNetworkReachabilityPort>(running)))
                qInfo().noquote() << "Network watch: QNetworkInformation backend connected";
            else
                qInfo().noquote()
                    << "Network watch: no QNetworkInformation backend; relying on the SDK's own network handling";
        },
        Qt::QueuedConnection);

    StartupTrace::mark("job: iteration and network watch");
    // 22-30. Contact search, the outcome store, voicemail, the incoming-call router.
    startContactSearch();
    m_sipStore = std::make_unique<CallHistory::SipStore>(appData + u"/call-outcomes"_s, encryptedRead(), encryptedWrite());
    startVoicemail(appData);
    startDndRouting();

    StartupTrace::mark("job: search, outcome store, voicemail, routing");
    // 31-33. The history sweep.
    if (!m_historyRetention)
        m_historyRetention = std::make_unique<HistoryRetention>();
    sweepHistory();
    delete m_historyTimer;
    m_historyTimer = new QTimer(this);
    m_historyTimer->setInterval(kHistorySweepIntervalMs);
    connect(m_historyTimer, &QTimer::timeout, this, &CoreModel::sweepHistory);
    m_historyTimer->start();
    // Queued into this thread: the application changes state in the GUI thread.
    if (auto *guiApp = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(guiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                sweepHistory();
        });
    }

    m_initialized = true;
    return true;
}

// The profile's private files, encrypted; usable only once the storage is prepared (a read
// before that raises like an unreadable file, a write fails).
std::function<QByteArray(const QString &)> CoreModel::encryptedRead() const {
    return [this](const QString &path) {
        if (!m_secureStorage.ready())
            throw std::runtime_error("Secure storage unavailable");
        return SecureStorage::readEncrypted(path);
    };
}

std::function<bool(const QString &, const QByteArray &)> CoreModel::encryptedWrite() const {
    return [this](const QString &path, const QByteArray &content) {
        return m_secureStorage.ready() && SecureStorage::writeEncrypted(path, content);
    };
}

void CoreModel::startContactSearch() {
    auto search = m_core->createMagicSearch();
    search->setLimitedSearch(true);
    m_magicSearch = Utils::makeQObject_ptr<MagicSearchModel>(search);
    MagicSearchModel *model = m_magicSearch.get();
    connect(model, &MagicSearchModel::searchResultsReceived, this,
            [this, model] { emit magicSearchResultReceived(model->getLastSearch()); });
}

void CoreModel::startVoicemail(const QString &appData) {
    Voicemail::StorageIo io;
    io.read = encryptedRead();
    io.write = encryptedWrite();
    io.ready = [this] { return m_secureStorage.ready(); };
    m_voicemailService =
        std::make_shared<Voicemail::Service>(m_core, QDir(appData).filePath(u"voicemail"_s), std::move(io));
    m_voicemailService->setCallStatusCallback(
        [this](const std::shared_ptr<tavrel::Call> &call, bool busy, const QString &status) {
            emit voicemailStateChanged(call, busy, status);
        });
}

void CoreModel::startDndRouting() {
    m_dndRouter.reset();
    if (!m_incomingCallNotifier)
        m_incomingCallNotifier = std::make_unique<AppIncomingCallNotifier>();
    m_dndRouter = std::make_unique<Dnd::DndCallRouter>(
        m_core, *m_incomingCallNotifier, [this](const std::shared_ptr<tavrel::Call> &call) { return autoAnswer(call); });
    Dnd::invalidateFavoriteSnapshot();
    if (!m_friendWatchConnected) {
        m_friendWatchConnected = true;
        Dnd::invalidateSnapshotOnFriendChanges(this);
        // The address caches follow the contact announcements from now on.
        FriendsManager::getInstance();
    }
}

void CoreModel::shutdownVoicemail() {
    if (!m_voicemailService)
        return;
    m_voicemailService->shutdown();
    m_voicemailService.reset();
}

void CoreModel::searchInMagicSearch(const QString &filter, int sourceFlags,
                                    TavrelEnums::MagicSearchAggregation aggregation, int maxResults) {
    if (m_magicSearch)
        m_magicSearch->search(filter, sourceFlags, aggregation, maxResults);
}

void CoreModel::setPathBeforeCreation() {
    auto factory = tavrel::Factory::get();
    const auto set = [this](const QString &label, const QString &path,
                            const std::function<void(const std::string &)> &setter) {
        qInfo().noquote() << log().arg(u"Set `%1` factory path: `%2`"_s.arg(label, path));
        setter(sdk(path));
    };
    set(u"Kvdplugins"_s, Paths::getPackageKvdPluginsDirPath(),
        [&](const std::string &p) { factory->setKvdpluginsDir(p); });
    set(u"TopResources"_s, Paths::getPackageTopDirPath(),
        [&](const std::string &p) { factory->setTopResourcesDir(p); });
    set(u"Data"_s, Paths::getAppLocalDirPath(), [&](const std::string &p) { factory->setDataDir(p); });
    set(u"Download"_s, Paths::getDownloadDirPath(),
        [&](const std::string &p) { factory->setDownloadDir(p); });
    set(u"Config"_s, Paths::getConfigDirPath(true), [&](const std::string &p) { factory->setConfigDir(p); });
}

void CoreModel::setPathsAfterCreation() {
    auto settings = SettingsModel::getInstance();
    QString folder = settings ? settings->getDownloadFolder() : QString();
    if (folder.isEmpty())
        folder = Paths::getDownloadDirPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    qInfo().noquote() << log().arg(u"Set `%1` factory path: `%2`"_s.arg(u"Download"_s, folder));
    tavrel::Factory::get()->setDownloadDir(sdk(folder));
}

void CoreModel::setPathAfterStart() {
    const QString zrtp = Utils::coreStringToAppString(m_core->getZrtpSecretsFile());
    if (zrtp.isEmpty() || !Paths::filePathExists(zrtp, true))
        m_core->setZrtpSecretsFile(sdk(Paths::getZrtpSecretsFilePath()));
    qInfo().noquote() << log().arg(u"Using ZrtpSecrets path : "_s +
                                   Utils::coreStringToAppString(m_core->getZrtpSecretsFile()));
    const QString certificates = Utils::coreStringToAppString(m_core->getUserCertificatesPath());
    if (certificates.isEmpty() || !Paths::filePathExists(certificates, true))
        m_core->setUserCertificatesPath(sdk(Paths::getUserCertificatesDirPath()));
    qInfo().noquote() << log().arg(u"Using UserCertificate path : "_s +
                                   Utils::coreStringToAppString(m_core->getUserCertificatesPath()));
    enforceSecurityPolicy();
}

void CoreModel::onSdkThreadFinished() {
    // The requests posted to the SDK thread before its loop ended (a contact saved, a search
    // typed just before the application quit) run now, while the core still runs: each then
    // answers, and releases the two ends its crossing holds. Left in the queue, they would
    // never run nor go, and the ends they hold (this object among them) would stay forever.
    // Requests posted from now on are refused (SafeConnection: the thread has ended).
    QCoreApplication::sendPostedEvents();
    shutdownVoicemail();
    m_dndRouter.reset();
    if (m_core && m_core->getGlobalState() == tavrel::GlobalState::On) {
        // The quit ends the calls still up: ours, not the peers'.
        LocalCallEnds::noteAll(m_core);
        m_core->stop();
    }
    // The self pointer aliases this object: as long as it is held, the object keeps itself
    // alive. Release it (detaching it from the core) so that the singleton below is the last.
    setSelf(nullptr);
    std::shared_ptr<CoreModel> last;
    {
        QMutexLocker lock(&coreModelInstanceMutex());
        last = std::move(gCoreModel);
    }
    // When this was the last reference, the destructor runs here, outside the lock; nothing of
    // this object is touched after it.
    last.reset();
    // The core's libraries keep state for this thread, freed at the thread's end unless the
    // process's exit has cleaned them up by then: the application object's wait for this thread
    // ends before the thread does, so its exit can come first.
    tavrel::releaseThreadResources();
}

QString CoreModel::startFailureMessage() const {
    return m_startFailureMessage;
}

void CoreModel::onGlobalStateChanged(const std::shared_ptr<tavrel::Core> &core, tavrel::GlobalState state,
                                     const std::string &message) {
    if (state == tavrel::GlobalState::On) {
        enforceSecurityPolicy();
        sweepHistory();
        AccountModel::importDurvaniSettingsUrls(core);
        refreshConfiguredCountry();
    }
    emit globalStateChanged(core, state, message);
}

void CoreModel::onConfiguringStatus(const std::shared_ptr<tavrel::Core> &core, tavrel::ConfiguringState status,
                                    const std::string &message) {
    m_configuringState = status;
    m_configuringMessage = app(message);
    emit configuringStatus(core, status, message);
}
