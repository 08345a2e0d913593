#include "CoreModel.h"

#include "AccountWireParity.h"
#include "ContactParameters.h"
#include "SecurityPolicy.h"

#include "model/auth/NativeSecureKeyStore.h"
#include "model/edge/EdgeService.h"
#include "model/edge/EdgeTlsPinning.h"
#include "model/logger/LoggerModel.h"
#include "model/logger/LogsDefaultOn.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"

#include "app/App.h"
#include "sdk/Factory.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/crash/SentryScrub.h"
#include "tool/network/NetworkReachabilityWatch.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include <QMutex>
#include <QThread>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CoreModel)

std::shared_ptr<CoreModel> CoreModel::gCoreModel;

namespace {

// The provider's own SIP service: build values of the provider.
#ifndef RURU_PROVIDER_SIP_DOMAIN
#define RURU_PROVIDER_SIP_DOMAIN "sip.rururarezov.example"
#endif
#ifndef RURU_PROVIDER_FORMER_LOG_UPLOAD_URL
#define RURU_PROVIDER_FORMER_LOG_UPLOAD_URL "https://logs.rururarezov.example/upload"
#endif
const std::string kProviderSipDomain = RURU_PROVIDER_SIP_DOMAIN;
const std::string kFormerLogUploadUrl = RURU_PROVIDER_FORMER_LOG_UPLOAD_URL;
const char kDefaultContactMessageExpireValue[] = "2419200"; // 28 days, in seconds
const char kUserAgentVersion[] = "5.5.39-7-g8f6d951ac";
constexpr int kIterateIntervalMs = 20;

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
        App *app = App::getInstance();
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
    if (m_iterateTimer)
        m_iterateTimer->stop();
    if (m_core && m_core->getGlobalState() == tavrel::GlobalState::On)
        m_core->stop();
    setMonitor(nullptr);
    m_core.reset();
    m_logger.reset();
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
    profile.appDataDirectory = appData;
    profile.configFile = Paths::getConfigFilePath(m_configPath, false);
    profile.logsDirectory = Paths::getLogsDirPath();
    profile.databases = {Paths::getDatabaseFilePath(), appData + u"/call-history.db"_s,
                         Paths::getFriendsListFilePath(), Paths::getVantaDatabasePath(),
                         Paths::getMessageHistoryFilePath(), appData + u"/zidcache"_s};
    NativeSecureKeyStore keyStore;
    if (!m_secureStorage.prepare(profile, keyStore, {}))
        return false;

    // 2-4. Logs in the profile, factory folders, TLS pin check.
    m_logger->setStorageReady(profile.logsDirectory);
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
    m_core->enableFriendListSubscription(false);

    // 20. The core runs only while this timer fires; the timer is the context, so iterate()
    // always runs in the SDK thread.
    m_iterateTimer = new QTimer(this);
    m_iterateTimer->setInterval(kIterateIntervalMs);
    std::shared_ptr<tavrel::Core> core = m_core;
    connect(m_iterateTimer, &QTimer::timeout, m_iterateTimer, [core] { core->iterate(); });
    m_iterateTimer->start();

    // 21. Network watch; without a backend the SDK's own network handling stays in force.
    delete m_networkWatch;
    m_networkWatch = new NetworkReachabilityWatch(this);
    if (m_networkWatch->start(std::make_unique<CoreNetworkReachabilityPort>(m_core)))
        qInfo().noquote() << "Network watch: QNetworkInformation backend connected";
    else
        qWarning().noquote()
            << "Network watch: no QNetworkInformation backend; relying on the SDK's own network handling";

    m_initialized = true;
    return true;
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
    // The host name is checked until a pinned edge is known for the endpoint (see
    // enforceSecurityPolicy); an unpinned server is never trusted on its chain alone.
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
    // Only a pinned edge may rely on its pin instead of the host-name check.
    m_core->verifyServerCn(!EdgeTlsPinning::hasExpectedPeer());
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
        // The SDK has no video activation policy object: video is off in this program, and the
        // [video] keys above are what a policy would be built from.
        qInfo().noquote() << log().arg(u"Migrating Video Policy for version 9. automatically_accept_direction = 2"_s);
    }
    config->setInt(SettingsModel::UiSection, Constants::RcVersionName, RcVersionCurrent);
    // Written at once: a crash before the orderly stop must not run the steps a second time.
    config->sync();
}
