#include "CoreModel.h"

#include "AccountWireParity.h"
#include "AppIncomingCallNotifier.h"
#include "tool/number/ConfiguredCountry.h"
#include "ContactParameters.h"
#include "SecurityPolicy.h"

#include "model/account/AccountModel.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/auth/OIDCModel.h"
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
#include "tool/notification/Notifier.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/crash/SentryScrub.h"
#include "tool/network/NetworkReachabilityWatch.h"
#include "tool/number/RemotePartySdkAdapter.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QSet>
#include <QThread>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CoreModel)

std::shared_ptr<CoreModel> CoreModel::gCoreModel;

namespace {

// The provider's own SIP service: build values of the provider.
#ifndef RURU_PROVIDER_FORMER_LOG_UPLOAD_URL
#define RURU_PROVIDER_FORMER_LOG_UPLOAD_URL "https://logs.rururarezov.example/upload"
#endif
const std::string kProviderSipDomain = Constants::DefaultSipDomain;
const std::string kFormerLogUploadUrl = RURU_PROVIDER_FORMER_LOG_UPLOAD_URL;
const char kDefaultContactMessageExpireValue[] = "2419200"; // 28 days, in seconds
const char kUserAgentVersion[] = "5.5.39-7-g8f6d951ac";
constexpr int kIterateIntervalMs = 20;
constexpr int kHistorySweepIntervalMs = 60000;
const char kRetentionDaysKey[] = "call_history_retention_days";

// gCoreModel is written in the GUI thread (create) and the SDK thread (thread end) and read
// from both; readers take their own copy under this lock.
QMutex &instanceMutex() {
    static QMutex mutex;
    return mutex;
}

std::string sdk(const QString &text) {
    return Utils::appStringToCoreString(text);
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

QString app(const std::string &text) {
    return Utils::coreStringToAppString(text);
}

// [ui_<identity URI>] notifications_allowed, default on.
bool notificationsAllowed(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account) {
    const auto params = account->getParams();
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    if (!identity)
        return true;
    return core->getConfig()->getBool("ui_" + identity->asStringUriOnly(), "notifications_allowed", true);
}

QString accountTag(const std::shared_ptr<const tavrel::AccountParams> &params) {
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    return identity ? Utils::coreStringToAppString(identity->asString()) : u"no-identity"_s;
}

} // namespace

std::shared_ptr<CoreModel> CoreModel::create(const QString &configPath, QThread *sdkThread) {
    QMutexLocker lock(&instanceMutex());
    if (gCoreModel)
        return gCoreModel;
    auto model = std::make_shared<CoreModel>(PrivateTag{}, configPath, sdkThread);
    model->setSelf(std::shared_ptr<tavrel::CoreListener>(model, static_cast<tavrel::CoreListener *>(model.get())));
    gCoreModel = model;
    return model;
}

std::shared_ptr<CoreModel> CoreModel::getInstance() {
    QMutexLocker lock(&instanceMutex());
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
    if (m_iterateTimer)
        m_iterateTimer->stop();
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
    profile.databasePaths = {Paths::getDatabaseFilePath(), appData + u"/call-history.db"_s,
                         Paths::getFriendsListFilePath(), Paths::getVantaDatabasePath(),
                         Paths::getMessageHistoryFilePath(), appData + u"/zidcache"_s};
    NativeSecureKeyStore keyStore;
    if (!m_secureStorage.prepare(profile, keyStore, {}))
        return false;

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
    m_core = factory->createCoreWithConfig(config, nullptr);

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
    if (SettingsModel::clearLocalLdapFriendsUponStartup(coreConfig)) {
        if (const auto ldapFriends = m_core->getFriendListByName("ldap_friends"))
            m_core->removeFriendList(ldapFriends);
    }
    m_core->enableFriendListSubscription(false);

    // 20. The core runs only while this timer fires; the timer is the context, so iterate()
    // always runs in the SDK thread.
    m_iterateTimer = new QTimer(this);
    m_iterateTimer->setInterval(kIterateIntervalMs);
    std::shared_ptr<tavrel::Core> core = m_core;
    connect(m_iterateTimer, &QTimer::timeout, m_iterateTimer, [core] { core->iterate(); });
    m_iterateTimer->start();

    // 21. Network watch; without a backend the SDK's own network handling stays in force, so
    // its absence is no fault for the user to mend.
    delete m_networkWatch;
    m_networkWatch = new NetworkReachabilityWatch(this);
    if (m_networkWatch->start(std::make_unique<CoreNetworkReachabilityPort>(m_core)))
        qInfo().noquote() << "Network watch: QNetworkInformation backend connected";
    else
        qInfo().noquote()
            << "Network watch: no QNetworkInformation backend; relying on the SDK's own network handling";

    // 22-30. Contact search, the outcome store, voicemail, the incoming-call router.
    startContactSearch();
    m_sipStore = std::make_unique<CallHistory::SipStore>(appData + u"/call-outcomes"_s, encryptedRead(), encryptedWrite());
    startVoicemail(appData);
    startDndRouting();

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
        // A removed or changed contact leaves the address caches: the next look-up searches the
        // lists again. Direct, so the caches are clear before any look-up reacts to the event.
        const auto forget = [](const std::shared_ptr<tavrel::Friend> &contact) {
            FriendsManager::getInstance()->forgetFriend(contact);
        };
        connect(this, &CoreModel::friendRemoved, this, forget, Qt::DirectConnection);
        connect(this, &CoreModel::friendUpdated, this, forget, Qt::DirectConnection);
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
    shutdownVoicemail();
    m_dndRouter.reset();
    if (m_core && m_core->getGlobalState() == tavrel::GlobalState::On)
        m_core->stop();
    // The self pointer aliases this object: as long as it is held, the object keeps itself
    // alive. Release it (detaching it from the core) so that the singleton below is the last.
    setSelf(nullptr);
    std::shared_ptr<CoreModel> last;
    {
        QMutexLocker lock(&instanceMutex());
        last = std::move(gCoreModel);
    }
    // When this was the last reference, the destructor runs here, outside the lock.
}

QString CoreModel::startFailureMessage() const {
    return m_startFailureMessage;
}

void CoreModel::lockConfigBeforeCoreCreation(const std::shared_ptr<tavrel::Config> &config) {
    // Only TLS: UDP, TCP and DTLS off, TLS on a port the SDK chooses.
    config->setInt("sip", "sip_port", 0);
    config->setInt("sip", "sip_tcp_port", 0);
    config->setInt("sip", "sip_dtls_port", 0);
    config->setInt("sip", "sip_tls_port", -1);
    config->setInt("sip", "keepalive_period", 15000);
    config->setInt("sip", "session_expires_enabled", 1);
    config->setInt("sip", "session_expires_value", 1800);
    config->setInt("sip", "session_expires_min_value", 90);
    config->setString("sip", "media_encryption", "srtp");
    config->setInt("sip", "media_encryption_mandatory", 1);
    config->setInt("rtp", "nortp_timeout", 15);
    config->setInt("sip", "verify_server_certs", 1);
    // The host name stays checked core-wide: only the pinned edge's own connection may rely
    // on its pin (EdgeTlsPinning decides per connection); no server is trusted on its chain
    // alone.
    config->setInt("sip", "verify_server_cn", 1);
    config->setString("sip", "root_ca", sdk(Paths::getEdgeCaFilePath()));
    // Passwords stay in the OS keychain, never in the configuration file.
    config->setInt("sip", "save_auth_info", 0);
    config->setInt("sip", "store_auth_info", 0);
    config->setInt("misc", "add_missing_audio_codecs", 0);
    config->setInt("misc", "add_missing_video_codecs", 0);
    config->setInt("video", "capture", 0);
    config->setInt("video", "display", 0);
    config->setInt("vanta", "enabled", 0);
    config->setString("misc", "log_collection_upload_server_url", "");
    config->setString("misc", "config-uri", "");
    config->sync();
}

void CoreModel::enforceSecurityPolicy() {
    if (!m_core)
        return;
    m_core->verifyServerCertificates(true);
    // Never off for the whole core: the certificate check installed by EdgeTlsPinning decides
    // per connection, and only the pinned edge's connection may rely on its pin instead.
    m_core->verifyServerCn(true);
    m_core->setRootCa(sdk(Paths::getEdgeCaFilePath()));

    m_core->setMediaEncryption(tavrel::MediaEncryption::SRTP);
    m_core->setMediaEncryptionMandatory(true);
    m_core->setNortpTimeout(15);

    // G.711 and telephone events only: PCMA first, PCMU after the first PCMA placed, telephone
    // events last; every other type disabled and kept behind, in the order met.
    std::list<std::shared_ptr<tavrel::PayloadType>> placed;
    std::list<std::shared_ptr<tavrel::PayloadType>> others;
    for (const auto &type : m_core->getAudioPayloadTypes()) {
        const QString mime = Utils::coreStringToAppString(type->getMimeType()).toUpper();
        const bool allowed = mime == u"PCMA"_s || mime == u"PCMU"_s || mime == u"TELEPHONE-EVENT"_s;
        type->enable(allowed);
        if (mime == u"PCMA"_s) {
            placed.push_front(type);
        } else if (mime == u"PCMU"_s) {
            auto firstPcma = std::find_if(placed.begin(), placed.end(), [](const auto &t) {
                return Utils::coreStringToAppString(t->getMimeType()).toUpper() == u"PCMA"_s;
            });
            if (firstPcma == placed.end())
                placed.push_back(type);
            else
                placed.insert(std::next(firstPcma), type);
        } else if (mime == u"TELEPHONE-EVENT"_s) {
            placed.push_back(type);
        } else {
            others.push_back(type);
        }
    }
    placed.splice(placed.end(), others);
    m_core->setAudioPayloadTypes(placed);

    m_core->enableVideoCapture(false);
    m_core->enableVideoDisplay(false);
    m_core->disableChat(tavrel::Reason::Declined);
    m_core->enableFriendListSubscription(false);
    m_core->setLogCollectionUploadServerUrl("");

    auto transports = m_core->getTransports();
    transports->setUdpPort(0);
    transports->setTcpPort(0);
    transports->setDtlsPort(0);
    if (transports->getTlsPort() == 0)
        transports->setTlsPort(-1);
    m_core->setTransports(transports);

    for (const auto &account : m_core->getAccountList())
        enforceAccountPolicy(account);
}

void CoreModel::enforceAccountPolicy(const std::shared_ptr<tavrel::Account> &account) {
    auto params = account->getParams();
    if (!params)
        return;
    const auto nat = params->getNatPolicy();
    if (nat && !securitypolicy::natTraversalIsOff(nat)) {
        auto clone = params->clone();
        auto policy = clone->getNatPolicy();
        if (!policy)
            policy = m_core->createNatPolicy();
        securitypolicy::disableNatTraversal(policy);
        clone->setNatPolicy(policy);
        account->setParams(clone);
        params = account->getParams();
    }
    const auto server = params->getServerAddress();
    const auto routes = params->getRoutesAddresses();
    if (!server && routes.empty())
        return;
    bool compliant = !server || server->getTransport() == tavrel::TransportType::Tls;
    for (const auto &route : routes) {
        if (route && route->getTransport() != tavrel::TransportType::Tls)
            compliant = false;
    }
    if (compliant)
        return;
    auto clone = params->clone();
    if (server && server->getTransport() != tavrel::TransportType::Tls) {
        auto tls = server->clone();
        tls->setTransport(tavrel::TransportType::Tls);
        clone->setServerAddress(tls);
    } else {
        clone->setServerAddress(server);
    }
    clone->setRoutesAddresses(securitypolicy::tlsAddresses(routes));
    account->setParams(clone);
}

void CoreModel::migrate() {
    auto config = m_core->getConfig();
    const int version = config->getInt(SettingsModel::UiSection, Constants::RcVersionName, 0);
    if (version == RcVersionCurrent)
        return;
    if (version > RcVersionCurrent) {
        qWarning().noquote() << log().arg(u"RC file version (%1) is more recent than app rc file version (%2)!!!"_s
                                              .arg(version)
                                              .arg(RcVersionCurrent));
        return;
    }
    qInfo().noquote() << log().arg(u"Migrate from old rc file (%1 to %2)."_s.arg(version).arg(RcVersionCurrent));

    const QString domain = QString::fromStdString(kProviderSipDomain);
    const QString conferenceUri = u"sip:conference-factory@"_s + domain;
    const QString videoConferenceUri = u"sip:videoconference-factory@"_s + domain;
    const QString defaultRoute = u"sip:"_s + domain + u";transport=tls"_s;

    for (const auto &account : m_core->getAccountList()) {
        const auto original = account->getParams();
        if (!original)
            continue;
        auto params = original->clone();
        const QString tag = accountTag(original);
        const auto step = [this, &tag](const QString &text) {
            qInfo().noquote() << log().arg(u"Migrating "_s + tag + u" "_s + text);
        };
        if (original->getDomain() == kProviderSipDomain) {
            if (version < 1) {
                params->setContactParameters(ContactParameters::add(params->getContactParameters(), "message-expires",
                                                                    kDefaultContactMessageExpireValue));
                params->setExpires(600);
                step(u"for version 1. contact parameters = message-expires="_s +
                     QString::fromLatin1(kDefaultContactMessageExpireValue) + u", expires ="_s + u"600"_s);
            }
            if (version < 2) {
                if (params->getConferenceFactoryUri().empty()) {
                    params->setConferenceFactoryAddress(ToolModel::interpretUrl(conferenceUri));
                    step(u"for version 2. Conference factory URI"_s + u"= "_s + conferenceUri);
                } else {
                    step(u"for version 2. Conference factory URI"_s + u"unchanged"_s);
                }
            }
            if (version < 3) {
                params->enableCpimInBasicChatRoom(true);
                step(u"for version 3. Enable Cpim in basic chat rooms"_s);
            }
            if (version < 4) {
                params->enableRtpBundle(true);
                step(u"for version 4. Enable RTP bundle mode"_s);
            }
            if (version < 5) {
                if (!params->getAudioVideoConferenceFactoryAddress()) {
                    params->setAudioVideoConferenceFactoryAddress(ToolModel::interpretUrl(videoConferenceUri));
                    step(u"for version 5. Video conference factory URI"_s + u"= "_s + videoConferenceUri);
                } else {
                    step(u"for version 5. Video conference factory URI"_s + u"unchanged"_s);
                }
            }
            if (version < 6) {
                params->setPublishExpires(120);
                step(u"for version 6. publish expires ="_s + u"120"_s);
            }
            if (version < 7) {
                if (params->getRoutesAddresses().empty()) {
                    auto route = ToolModel::interpretUrl(defaultRoute);
                    params->setRoutesAddresses(securitypolicy::tlsAddresses({route}));
                    step(u"for version 7. Setting route to: "_s + defaultRoute);
                }
                if (m_core->getLogCollectionUploadServerUrl() == kFormerLogUploadUrl) {
                    m_core->setLogCollectionUploadServerUrl("");
                    step(u"for version 7. Log collection upload disabled."_s);
                }
            }
        }
        if (accountwireparity::apply(params, version, tavrel::AVPFMode::Disabled))
            step(u"for version 10. SIP wire defaults: reg-id=1, ob, expires 300, AVPF off, RTP bundle off"_s);
        if (version < 7) {
            params->setVantaAlgo("c25519");
            step(u"for version 7. vanta algo = c25519"_s);
        }
        auto nat = params->getNatPolicy();
        if (!nat)
            nat = m_core->createNatPolicy();
        securitypolicy::disableNatTraversal(nat);
        params->setNatPolicy(nat);
        step(u"for version 10. NAT policy: no STUN/ICE/TURN/UPnP"_s);
        account->setParams(params);
    }

    if (version < 7) {
        if (!config->hasEntry("video", "automatically_accept"))
            config->setInt("video", "automatically_accept", 1);
        if (!config->hasEntry("video", "automatically_initiate"))
            config->setInt("video", "automatically_initiate", 0);
        config->setInt("video", "automatically_accept_direction", int(tavrel::MediaDirection::RecvOnly));
        qInfo().noquote() << log().arg(u"Migrating) Video Policy for version 7."_s);
    }
    if (version < 9) {
        config->setInt("video", "automatically_accept_direction", int(tavrel::MediaDirection::RecvOnly));
        auto policy = m_core->getVideoActivationPolicy()->clone();
        policy->setAutomaticallyAccept(config->getBool("video", "automatically_accept", true));
        policy->setAutomaticallyInitiate(config->getBool("video", "automatically_initiate", false));
        policy->setAutomaticallyAcceptDirection(tavrel::MediaDirection::RecvOnly);
        m_core->setVideoActivationPolicy(policy);
        qInfo().noquote() << log().arg(u"Migrating Video Policy for version 9. automatically_accept_direction = 2"_s);
    }
    config->setInt(SettingsModel::UiSection, Constants::RcVersionName, RcVersionCurrent);
    // Written at once: a crash before the orderly stop must not run the steps a second time.
    config->sync();
}

// --- Event fan-out ------------------------------------------------------------------------

bool CoreModel::newCallsBlocked() const {
    IApplicationPort *application = IApplicationPort::instance();
    return application && application->newCallsBlocked();
}

void CoreModel::storeOutgoingOutcome(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
    using S = tavrel::Call::State;
    if (!m_sipStore || call->getDir() != tavrel::Call::Dir::Outgoing ||
        (state != S::Connected && state != S::Error && state != S::End && state != S::Released))
        return;
    const auto callLog = call->getCallLog();
    // A call's own error may be a success answer while its log holds the refusal.
    auto error = call->getErrorInfo();
    if ((!error || error->getProtocolCode() <= 299) && callLog && callLog->getErrorInfo())
        error = callLog->getErrorInfo();
    const auto local = callLog ? callLog->getLocalAddress() : nullptr;
    if (!local)
        return;
    const bool connected = state == S::Connected || callLog->getStatus() == tavrel::Call::Status::Success ||
                           callLog->getDuration() > 0;
    const int code = error ? error->getProtocolCode() : 0;
    if (!m_sipStore->put(app(local->asStringUriOnly()), app(callLog->getCallId()), code, connected))
        qWarning().noquote() << log().arg(u"Unable to persist final call outcome"_s);
}

void CoreModel::declineIfStillBlocked(const std::shared_ptr<tavrel::Call> &call) {
    const auto state = call->getState();
    if (newCallsBlocked() &&
        (state == tavrel::Call::State::IncomingReceived || state == tavrel::Call::State::IncomingEarlyMedia))
        call->decline(tavrel::Reason::Declined);
}

void CoreModel::onCallStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                   tavrel::Call::State state, const std::string &message) {
    storeOutgoingOutcome(call, state);
    if (m_voicemailService)
        m_voicemailService->callActivity();
    qInfo().noquote() << log().arg(u"Call state changed"_s) << static_cast<const void *>(call.get()) << int(state);

    const bool incoming =
        state == tavrel::Call::State::IncomingReceived || state == tavrel::Call::State::IncomingEarlyMedia;
    if (incoming && newCallsBlocked()) {
        // A later turn: the call is declined after every listener has seen it arrive.
        QMetaObject::invokeMethod(this, [this, call] { declineIfStillBlocked(call); }, Qt::QueuedConnection);
    } else {
        if (m_dndRouter)
            m_dndRouter->onCallStateChanged(call, state);
        if (state == tavrel::Call::State::End && core && SettingsModel::dndEnabled(core->getConfig()) &&
            core->getCallsNb() == 0) {
            // Through the settings model, so that its mirror on the GUI thread hears of it.
            if (const auto settings = SettingsModel::getInstance())
                settings->setCallToneIndicationsEnabled(false);
            else
                core->enableCallToneIndications(false);
        }
    }
    // The application sets every account of its list Busy while a call is left, else Online.
    emit accountsPresenceRequested(core && core->getCallsNb() > 0 ? TavrelEnums::Presence::Busy
                                                                   : TavrelEnums::Presence::Online);
    emit callStateChanged(core, call, state, message);
}

void CoreModel::onCallLogUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::CallLog> &callLog) {
    if (callLog) {
        if (m_sipStore && callLog->getDir() == tavrel::Call::Dir::Outgoing) {
            const auto local = callLog->getLocalAddress();
            const auto error = callLog->getErrorInfo();
            const bool connected = callLog->getStatus() == tavrel::Call::Status::Success || callLog->getDuration() > 0;
            if (local && !m_sipStore->put(app(local->asStringUriOnly()), app(callLog->getCallId()),
                                          error ? error->getProtocolCode() : 0, connected))
                qWarning().noquote() << log().arg(u"Unable to persist history outcome metadata"_s);
        }
        if (callLog->getStatus() == tavrel::Call::Status::Missed)
            emit unreadNotificationsChanged();
    }
    QTimer::singleShot(0, this, &CoreModel::sweepHistory);
    emit callLogUpdated(core, callLog);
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

void CoreModel::onAccountAdded(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account) {
    emit accountAdded(core, account);
}

void CoreModel::onAccountRemoved(const std::shared_ptr<tavrel::Core> &core,
                                 const std::shared_ptr<tavrel::Account> &account) {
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
    refreshConfiguredCountry();
    emit accountRegistrationStateChanged(core, account, state, message);
}

void CoreModel::onDefaultAccountChanged(const std::shared_ptr<tavrel::Core> &core,
                                        const std::shared_ptr<tavrel::Account> &account) {
    refreshConfiguredCountry();
    emit defaultAccountChanged(core, account);
}

void CoreModel::onCallCreated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &call) {
    emit callCreated(call);
}

void CoreModel::onCallEncryptionChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                        bool on, const std::string &authenticationToken) {
    emit callEncryptionChanged(core, call, on, authenticationToken);
}

void CoreModel::onCallStatsUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                   const std::shared_ptr<const tavrel::CallStats> &stats) {
    emit callStatsUpdated(core, call, stats);
}

void CoreModel::onDtmfReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                               int dtmf) {
    emit dtmfReceived(core, call, dtmf);
}

void CoreModel::onTransferStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                       tavrel::Call::State state) {
    emit transferStateChanged(core, call, state);
}

void CoreModel::onFirstCallStarted(const std::shared_ptr<tavrel::Core> &) {
    emit firstCallStarted();
}

void CoreModel::onLastCallEnded(const std::shared_ptr<tavrel::Core> &) {
    emit lastCallEnded();
}

void CoreModel::onConferenceStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                         const std::shared_ptr<tavrel::Conference> &conference,
                                         tavrel::Conference::State state) {
    emit conferenceStateChanged(core, conference, state);
}

void CoreModel::onAudioDevicesListUpdated(const std::shared_ptr<tavrel::Core> &core) {
    emit audioDevicesListUpdated(core);
}

void CoreModel::onAudioDeviceChanged(const std::shared_ptr<tavrel::Core> &core,
                                     const std::shared_ptr<tavrel::AudioDevice> &device) {
    emit audioDeviceChanged(core, device);
}

void CoreModel::onEcCalibrationResult(const std::shared_ptr<tavrel::Core> &core, int status, int delayMs) {
    emit ecCalibrationResult(core, status, delayMs);
}

void CoreModel::onLogCollectionUploadStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                                  tavrel::LogCollectionUploadState state, const std::string &info) {
    emit logCollectionUploadStateChanged(core, state, info);
}

void CoreModel::onLogCollectionUploadProgressIndication(const std::shared_ptr<tavrel::Core> &core, size_t offset,
                                                        size_t total) {
    emit logCollectionUploadProgressIndication(core, offset, total);
}

void CoreModel::onChatRoomRead(const std::shared_ptr<tavrel::Core> &core,
                               const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    emit chatRoomRead(core, chatRoom);
}

void CoreModel::onChatRoomStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                       const std::shared_ptr<tavrel::ChatRoom> &chatRoom, tavrel::ChatRoom::State state) {
    emit chatRoomStateChanged(core, chatRoom, state);
}

void CoreModel::onConferenceInfoReceived(const std::shared_ptr<tavrel::Core> &core,
                                         const std::shared_ptr<const tavrel::ConferenceInfo> &conferenceInfo) {
    emit conferenceInfoReceived(core, conferenceInfo);
}

void CoreModel::onIsComposingReceived(const std::shared_ptr<tavrel::Core> &core,
                                      const std::shared_ptr<tavrel::ChatRoom> &chatRoom) {
    emit isComposingReceived(core, chatRoom);
}

bool CoreModel::chatFeatureDisabled(const std::shared_ptr<tavrel::Core> &core) const {
    if (const auto settings = SettingsModel::getInstance())
        return settings->getDisableChatFeature();
    // Before the settings model exists: the same key with the same default (chat off).
    const auto config = core ? core->getConfig() : (m_core ? m_core->getConfig() : nullptr);
    return !config || config->getInt(SettingsModel::UiSection, "disable_chat_feature", 1) != 0;
}

bool CoreModel::messageAccountRegistered(const std::shared_ptr<const tavrel::Address> &to) const {
    const auto account = ToolModel::findAccount(to);
    return account && account->getState() == tavrel::RegistrationState::Ok;
}

void CoreModel::onMessageReceived(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                  const std::shared_ptr<tavrel::ChatMessage> &message) {
    if (chatFeatureDisabled(core))
        return;
    if (!message || !messageAccountRegistered(message->getToAddress())) {
        qInfo().noquote() << log().arg(u"Account not registered, do not display message notification."_s);
        return;
    }
    if (message->isOutgoing())
        return;
    emit unreadNotificationsChanged();
    if (IApplicationPort *application = IApplicationPort::instance()) {
        if (Notifier *notifier = application->getNotifier())
            notifier->notifyReceivedMessages(chatRoom, {message});
    }
    emit messageReceived(core, chatRoom, message);
}

void CoreModel::onMessagesReceived(const std::shared_ptr<tavrel::Core> &core,
                                   const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                   const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages) {
    if (chatFeatureDisabled(core))
        return;
    std::list<std::shared_ptr<tavrel::ChatMessage>> incoming;
    for (const auto &message : messages) {
        if (message && !message->isOutgoing())
            incoming.push_back(message);
    }
    if (!incoming.empty()) {
        if (!messageAccountRegistered(incoming.front()->getToAddress())) {
            qInfo().noquote() << log().arg(u"Account not registered, do not display messages notification."_s);
            return;
        }
        emit unreadNotificationsChanged();
        emit messagesReceived(core, chatRoom, incoming);
    }
    if (IApplicationPort *application = IApplicationPort::instance()) {
        if (Notifier *notifier = application->getNotifier())
            notifier->notifyReceivedMessages(chatRoom, incoming);
    }
}

void CoreModel::onNewMessageReaction(const std::shared_ptr<tavrel::Core> &core,
                                     const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                     const std::shared_ptr<tavrel::ChatMessage> &message,
                                     const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction) {
    if (!chatFeatureDisabled(core))
        emit newMessageReaction(core, chatRoom, message, reaction);
}

void CoreModel::onReactionRemoved(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                  const std::shared_ptr<tavrel::ChatMessage> &message,
                                  const std::shared_ptr<const tavrel::Address> &address) {
    if (!chatFeatureDisabled(core))
        emit reactionRemoved(core, chatRoom, message, address);
}

void CoreModel::onNotifyPresenceReceivedForUriOrTel(const std::shared_ptr<tavrel::Core> &core,
                                                    const std::shared_ptr<tavrel::Friend> &contact,
                                                    const std::string &uriOrTel,
                                                    const std::shared_ptr<const tavrel::PresenceModel> &presenceModel) {
    emit notifyPresenceReceivedForUriOrTel(core, contact, uriOrTel, presenceModel);
}

void CoreModel::onNotifyPresenceReceived(const std::shared_ptr<tavrel::Core> &core,
                                         const std::shared_ptr<tavrel::Friend> &contact) {
    emit notifyPresenceReceived(core, contact);
}

void CoreModel::onQrcodeFound(const std::shared_ptr<tavrel::Core> &core, const std::string &result) {
    emit qrcodeFound(core, result);
}

// The timers hold the core and the list; this object is their context, so a pending one is
// dropped with it and each fires in the SDK thread.
void CoreModel::onFriendListCreated(const std::shared_ptr<tavrel::Core> &core,
                                    const std::shared_ptr<tavrel::FriendList> &friendList) {
    QTimer::singleShot(FriendListDelayMs, this, [this, core, friendList] {
        emit friendListCreated(core, friendList);
        if (friendList) {
            for (const auto &contact : friendList->getFriends())
                emit friendCreated(contact);
        }
    });
}

void CoreModel::onFriendListRemoved(const std::shared_ptr<tavrel::Core> &core,
                                    const std::shared_ptr<tavrel::FriendList> &friendList) {
    QTimer::singleShot(FriendListDelayMs, this, [this, core, friendList] {
        emit friendListRemoved(core, friendList);
        if (friendList) {
            for (const auto &contact : friendList->getFriends())
                emit friendRemoved(contact);
        }
    });
}

// --- Auto-answer -----------------------------------------------------------------------------

bool CoreModel::autoAnswer(const std::shared_ptr<tavrel::Call> &call) {
    if (!m_core || !call)
        return false;
    const auto settings = SettingsModel::getInstance();
    const bool enabled = settings ? settings->getAutoAnswerEnabled()
                                  : m_core->getConfig()->getInt(SettingsModel::UiSection, "auto_answer", 0) != 0;
    if (!enabled)
        return false;
    if (const auto account = ToolModel::findAccount(call->getToAddress());
        account && !notificationsAllowed(m_core, account)) {
        qInfo().noquote() << log().arg(u"Auto answer is enabled but notifications are disabled for the called account : "
                                       u"let the account settings handle the call"_s);
        return false;
    }
    if (m_core->getCallsNb() > 1) {
        qInfo().noquote() << log().arg(u"Auto answer is enabled but another call is running : let the user choose"_s);
        return false;
    }
    qInfo().noquote() << log().arg(u"Auto answer is enabled, accepting incoming call"_s);
    // Audio only; the record file and the account the call was created with are kept.
    auto params = m_core->createCallParams(call);
    params->enableAudio(true);
    params->enableVideo(false);
    if (newCallsBlocked())
        return false;
    if (call->acceptWithParams(params) != 0)
        return false;
    const auto callLog = call->getCallLog();
    const QString callId = callLog ? app(callLog->getCallId()) : QString();
    if (IApplicationPort *application = IApplicationPort::instance())
        application->showAutoAnsweredCall(callId);
    return true;
}

// --- Authentication requests -----------------------------------------------------------------

void CoreModel::onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &core,
                                          const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    if (method == tavrel::AuthMethod::Bearer && authInfo) {
        const QString server = app(authInfo->getAuthorizationServer());
        const QString user = app(authInfo->getUsername());
        const QString realm = app(authInfo->getRealm());
        if (!server.isEmpty()) {
            qDebug().noquote() << u"onAuthenticationRequested for Bearer. Initialize OpenID connection for "_s + user +
                                      u"@"_s + realm + u" at "_s + server;
            const QString key = user + u"@"_s + realm + u" "_s + server;
            // A previous connection under the key stays a child of this object and keeps running.
            auto *oidc = new OIDCModel(authInfo, this);
            m_oidcModels.insert(key, oidc);
            const QString context = log().arg(u"void CoreModel::onAuthenticationRequested()"_s);
            connect(oidc, &OIDCModel::timeoutTimerStarted, this, [this, context] {
                Thread::mustBeInTavrelThread(context);
                emit timeoutTimerStarted();
                qDebug().noquote() << log().arg(u"start refresh timer"_s);
            });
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
            connect(this, &CoreModel::forceOidcTimeout, oidc, [this, oidc] {
                qDebug().noquote() << log().arg(u"Force OIDC timeout"_s);
                if (oidc->isTimerRunning())
                    oidc->forceTimeout();
            });
        }
    }
    emit authenticationRequested(core, authInfo, method);
}

void CoreModel::refreshOidcRemainingTime() {
    // QMap iterates in key order.
    for (auto it = m_oidcModels.cbegin(); it != m_oidcModels.cend(); ++it) {
        if (it.value() && it.value()->isTimerRunning())
            emit oidcRemainingTimeBeforeTimeoutChanged(it.value()->getRemainingTimeBeforeTimeOut());
    }
}

// --- History sweep and configured country ----------------------------------------------------

void CoreModel::sweepHistory() {
    Thread::mustBeInTavrelThread(u"void CoreModel::sweepHistory()"_s);
    if (!m_core || m_core->getGlobalState() != tavrel::GlobalState::On)
        return;
    if (!m_historyRetention)
        m_historyRetention = std::make_unique<HistoryRetention>();
    const int days = m_core->getConfig()->getInt(SettingsModel::UiSection, kRetentionDaysKey, 0);
    const auto outcome =
        sweepCallHistory(*m_historyRetention, m_core, days, QDateTime::currentSecsSinceEpoch());
    if (m_voicemailService)
        m_voicemailService->reconcile();

    if (m_sipStore) {
        QSet<QString> live;
        const auto addKey = [&live](const std::shared_ptr<tavrel::CallLog> &callLog) {
            if (!callLog)
                return;
            const auto local = callLog->getLocalAddress();
            if (!local)
                return;
            live.insert(CallHistory::SipStore::key(app(local->asStringUriOnly()), app(callLog->getCallId())));
        };
        const int limit = m_core->getMaxCallLogs();
        m_core->setMaxCallLogs(-1);
        for (const auto &callLog : m_core->getCallLogs())
            addKey(callLog);
        m_core->setMaxCallLogs(limit);
        // Calls in progress keep their files even when their log is not listed.
        for (const auto &call : m_core->getCalls())
            addKey(call->getCallLog());
        if (!m_sipStore->reconcile(live))
            qWarning().noquote() << log().arg(u"History outcome cleanup failed; will retry"_s);
    }

    if (outcome.removed > 0 || outcome.failed > 0)
        emit callHistoryPruned();
    if (outcome.failed > 0)
        qWarning().noquote() << log().arg(u"Call history retention encountered a storage failure; will retry"_s);
}

void CoreModel::refreshConfiguredCountry() {
    Thread::mustBeInTavrelThread(log().arg(u"void CoreModel::refreshConfiguredCountry()"_s));
    ConfiguredCountry::set(m_core ? RemotePartySdkAdapter::configuredCountryCode(tavrel::toC(m_core.get()))
                                  : QString());
}
