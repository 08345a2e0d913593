#include "App.h"

#include "app/AppFacadePort.h"
#include "app/AppGuiApplicationPort.h"
#include "app/AuthChallengeLogListener.h"
#include "app/CliModel.h"
#include "app/CommandLineOptions.h"
#include "app/SdkLineAuthPort.h"
#include "tool/desktop/CallbackHelper.h"
#include "tool/notification/EventCountNotifier.h"
#include "sdk/AuthInfo.h"
#include "sdk/LoggingService.h"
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
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/HttpOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "core/predial/HttpPreDialFetcher.h"
#include "core/predial/PreDialCache.h"
#include "core/predial/PreDialCore.h"
#include "core/predial/PreDialGate.h"
#include "core/tts/HttpTtsApi.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "tool/number/ConfiguredCountry.h"
#include "platform/AgentModeClient.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "app/FPSCounter.h"
#include "app/LegacyAuthMigration.h"
#include "app/LockEventFilter.h"
#include "app/SmokeSignIn.h"
#include "model/auth/AccountManager.h"
#include "core/edge/EdgeStatusCore.h"
#include "model/edge/EdgeService.h"
#include "core/setting/SettingsCore.h"
#include "core/translator/DefaultTranslatorCore.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "core/phonenumber/PhoneNumber.h"
#include "core/phonenumber/PhoneNumberProxy.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountDeviceGui.h"
#include "core/account/AccountDeviceProxy.h"
#include "core/account/AccountGui.h"
#include "core/account/AccountList.h"
#include "core/account/AccountProxy.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "core/login/LoginPage.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/thread/VariantObject.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryScrub.h"
#include "tool/logger/QtLogger.h"
#include "tool/logger/StartupTrace.h"
#include "tool/focus/EnterKeyActivator.h"
#include "tool/accessibility/AccessibilityHelper.h"
#include "tool/accessibility/Announcer.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/focus/FocusHelper.h"
#include "tool/focus/FocusNavigator.h"
#include "tool/image/ImageProvider.h"

#include "tool/desktop/DesktopTools.h"
#include "tool/enum/EnumsToString.h"
#include "tool/list/VariantList.h"
#include "core/call/CallProxy.h"
#include "core/call/CameraGui.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ConferenceGui.h"
#include "core/conference/ConferenceInfoGui.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/media/SoundPlayerGui.h"
#include "core/media/VideoSourceDescriptorGui.h"
#include "core/friend/FriendCore.h"
#include "core/friend/FriendGui.h"
#include "core/update/HttpUpdateFetcher.h"
#include "core/update/NotifyOnlyInstaller.h"
#include "core/update/SystemClock.h"
#include "core/update/UpdateCore.h"
#include "core/update/UpdateInstallGuard.h"
#include "core/update/UpdatePlatform.h"
#include "core/update/UpdateStateFile.h"

#include <QAction>
#include <QCryptographicHash>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QDir>
#include <QDirIterator>
#include <QQmlComponent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTextStream>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
#include <QQmlContext>
#include <QQmlEngine>

DEFINE_ABSTRACT_OBJECT(App)

namespace {
// SDK thread: the tag follows the edge the status shows, else the one used last; no edge, no
// tag.
void setSentryEdgeHost(const QString &edgeName) {
    const auto owner = CoreModel::getInstance();
    if (!owner || !owner->getCore())
        return;
    const QString name = edgeName.isEmpty() ? EdgeService::lastUsedEdgeName() : edgeName;
    const auto edge = EdgeService::shownEdge(name);
    SentryReporter::setEdgeHost(edge ? edge->host : QString());
}

// SDK thread: the download folder as the setting stores it (possibly empty). A folder that
// does not exist yet is made private to the user; an existing one keeps its rights.
QString chatFileFolder() {
    const auto settings = SettingsModel::getInstance();
    const QString folder = settings ? settings->getDownloadFolder() : QString();
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !Paths::makePrivateDirectory(folder))
        qWarning().noquote() << u"[App]: the chat file folder could not be made:"_s << folder;
    return folder;
}

// SDK thread: the download folder changed; the core looks for chat files in the new folder
// too, after the ones it had (the earlier ones stay, for the files already received there).
void addChatFileFolder() {
    const QString folder = chatFileFolder();
    qInfo().noquote() << u"Download folder has changed, add core chat message file directory"_s << folder;
    const auto owner = CoreModel::getInstance();
    const auto core = owner ? owner->getCore() : nullptr;
    if (!core)
        return;
    auto folders = core->getChatMessageFilesDirectories();
    folders.push_back(Utils::appStringToCoreString(folder));
    core->setChatMessageFilesDirectories(folders);
}

// Secondaries forward their command, the modes select the session bus, and the time-out is
// carried along unused by the base class.
constexpr bool AllowSecondary = true;
constexpr int SingleModes = 0x19;
constexpr int SingleTimeout = 1000;
// The bus default time-out for each forwarded message.
constexpr int ForwardTimeout = -1;
constexpr int DateTimerMs = 60000;
constexpr int OidcTimerMs = 1000;
constexpr int ThreadPollMs = 100;
constexpr int DrainMs = 500;
// How the SDK orders video codecs: by the priority the configuration gives them.
constexpr int VideoCodecPriorityPolicy = 1;
// How long a crash-report test waits for queued reports before it aborts.
constexpr int SentryTestFlushMs = 2000;

const QString ApplicationName = u"rururarezov"_s;
const QString ProductName = u"RururarEzov"_s;
const QString EntryFileName = u"rururarezov.desktop"_s;
const QString IconBaseName = u"rururarezov"_s;
const QString WindowIconPath = u":/data/image/logo.svg"_s;
const QString LanguagePath = u":/data/languages/"_s;
const QString MainWindowUrl = u"qrc:/qt/qml/Tavrel/view/Page/Window/Main/MainWindow.qml"_s;
// A smoke run's platform: nothing listens there, so nothing leaves the machine.
const QString SmokePlatformUrl = QLatin1String(SmokeSignIn::kLoopbackConsole);
const QString PortalTokenService = u"RururarEzov"_s;
const QString PortalTokenKey = u"portal-refresh-token"_s;
constexpr int AgentStatsRefreshMs = 30000;
// The update server's base URL: https, path "/phone".
const QString UpdateBaseUrl = QStringLiteral(RURU_UPDATE_BASE_URL);
constexpr int AgentStatsAfterCallMs = 2000;
// What the pre-dial cache keeps: each context for ten minutes, at most 200 numbers.
constexpr qint64 PreDialCacheTtlMs = 600000;
constexpr int PreDialCacheEntries = 200;
const QString CallsWindowUrl = u"qrc:/qt/qml/Tavrel/view/Page/Window/Call/CallsWindow.qml"_s;
constexpr int VoicemailAlertMs = 8000;
// How long a line refused as Forbidden keeps its stored secret: a new sign-in, a typed password
// or a successful registration meanwhile keeps it for good.
constexpr int ForbiddenGraceMs = 3000;
const QString LineSecretKeyPrefix = u"line-secret/"_s;
const QString TrayMenuStyle =
    u"QMenu { background-color: #111111; color: #F4F1E9; border: 1px solid #262626; padding: 4px; }"
    "QMenu::item { padding: 6px 20px; border-radius: 4px; }"
    "QMenu::item:selected { background-color: #C7F542; color: #000000; }"
    "QMenu::separator { height: 1px; background: #262626; margin: 4px 8px; }"_s;
const QString FlatpakApplicationId = QStringLiteral(RURU_FLATPAK_ID);
const QStringList FontDirectories = {u":/font/"_s, u":/emoji/font/"_s, u":/linux/font/"_s};
// The one-colour emoji family of the resources, which the colour one falls back to.
const QString EmojiFallbackFamily = u"Noto Emoji"_s;

// Registers a font of the resources. One stored uncompressed (all of ours: font files do not
// compress) is handed over in place: the resources live as long as the process, so the font
// database needs no copy of its bytes, and only the parts of the file that are read get paged
// in. Any other is read as a file.
int addResourceFont(const QString &path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    return QFontDatabase::addApplicationFont(path);
}

QString homeFolder(const char *suffix) {
    return QDir::homePath() + QString::fromLatin1(suffix);
}

// Loads the catalogue of the locale and installs the translator; on success the locale becomes
// the process default.
bool installLocale(QTranslator *translator, const QLocale &locale) {
    qInfo().noquote() << u"install locale %1"_s.arg(locale.name());
    // Tries "de_AT.qm", "de_AT", "de.qm", "de" in turn.
    if (!translator->load(locale.name(), LanguagePath))
        return false;
    if (!QCoreApplication::installTranslator(translator))
        return false;
    QLocale::setDefault(locale);
    return true;
}

} // namespace

// Reserved characters make a double-quoted argument in which ", `, $ and \ are escaped; then
// the string rules of desktop entries escape every backslash again and the control characters.
// A percent sign, which would start a field code, is doubled.
QString App::desktopExecArgument(const QString &argument) {
    static const QString Reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || Reserved.contains(c);
    QString quoted;
    if (needsQuotes) {
        quoted += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += u"\\\\"_s;
        else if (c == u'\n')
            value += u"\\n"_s;
        else if (c == u'\t')
            value += u"\\t"_s;
        else if (c == u'\r')
            value += u"\\r"_s;
        else if (c == u'%')
            value += u"%%"_s;
        else
            value += c;
    }
    return value;
}

QString App::autoStartDirectory() {
    static const QString dir = homeFolder("/.config/autostart/");
    return dir;
}

QString App::applicationsDirectory() {
    static const QString dir = homeFolder("/.local/share/applications/");
    return dir;
}

QString App::iconsDirectory() {
    static const QString dir = homeFolder("/.local/share/icons/hicolor/scalable/apps/");
    return dir;
}

QString App::testInstanceId() {
    return CommandLineOptions::testInstanceId(QCoreApplication::instance() ? QCoreApplication::arguments()
                                                                           : QStringList());
}

bool App::isTestInstance() {
    return !testInstanceId().isEmpty();
}

bool App::updateDisabled() {
    return qgetenv("RURURAREZOV_UPDATE_DISABLED") == "1";
}

bool App::selfUpdateDisabled() {
    return updateDisabled() || !testInstanceId().isEmpty();
}

App::App(int &argc, char *argv[])
    : SingleApplication(argc, argv, AllowSecondary, SingleApplication::Modes::fromInt(SingleModes), SingleTimeout),
      m_locale(QLocale::system()) {
    StartupTrace::mark("Qt application and single instance");
    // Relative package paths resolve next to the executable.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QThread::currentThread()->setPriority(QThread::HighPriority);
    qDebug().noquote() << log().arg(u"app thread is"_s) << QThread::currentThread();

    // A sign-in smoke run talks to no real platform or edge.
    const QString instanceId = testInstanceId();
    m_edgeNetworkingEnabled = !SmokeSignIn::requested(QCoreApplication::arguments(), instanceId);
    // The sign-in tells the application of every line secret it stored.
    AccountManager::setLineSecretRotatedHandler([this](const QString &keyId) { lineSecretRotated(keyId); });
    m_edgeStatus = new EdgeStatusCore(this);
    QJSEngine::setObjectOwnership(m_edgeStatus, QJSEngine::CppOwnership);
    m_roleClient = new quillet::platform::PhoneRoleClient(this);
    QJSEngine::setObjectOwnership(m_roleClient, QJSEngine::CppOwnership);
    m_agentModeClient = new quillet::platform::AgentModeClient(this);
    QJSEngine::setObjectOwnership(m_agentModeClient, QJSEngine::CppOwnership);

    qDebug().noquote() << log().arg(u"Starting app with Qt version"_s) << qVersion();
    const QString name = instanceId.isEmpty() ? ApplicationName : ApplicationName + u'-' + instanceId;
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setOrganizationDomain(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(RURU_VERSION));

    // The features, each over the platform's origin; their clients ask the role client for
    // the session token at each request.
    createUpdateCore();
    createAfterCallOutcome(platformBaseUrl());
    createVoicemailGreeting(platformBaseUrl());
    createAgentStats(platformBaseUrl());
    createLineDetails(platformBaseUrl());
    createVoicemailInbox(platformBaseUrl());
    createPreDial(platformBaseUrl());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    setWindowIcon(QIcon(WindowIconPath));
    m_oidcTimer.setInterval(OidcTimerMs);
    m_oidcTimer.setSingleShot(false);
    m_thread = new Thread(this);
    // The SIP stack's log feeds the challenge tracker from the first line on.
    m_authChallengeLogListener = std::make_shared<AuthChallengeLogListener>(&m_authChallengeTracker);
    tavrel::LoggingService::get()->addListener(m_authChallengeLogListener);
    m_forbiddenGraceScheduler = [this](std::function<void()> expired) {
        QTimer::singleShot(ForbiddenGraceMs, Qt::CoarseTimer, this, std::move(expired));
    };
    // The lower layers reach the application only through what it registers here.
    Thread::registerApplication(m_thread);
    IApplicationPort::setInstance(this);
    m_facadePort = std::make_unique<AppFacadePort>(*this);
    IFacadePort::setInstance(m_facadePort.get());
    m_guiApplicationPort = std::make_unique<AppGuiApplicationPort>(*this);
    IGuiApplicationPort::setInstance(m_guiApplicationPort.get());
    // The command line may end the process on the spot (help, version, a bad option), without
    // the application object's teardown: nothing that only that teardown frees (the fonts'
    // database) is made before it.
    init();
    StartupTrace::mark("command line, translators, SDK thread");
    initFonts();
    StartupTrace::mark("fonts");
    // After the command line, which may end the process: drawing the logo brings up the font
    // database, which only the teardown frees.
    // The tray badge paints on the tray icon while there is one; it blinks unless the user
    // turned that off (before the core owner is ready, it blinks).
    EventCountNotifier::Environment badge;
    badge.trayIcon = [this] { return m_sysTrayIcon; };
    badge.hideCounter = [this] { return m_settings && m_settings->getHideNotificationCounter(); };
    badge.blink = [] {
        const auto owner = CoreModel::getInstance();
        if (!owner || !owner->isInitialized())
            return true;
        const auto settings = SettingsModel::getInstance();
        return !settings || settings->isSystrayNotificationBlinkEnabled();
    };
    m_eventCountNotifier = new EventCountNotifier(std::move(badge), this);

    qInfo().noquote() << log().arg(u"Starting application %1 %2 %3 %4"_s.arg(
                             ProductName, u"(bin:"_s, ApplicationName,
                             u"). Version:%1 Os:%2 Qt:%3"_s.arg(applicationVersion(), Utils::getOsProduct(),
                                                                  QString::fromLatin1(qVersion()))));
    qInfo().noquote() << log().arg(u"at "_s + QDir().absolutePath());

    m_currentDate = QDate::currentDate();
    m_autoStart = autoStartEnabled();
    m_dateTimer.setInterval(DateTimerMs);
    m_dateTimer.setSingleShot(false);
    connect(&m_dateTimer, &QTimer::timeout, this, [this] {
        const QDate today = QDate::currentDate();
        if (today != m_currentDate) {
            m_currentDate = today;
            emit currentDateChanged();
        }
    });
    m_dateTimer.start();
    exportDesktopFile();
}

App::~App() {
    // Without clean() (tests that only needed the SDK thread), the thread still must not
    // outlive the application object.
    if (m_thread && m_thread->isRunning()) {
        m_thread->exit(0);
        m_thread->wait();
    }
    if (IApplicationPort::instance() == this)
        IApplicationPort::setInstance(nullptr);
    if (IFacadePort::instance() == m_facadePort.get())
        IFacadePort::setInstance(nullptr);
    if (IGuiApplicationPort::instance() == m_guiApplicationPort.get())
        IGuiApplicationPort::setInstance(nullptr);
    // The SDK thread is stopped: nothing calls the handler that names this object any more.
    AccountManager::setLineSecretRotatedHandler({});
    Thread::unregisterApplication();
    // The tracker goes with this object; the logging service lives on.
    tavrel::LoggingService::get()->removeListener(m_authChallengeLogListener);
    // The click-to-call path gates with this object's gate no longer.
    if (m_preDialGate && PreDialGate::shared() == m_preDialGate)
        PreDialGate::setShared(nullptr);
}

App *App::getInstance() {
    return qobject_cast<App *>(QCoreApplication::instance());
}

Thread *App::getTavrelThread() {
    App *app = getInstance();
    return app ? app->m_thread : nullptr;
}

void App::init() {
    if (m_initialized)
        return;
    m_initialized = true;
    m_defaultTranslator = new DefaultTranslatorCore(this);
    m_translator = new DefaultTranslatorCore(this);
    initLocale();

    createCommandParser();
    processCommandLine();

    qInfo().noquote() << log().arg(u"Starting Thread"_s);
    m_thread->start(QThread::InheritPriority);
    // Checked first, then at most ThreadPollMs between checks; a wait ends as soon as the
    // thread has made its context object.
    while (!m_thread->getThreadId())
        m_thread->waitForThreadId(ThreadPollMs);
    qInfo().noquote() << log().arg(u"Display server : %1"_s.arg(QGuiApplication::platformName()));
}

void App::createCommandParser() {
    CommandLineOptions::addTo(m_parser, [this](const char *id) { return tr(id); });
}

void App::processCommandLine() {
    if (!m_parser.parse(QCoreApplication::arguments())) {
        std::fputs(qPrintable(applicationName() + u": "_s + m_parser.errorText() + u'\n'), stderr);
        std::exit(EXIT_FAILURE);
    }
    if (m_parser.isSet(u"help"_s)) {
        std::fputs(qPrintable(CommandLineOptions::helpText(m_parser, QCoreApplication::arguments().value(0))), stdout);
        std::exit(EXIT_SUCCESS);
    }
    if (m_parser.isSet(u"version"_s)) {
        std::fputs(qPrintable(applicationName() + u' ' + applicationVersion() + u'\n'), stdout);
        std::exit(EXIT_SUCCESS);
    }
}

void App::initLocale() {
    m_locale = QLocale(QLocale::English);
    if (!installLocale(m_defaultTranslator, m_locale))
        qFatal("Unable to install default translator.");
    const QString forced = qEnvironmentVariable("TAVREL_FORCE_LANGUAGE");
    qInfo().noquote() << log().arg(u"TAVREL_FORCE_LANGUAGE=%1"_s.arg(forced));
    const QLocale wanted = forced.isEmpty() ? QLocale(QLocale::system().name()) : QLocale(forced);
    if (installLocale(m_translator, wanted)) {
        qDebug().noquote() << log().arg(u"installed sys locale"_s) << wanted.name();
        setLocale(wanted.name());
    }
}

void App::initFonts() {
    qInfo().noquote() << log().arg(u"Loading Fonts"_s);
    QStringList families;
    QStringList refused;
    for (const QString &folder : FontDirectories) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const int id = addResourceFont(path);
            if (id < 0) {
                // Licence texts sit beside the fonts and are expected to be refused.
                if (!QFileInfo(path).fileName().startsWith(u"LICENSE"_s))
                    refused << path;
                continue;
            }
            families << QFontDatabase::applicationFontFamilies(id);
        }
    }
    families.removeDuplicates();
    qInfo().noquote() << log().arg(u"Font families loaded:\n\t"_s + families.join(u"\n\t"_s));
    // The style falls back to the next family (and Qt to the system's); one line says why.
    if (!refused.isEmpty())
        qWarning().noquote() << log().arg(u"Fonts not loaded, their families fall back: %1"_s.arg(refused.join(u", "_s)));
    checkEmojiFont(QString::fromLatin1(Constants::DefaultEmojiFont));
}

bool App::checkEmojiFont(const QString &colourFamily) {
    if (QFontDatabase::hasFamily(colourFamily))
        return true;
    const QString fallback = QFontDatabase::hasFamily(EmojiFallbackFamily) ? EmojiFallbackFamily : QString();
    if (!fallback.isEmpty())
        QFont::insertSubstitution(colourFamily, fallback);
    const QString drawnWith = fallback.isEmpty() ? u"the system's fonts"_s : u"\"%1\""_s.arg(fallback);
    qWarning().noquote() << u"[App]: Colour emoji font \"%1\" not found (install fonts-noto-color-emoji): emoji are "
                            u"drawn with %2"_s.arg(colourFamily, drawnWith);
    return false;
}

void App::setLocale(const QString &name) {
    m_locale = name.isEmpty() ? QLocale(QLocale::system().name()) : QLocale(name);
    emit localeChanged();
}

void App::initCore() {
    Thread::mustBeInMainThread(log().arg(u"void App::initCore()"_s));
    std::shared_ptr<CoreModel> coreModel = CoreModel::getInstance();
    if (coreModel)
        qDebug().noquote() << log().arg(u"CoreModel already exists, juste start core"_s);
    else
        coreModel = CoreModel::create(QString(), m_thread);
    if (m_parser.isSet(u"verbose"_s))
        QtLogger::enableVerbose(true);
    if (m_parser.isSet(u"qt-logs-only"_s))
        QtLogger::enableQtOnly(true);
    qDebug().noquote() << log().arg(u"core thread is"_s) << m_thread;
    // Account presence follows the number of calls; the request comes from the SDK thread.
    if (coreModel)
        connect(coreModel.get(), &CoreModel::accountsPresenceRequested, this, &App::setAccountsPresence,
                Qt::UniqueConnection);
    QObject *context = m_thread ? m_thread->getThreadId() : nullptr;
    if (!context) {
        qCritical().noquote() << log().arg(u"the SDK thread does not run: the core cannot start"_s);
        return;
    }

    QSharedPointer<SettingsCore> settings = m_settings;
    QMetaObject::invokeMethod(
        context,
        [this, coreModel, settings]() mutable {
            qInfo().noquote() << log().arg(u"Updating downloaded codec files"_s);
            ToolModel::updateCodecs();
            qInfo().noquote() << log().arg(u"Starting Core"_s);
            if (!coreModel->start()) {
                // A refused profile keeps its own title; a later failure says what failed.
                const bool storage = !coreModel->storageReady();
                const QString title = startFailureTitle(!storage);
                const QString text =
                    storage ? coreModel->storageFailureMessage() : coreModel->startFailureMessage();
                QMetaObject::invokeMethod(
                    this, [this, title, text] { showStartFailure(title, text); }, Qt::QueuedConnection);
                return;
            }
            ToolModel::loadDownloadedCodecs();
            const auto core = coreModel->getCore();
            if (const auto config = core ? core->getConfig() : nullptr) {
                NativeSecureKeyStore store;
                LegacyAuthMigration::run(config, store);
            }
            primeSentryScrubSecrets(core);
            if (!settings) {
                qDebug().noquote() << log().arg(u"Creating SettingsModel"_s);
                SettingsModel::create();
                qDebug().noquote() << log().arg(u"Creating SettingsCore"_s);
                settings = SettingsCore::create();
                m_settings = settings;
                // Crash reporting follows the consent the user gives or takes back.
                if (const auto created = SettingsModel::getInstance())
                    connect(created.get(), &SettingsModel::crashReporterEnabledChanged, this,
                            &App::onCrashReportConsentChanged, Qt::QueuedConnection);
            }
            const auto settingsModel = SettingsModel::getInstance();
            const bool consent = settingsModel && settingsModel->getCrashReporterEnabled();
            // The edge service lives with the core owner in the SDK thread; a sign-in smoke run
            // talks to no edge.
            if (m_edgeNetworkingEnabled) {
                auto *edges = new EdgeService(m_edgeStatus, coreModel.get());
                edges->start();
            }
            setSentryEdgeHost(QString());
            removeLegacyCallerIdSections();
            coreModel->setPathsAfterCreation();
            if (core) {
                // The SDK reads its codec order policy from the configuration.
                qDebug().noquote() << log().arg(u"Setting Video Codec Priority Policy"_s);
                core->getConfig()->setInt("video", "codec_priority_policy", VideoCodecPriorityPolicy);
            }
            if (core) {
                // Received chat files go to the download folder; a new folder is added after it.
                core->setChatMessageFilesDirectories({Utils::appStringToCoreString(chatFileFolder())});
                core->enableChatMessageFilesDeletion(true);
            }
            if (settingsModel)
                connect(settingsModel.get(), &SettingsModel::downloadFolderChanged, coreModel.get(),
                        [] { addChatFileFolder(); });
            qDebug().noquote() << log().arg(u"Creating Ui"_s);
            QMetaObject::invokeMethod(
                this, [this, settings, consent] { buildUi(settings, consent); }, Qt::QueuedConnection);
        },
        Qt::BlockingQueuedConnection);
}

void App::onCrashReportConsentChanged(bool consent) {
    Thread::mustBeInMainThread(log().arg(u"void App::onCrashReportConsentChanged(bool)"_s));
    if (!consent) {
        SentryReporter::withdraw(sentryOptions(false));
        return;
    }
    if (!SentryReporter::isActive() && SentryReporter::start(sentryOptions(true)))
        updateSentryEdgeTag();
}

void App::showStartFailure(const QString &title, const QString &text) {
    QMessageBox box(QMessageBox::Critical, tr(qPrintable(title)), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::NoButton);
    box.exec();
    QCoreApplication::exit(1);
}

void App::buildUi(const QSharedPointer<SettingsCore> &settings, bool crashReportConsent) {
    Thread::mustBeInMainThread(log().arg(u"void App::buildUi()"_s));
    // Crash reporting starts only with the user's consent. The edge tag is kept either way, so
    // that reports carry it as soon as reporting starts.
    const bool reporting = SentryReporter::start(sentryOptions(crashReportConsent));
    updateSentryEdgeTag();
    connect(m_edgeStatus, &EdgeStatusCore::changed, this, &App::updateSentryEdgeTag, Qt::UniqueConnection);
    if (m_parser.isSet(u"sentry-test-crash"_s)) {
        if (reporting) {
            SentryReporter::flush(SentryTestFlushMs);
            SentryReporter::crashForTest();
        }
        std::fputs("Sentry test crash skipped: reporting is disabled.\n", stderr);
        // The SDK thread still runs: static destructors would pull the core from under it.
        std::fflush(nullptr);
        std::_Exit(2);
    }
    StartupTrace::mark("event loop: UI step");
    if (!m_engine)
        m_engine = new QQmlApplicationEngine(this);
    m_settings = settings;
    // The inbox masks numbers and names while the privacy mode is on.
    if (m_voicemailInbox && m_settings) {
        m_voicemailInbox->setPrivacyMode(m_settings->getPrivacyMode());
        const QPointer<SettingsCore> privacySource = m_settings.get();
        connect(m_settings.get(), &SettingsCore::privacyModeChanged, m_voicemailInbox, [this, privacySource] {
            if (m_voicemailInbox && privacySource)
                m_voicemailInbox->setPrivacyMode(privacySource->getPrivacyMode());
        });
    }
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    // What the documents reach from the application side: types, singletons, image providers
    // and the focus navigator.
    initCppInterfaces();
    initQmlEngine(m_engine);
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    if (m_settings) {
        QQmlEngine::setObjectOwnership(m_settings.get(), QQmlEngine::CppOwnership);
        setLocale(m_settings->getConfigLocale());
        connect(m_settings.get(), &SettingsCore::configLocaleChanged, this, [this] {
            Thread::mustBeInMainThread(log().arg(u"configLocaleChanged"_s));
            if (m_settings)
                setLocale(m_settings->getConfigLocale());
        });
        setAutoStart(m_settings->getAutoStart());
        setQuitOnLastWindowClosed(m_settings->getExitOnClose());
        connect(m_settings.get(), &SettingsCore::autoStartChanged, this,
                [this] { setAutoStart(m_settings && m_settings->getAutoStart()); });
        connect(m_settings.get(), &SettingsCore::exitOnCloseChanged, this, &App::onExitOnCloseChanged,
                Qt::UniqueConnection);
    }
    // The lists exist from the first moment the core runs.
    if (m_coreStarted)
        buildLists();
    else if (!m_listStep)
        m_listStep = connect(this, &App::coreStartedChanged, this, &App::buildLists);
    setupAccountList();
    if (!m_mainWindow) {
        // The engine is the context: clean() may delete it, and its objects, before the queued
        // call runs, and the call must go with it then.
        connect(
            m_engine, &QQmlApplicationEngine::objectCreated, m_engine,
            [this](QObject *object, const QUrl &url) {
                if (url.toString() == MainWindowUrl)
                    onMainWindowCreated(object);
            },
            Qt::QueuedConnection);
        StartupTrace::mark("QML engine and types");
        m_engine->load(QUrl(MainWindowUrl));
    }
    emit uiBuilt();
}

void App::onMainWindowCreated(QObject *window) {
    if (!window) {
        qCritical().noquote() << log().arg(u"MainWindow.qml couldn't be load. The app will exit"_s);
        QCoreApplication::exit(-1);
        return;
    }
    StartupTrace::mark("main window created");
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(window); quickWindow && StartupTrace::enabled())
        connect(quickWindow, &QQuickWindow::frameSwapped, quickWindow,
                [] { StartupTrace::finish("first frame"); }, Qt::DirectConnection);
    setMainWindow(window);
    startSmokeSignIn(window);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        setSysTrayIcon();
    else
        qWarning() << "System tray not found on this system.";
    if (auto *quickWindow = qobject_cast<QWindow *>(window)) {
        if (!m_parser.isSet(u"minimized"_s)) {
            quickWindow->show();
            quickWindow->requestActivate();
        }
    }
    // The shortcuts object is process-wide and serves the main window; nothing is kept here.
    qDebug().noquote() << log().arg(u"Creating KeyboardShortcuts"_s);
    KeyboardShortcuts::create(qobject_cast<QQuickWindow *>(window), keyboardShortcutsBackend());
}

void App::startSmokeSignIn(QObject *window) {
    if (m_smokeSignIn)
        return;
    const QString instanceId = testInstanceId();
    if (SmokeSignIn::requested(QCoreApplication::arguments(), instanceId)) {
        m_smokeSignIn = new SmokeSignIn(instanceId, m_engine, qobject_cast<QQuickWindow *>(window), this);
        m_smokeSignIn->start();
    } else if (m_parser.isSet(QLatin1String(SmokeSignIn::kOption))) {
        qWarning().noquote() << log().arg(u"--smoke-sign-in ignored: it needs --test-instance"_s);
    }
}

void App::onExitOnCloseChanged() {
    if (!m_settings)
        return;
    setQuitOnLastWindowClosed(m_settings->getExitOnClose());
    setAutoStart(m_settings->getAutoStart());
    // The show/hide entry exists only while closing the window keeps the program running.
    if (m_sysTrayIcon)
        setSysTrayIcon();
}

QString App::startFailureTitle(bool storageReady) {
    return storageReady ? u"Phone core could not start"_qs : u"Encrypted storage unavailable"_qs;
}

void App::clean() {
    if (m_cleaned)
        return;
    m_cleaned = true;
    m_dateTimer.stop();
    m_oidcTimer.stop();
    // 1. The UI, which holds QML's references to the GUI-side cores.
    if (m_engine) {
        m_engine->clearComponentCache();
        m_engine->clearSingletons();
        delete m_engine;
        m_engine = nullptr;
    }
    // 2. The GUI-side cores and lists; each lets go of its model through its safe connection.
    m_callList.reset();
    m_accountList.reset();
    m_cliConnection.reset();
    m_coreConnection.reset();
    if (m_sysTrayIcon) {
        delete m_sysTrayIcon->contextMenu();
        delete m_sysTrayIcon;
        m_sysTrayIcon = nullptr;
    }
    m_settings.reset();
    m_notifier.store(nullptr);
    // 3. Results already posted from the SDK thread and deferred deletions are served meanwhile,
    // among them the models the cores above released.
    QTimer::singleShot(DrainMs, this, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    // 4. The SDK thread ends: on its way out it releases the settings model and the core owner,
    // which stops the SDK core and lets go of it. The thread's own objects go with it.
    if (m_thread) {
        m_thread->exit(0);
        m_thread->wait();
        Thread::registerApplication(nullptr);
        delete m_thread;
        m_thread = nullptr;
    }
}

bool App::canRefreshAccount(const std::shared_ptr<tavrel::Account> &account) const {
    Thread::mustBeInTavrelThread(u"[App] line refresh eligibility"_s);
    const auto params = account ? account->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    if (!identity || identity->getUsername().empty() || identity->getDomain().empty())
        return false;
    return m_lineSecretBroker.canRefreshLine(lineSecretKeyId(Utils::coreStringToAppString(identity->getUsername()),
                                                             Utils::coreStringToAppString(identity->getDomain())));
}

// --- Line authentication

LineAuthRequest lineAuthRequest(const std::shared_ptr<const tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    LineAuthRequest request;
    request.digest = method == tavrel::AuthMethod::HttpDigest;
    if (!authInfo)
        return request;
    request.username = Utils::coreStringToAppString(authInfo->getUsername());
    request.domain = Utils::coreStringToAppString(authInfo->getDomain());
    request.realm = Utils::coreStringToAppString(authInfo->getRealm());
    request.hasSecret = !authInfo->getPassword().empty() || !authInfo->getHa1().empty();
    return request;
}

std::shared_ptr<tavrel::Account> accountForAuthInfo(const std::shared_ptr<tavrel::Core> &core,
                                                    const std::shared_ptr<const tavrel::AuthInfo> &authInfo) {
    if (!core || !authInfo)
        return nullptr;
    for (const auto &account : core->getAccountList()) {
        if (!account)
            continue;
        if (const auto own = account->findAuthInfo()) {
            // An account with data of its own is never matched by its identity.
            if (authInfo->isEqualButAlgorithms(own))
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

void App::handleAuthenticationChallenge(const std::shared_ptr<tavrel::Core> &core,
                                        const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    Thread::mustBeInTavrelThread(u"[App] serve line credential"_s);
    const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreLink;
    // Runs later in the GUI thread, outside the SDK's callback.
    auto prompt = [this, weak, core, authInfo, method] {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore([this, core, authInfo, method] { promptReauthentication(core, authInfo, method); });
    };
    SdkLineAuthPort port(core, authInfo, std::move(prompt), accountForAuthInfo(core, authInfo));
    NativeSecureKeyStore store;
    m_lineAuthFlow.onAuthenticationRequested(lineAuthRequest(authInfo, method), port, store);
}

void App::promptReauthentication(const std::shared_ptr<tavrel::Core> &core,
                                 const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) {
    Thread::mustBeInMainThread(log().arg(u"void App::promptReauthentication()"_s));
    QObject *window = m_mainWindow.data();
    if (!window) {
        // Asked again, with the same values, once there is a main window.
        connect(
            this, &App::mainWindowChanged, this,
            [this, core, authInfo, method] { promptReauthentication(core, authInfo, method); },
            Qt::SingleShotConnection);
        return;
    }
    if (method != tavrel::AuthMethod::HttpDigest)
        return;
    qInfo().noquote() << log().arg(u"Received HttpDigest"_s);
    const QString userName = authInfo ? Utils::coreStringToAppString(authInfo->getUsername()) : QString();
    const QString domain = authInfo ? Utils::coreStringToAppString(authInfo->getDomain()) : QString();
    // The window owns the callback object from here: its dialog destroys it.
    auto *callback = new CallbackHelper();
    const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreConnection.toWeakRef();
    connect(
        callback, &CallbackHelper::cb, callback,
        [this, weak, core, authInfo](const QVariant &answer) {
            const QVariant typed = answer;
            if (const auto connection = weak.toStrongRef())
                connection->invokeToModel([this, core, authInfo, typed] { installTypedPassword(core, authInfo, typed); });
        },
        Qt::DirectConnection);
    const bool called = QMetaObject::invokeMethod(window, "reauthenticateAccount", Qt::DirectConnection,
                                                  Q_ARG(QVariant, QVariant(userName)), Q_ARG(QVariant, QVariant(domain)),
                                                  Q_ARG(QVariant, QVariant::fromValue<QObject *>(callback)));
    if (!called) {
        qWarning().noquote() << log().arg(u"the main window cannot ask for a line password"_s);
        delete callback;
    }
}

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
    authInfo->setPassword(Utils::appStringToCoreString(password));
    const QString key = lineSecretKeyId(userName, Utils::coreStringToAppString(authInfo->getDomain()));
    NativeSecureKeyStore store;
    if (m_lineSecretBroker.onPasswordEntered(key, password, store) != 0)
        qWarning().noquote() << log().arg(u"typed line password was not stored in the keychain"_s);
    core->addAuthInfo(authInfo);
    core->refreshRegisters();
}

void App::lineSecretRotated(const QString &key) {
    Thread::mustBeInTavrelThread(u"[App] line secret rotated"_s);
    m_lineSecretBroker.onSecretRotated(key);
    if (!key.startsWith(LineSecretKeyPrefix))
        return;
    const QString rest = key.mid(LineSecretKeyPrefix.size());
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at <= 0 || at == rest.size() - 1)
        return;
    const QString userName = rest.left(at);
    const QString domain = rest.mid(at + 1);
    QMetaObject::invokeMethod(
        this,
        [this, userName, domain] {
            if (m_roleClient)
                detectRole(userName, domain);
        },
        Qt::QueuedConnection);
}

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
                    const bool present = std::find(accounts.begin(), accounts.end(), account) != accounts.end();
                    NativeSecureKeyStore store;
                    m_lineAuthFlow.onForbiddenGraceExpired(lineKey, generation, present, core->getCallsNb() > 0,
                                                           store);
                });
            };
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

void App::sendCommand(bool forceSend) {
    const QStringList arguments = m_parser.positionalArguments();
    // A test instance runs in full beside the user's instance: its commands are its own.
    const bool local = isPrimary() || isTestInstance();
    if (!forceSend) {
        if (local) {
            qDebug().noquote() << log().arg(u"Check with CliModel for commands"_s);
            emit receivedMessage(0, QByteArray());
        }
        return;
    }
    if (!local) {
        if (arguments.isEmpty()) {
            qDebug().noquote() << log().arg(u"No arguments. Sending show command"_s);
            sendMessage(QByteArrayLiteral("show"), ForwardTimeout, SingleApplication::DefaultSend);
            return;
        }
        qDebug().noquote() << log().arg(u"Sending"_s) << arguments;
        for (const QString &argument : arguments)
            sendMessage(argument.toUtf8(), ForwardTimeout, SingleApplication::DefaultSend);
        return;
    }
    if (arguments.isEmpty())
        return;
    qDebug().noquote() << log().arg(u"Executing "_s) << arguments;
    for (const QString &argument : arguments)
        emit receivedMessage(0, argument.toUtf8());
}

void App::setSelf(const QSharedPointer<App> &self) {
    Thread::mustBeInMainThread(log().arg(u"void App::setSelf(QSharedPointer<App>)"_s));
    m_self = self;
    if (self && !m_coreConnection) {
        if (const auto coreModel = CoreModel::getInstance()) {
            m_coreConnection = SafeConnection<App, CoreModel>::create(self, coreModel);
            m_coreLink = m_coreConnection.toWeakRef();
            connectCoreModel();
            initConsoleSupervision();
            createVoicemailComposers();
        }
    }
    // The interpreter lives in the SDK thread, which it finds through the core owner.
    if (self && !m_cliConnection && CoreModel::getInstance()) {
        m_cliConnection = SafeConnection<App, CliModel>::create(self, CliModel::getInstance());
        connectCliModel();
    }
}

void App::connectCoreModel() {
    Thread::mustBeInMainThread(log().arg(u"void App::connectCoreModel()"_s));
    if (!m_coreConnection)
        return;
    const QWeakPointer<SafeConnection<App, CoreModel>> weak = m_coreConnection.toWeakRef();
    // Posts to this thread through the link; dropped when an end is gone.
    const auto toCore = [weak](std::function<void()> task) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore(std::move(task));
    };
    const auto toModel = [weak](std::function<void()> task) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToModel(std::move(task));
    };

    // 1. Global state: started first, then the state.
    m_coreConnection->connectFromModel(
        &CoreModel::globalStateChanged,
        [this, toCore](const std::shared_ptr<tavrel::Core> &, tavrel::GlobalState state, const std::string &) {
            const int value = int(state);
            toCore([this, value] { onCoreGlobalState(value); });
        });
    // 2. Authentication requests: decided in this thread, inside the SDK's callback.
    m_coreConnection->connectFromModel(&CoreModel::authenticationRequested, &App::onAuthenticationRequested);
    // 3. Registrations: a registered line is bound to the features; the line authentication
    // learns of every Ok, Unauthorized and Forbidden.
    m_coreConnection->connectFromModel(
        &CoreModel::accountRegistrationStateChanged,
        [this, toCore](const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account,
                       tavrel::RegistrationState state, const std::string &) {
            const auto params = account ? account->getParams() : nullptr;
            const auto identity = params ? params->getIdentityAddress() : nullptr;
            if (!core || !identity || identity->getUsername().empty() || identity->getDomain().empty())
                return;
            const QString user = Utils::coreStringToAppString(identity->getUsername());
            const QString domain = Utils::coreStringToAppString(identity->getDomain());
            if (state == tavrel::RegistrationState::Ok) {
                toCore([this, user, domain] { detectRole(user, domain); });
                const QString displayName = Utils::coreStringToAppString(identity->getDisplayName());
                toCore([this, displayName] {
                    if (m_voicemailGreeting)
                        m_voicemailGreeting->setDisplayName(displayName);
                });
            }
            onLineRegistrationState(core, account, state, lineSecretKeyId(user, domain));
        });
    // 4. A new account after a successful remote configuration: the settings read again.
    m_coreConnection->connectFromModel(
        &CoreModel::accountAdded,
        [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) {
            const auto owner = CoreModel::getInstance();
            if (!owner || owner->getConfiguringState() != tavrel::ConfiguringState::Successful)
                return;
            if (m_settings)
                m_settings->reloadSettings();
        });
    // 5. What the core reported before this wiring is read back once: state, then started.
    toModel([this, toCore] {
        const auto owner = CoreModel::getInstance();
        const auto core = owner ? owner->getCore() : nullptr;
        if (!core)
            return;
        const int value = int(core->getGlobalState());
        toCore([this, value] {
            setCoreGlobalState(value);
            setCoreStarted(value == int(tavrel::GlobalState::On));
        });
    });
    // 6. Call activity for the update install guard, observed in the SDK thread.
    wireUpdateCallModel();
    // 7. Unread count: counted here, painted on the tray icon.
    m_coreConnection->connectFromModel(&CoreModel::unreadNotificationsChanged, [this] { postEventCount(); });
    // 8. Default account.
    m_coreConnection->connectFromModel(
        &CoreModel::defaultAccountChanged,
        [this, toCore](const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &) {
            postEventCount();
            // The greeting editor names the default line (empty without one).
            const auto account = core ? core->getDefaultAccount() : nullptr;
            const auto params = account ? account->getParams() : nullptr;
            const auto identity = params ? params->getIdentityAddress() : nullptr;
            const QString displayName = identity ? Utils::coreStringToAppString(identity->getDisplayName()) : QString();
            toCore([this, displayName] {
                if (m_voicemailGreeting)
                    m_voicemailGreeting->setDisplayName(displayName);
                emit defaultAccountChanged();
            });
        });
    // 9. Remote provisioning done: the legacy sections it may have brought back go again.
    m_coreConnection->connectFromModel(
        &CoreModel::configuringStatus,
        [this](const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState status, const std::string &) {
            if (status == tavrel::ConfiguringState::Successful)
                removeLegacyCallerIdSections();
        });
    // 10 to 14. The OpenID wait: its remaining time (ms) and the timer that refreshes it.
    m_coreConnection->connectFromModel(&CoreModel::oidcRemainingTimeBeforeTimeoutChanged,
                                       [this, toCore](int remainingMs) {
                                           toCore([this, remainingMs] {
                                               m_remainingOidcMs = remainingMs;
                                               emit remainingTimeBeforeOidcTimeoutChanged();
                                           });
                                       });
    connect(this, &App::lForceOidcTimeout, this, [toModel] {
        qDebug() << "App: force oidc timeout";
        toModel([] {
            if (const auto owner = CoreModel::getInstance())
                emit owner->forceOidcTimeout();
        });
    });
    m_coreConnection->connectFromModel(&CoreModel::timeoutTimerStarted, [this, toCore] {
        qDebug() << "App: oidc timer started";
        toCore([this] { m_oidcTimer.start(); });
    });
    m_coreConnection->connectFromModel(&CoreModel::timeoutTimerStopped, [this, toCore] {
        qDebug() << "App: oidc timer stopped";
        toCore([this] { m_oidcTimer.stop(); });
    });
    connect(&m_oidcTimer, &QTimer::timeout, this, [toModel] {
        toModel([] {
            if (const auto owner = CoreModel::getInstance())
                owner->refreshOidcRemainingTime();
        });
    });
}

void App::onCoreGlobalState(int state) {
    qInfo().noquote() << log().arg(u"Core global state changed : %1"_s.arg(state));
    setCoreStarted(state == int(tavrel::GlobalState::On));
    setCoreGlobalState(state);
    if (state == int(tavrel::GlobalState::Configuring) && m_engine)
        m_engine->clearComponentCache();
}

void App::connectCliModel() {
    Thread::mustBeInMainThread(log().arg(u"connectCliModel"_s));
    if (!m_cliConnection)
        return;
    const QWeakPointer<SafeConnection<App, CliModel>> weak = m_cliConnection.toWeakRef();

    // 1. Messages: a later start's texts, or an empty message that runs the queue once.
    connect(
        this, &SingleApplication::receivedMessage, this,
        [this](uint, const QByteArray &message) {
            if (!m_cliConnection)
                return;
            const QString text = QString::fromUtf8(message);
            if (!text.isEmpty()) {
                qInfo().noquote() << log().arg(
                    u"Received command from other application: `%1`."_s.arg(PrivacyPolicy::redactLog(text)));
                m_cliConnection->invokeToModel([text] { CliModel::getInstance()->executeCommand(text); });
            } else {
                qInfo().noquote() << log().arg(u"Check with CliModel for commands"_s);
                m_cliConnection->invokeToModel([] { CliModel::getInstance()->runProcess(); });
            }
        },
        Qt::DirectConnection);

    // 2 to 7: emitted in the SDK thread, copied there into a task for this thread.
    const auto toCore = [weak](std::function<void()> task) {
        if (const auto connection = weak.toStrongRef())
            connection->invokeToCore(std::move(task));
    };
    m_cliConnection->connectFromModel(&CliModel::clickToCallConfirmRequested,
                                      [this, toCore](int requestId, const QString &target) {
                                          toCore([this, requestId, target] { askClickToCall(requestId, target, false); });
                                      });
    m_cliConnection->connectFromModel(&CliModel::clickToCallOverrideRequested,
                                      [this, toCore](int requestId, const QString &target) {
                                          toCore([this, requestId, target] { askClickToCall(requestId, target, true); });
                                      });
    m_cliConnection->connectFromModel(&CliModel::clickToCallBlocked, [this, toCore](const QString &target, bool dnc) {
        toCore([this, target, dnc] { showClickToCallBlocked(target, dnc); });
    });
    // 5. The pre-dial card comes with the call-centre agent features; until then there is no
    // card to show a presented number on, and nothing crosses to this thread for it.
    m_cliConnection->connectFromModel(&CliModel::clickToCallTargetPresented, [](const QString &) {});
    m_cliConnection->connectFromModel(&CliModel::showMainWindow, [this, toCore] {
        toCore([this] { Utils::smartShowWindow(getMainWindow()); });
    });
    m_cliConnection->connectFromModel(&CliModel::clickToCallRequestDropped, [this, toCore](int requestId) {
        toCore([this, requestId] { dropClickToCallRequest(requestId); });
    });
}

void App::askClickToCall(int requestId, const QString &target, bool override) {
    auto *box = override ? new QMessageBox(QMessageBox::Warning, u"Call anyway?"_s,
                                           u"It is outside calling hours where %1 is. Call anyway?"_s.arg(target),
                                           QMessageBox::Yes | QMessageBox::No)
                         : new QMessageBox(QMessageBox::Question, tr("click_to_call_confirm_title"),
                                           tr("click_to_call_confirm_message").arg(target),
                                           QMessageBox::Yes | QMessageBox::No);
    // The target comes from a link: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (override) {
        box->setObjectName(u"clickToCallOverrideDialog"_s);
    } else {
        box->setObjectName(u"clickToCallConfirmDialog"_s);
        box->setProperty("c2cTarget", target);
    }
    m_clickToCallBoxes.insert(requestId, box);
    // Escape and the window manager's close give No: only an explicit yes accepts.
    connect(box, &QDialog::finished, this, [this, requestId](int result) {
        m_clickToCallBoxes.remove(requestId);
        answerClickToCall(requestId, result == QMessageBox::Yes);
    });
    box->open();
}

void App::answerClickToCall(int requestId, bool accepted) {
    if (m_cliConnection)
        m_cliConnection->invokeToModel(
            [requestId, accepted] { CliModel::getInstance()->resolveClickToCall(requestId, accepted); });
}

void App::showClickToCallBlocked(const QString &target, bool dnc) {
    auto *box = new QMessageBox(QMessageBox::Information, u"Call not placed"_s,
                                dnc ? u"%1 is on the do-not-call list."_s.arg(target)
                                    : u"It is outside calling hours where %1 is."_s.arg(target),
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(u"clickToCallBlockedDialog"_s);
    box->open();
}

void App::dropClickToCallRequest(int requestId) {
    // Its answer would be ignored now: the box goes, answering No to nothing.
    if (const QPointer<QMessageBox> box = m_clickToCallBoxes.take(requestId))
        box->reject();
}

void App::setAccountList(const QSharedPointer<AccountList> &list) {
    if (m_accountList == list)
        return;
    if (m_accountList)
        disconnect(m_accountList.data(), &AccountList::defaultAccountChanged, this,
                   &App::trackDefaultAccountForSysTray);
    m_accountList = list;
    if (m_accountList)
        connect(m_accountList.data(), &AccountList::defaultAccountChanged, this, &App::trackDefaultAccountForSysTray);
    trackDefaultAccountForSysTray();
    emit accountsChanged();
}

void App::trackDefaultAccountForSysTray() {
    disconnect(m_sysTrayDefaultAccountLink);
    m_sysTrayDefaultAccountLink = {};
    if (const auto account = m_accountList ? m_accountList->getDefaultAccountCore() : nullptr)
        m_sysTrayDefaultAccountLink =
            connect(account.data(), &AccountCore::registrationStateChanged, this, &App::updateSysTrayToolTip);
    updateSysTrayToolTip();
}

AccountGui *App::getCurrentAccount() const {
    return m_accountList ? m_accountList->getDefaultAccount() : nullptr;
}

void App::setupAccountList() {
    Thread::mustBeInMainThread(log().arg(u"setupAccountList"_s));
    if (!m_coreStarted) {
        // Runs again, once, when the core has started.
        if (!m_accountListSetupPending)
            m_accountListSetupPending = connect(this, &App::coreStartedChanged, this, [this](bool started) {
                if (!started)
                    return;
                disconnect(m_accountListSetupPending);
                m_accountListSetupPending = {};
                setupAccountList();
            });
        for (const auto &relay : std::as_const(m_accountListRelays))
            disconnect(relay);
        m_accountListRelays.clear();
        if (m_accountList)
            m_accountList->resetData();
        return;
    }
    if (m_accountList) {
        m_accountList->setInitialized(false);
        emit m_accountList->lUpdate(true);
    } else {
        setAccountList(AccountList::create());
    }
    for (const auto &relay : std::as_const(m_accountListRelays))
        disconnect(relay);
    m_accountListRelays = {
        connect(m_accountList.data(), &AccountList::defaultAccountChanged, this, &App::currentAccountChanged),
        connect(m_accountList.data(), &AccountList::unreadNotificationsChanged, this, [this]() {
            qDebug() << "unreadNotificationsChanged of AccountList";
            if (m_coreConnection)
                m_coreConnection->invokeToModel([this] { postEventCount(); });
        })};
}

void App::postEventCount() {
    Thread::mustBeInTavrelThread(u"[App] unread event count"_s);
    const auto owner = CoreModel::getInstance();
    const auto settings = SettingsModel::getInstance();
    const bool chat = settings && (settings->getStandardChatEnabled() || settings->getSecureChatEnabled());
    const int count = AbstractEventCountNotifier::countEvents(owner ? owner->getCore() : nullptr, chat);
    if (const auto connection = m_coreLink.toStrongRef())
        connection->invokeToCore([this, count] { m_eventCountNotifier->notifyEventCount(count); });
}

void App::setAccountsPresence(TavrelEnums::Presence presence) {
    Thread::mustBeInMainThread(log().arg(u"setAccountsPresence"_qs));
    if (!m_accountList)
        return;
    for (const auto &account : m_accountList->getSharedList<AccountCore>())
        if (account)
            emit account->lSetPresence(presence, false, false);
}

QObject *App::getMainWindow() const {
    return m_mainWindow.data();
}

void App::setMainWindow(QObject *window) {
    Thread::mustBeInMainThread(log().arg(u"void App::setMainWindow(QObject *)"_s));
    QObject *previous = m_mainWindow.data();
    // The same window again keeps what follows it.
    if (previous == window)
        return;
    if (previous)
        disconnect(previous, SIGNAL(activeChanged()), this, nullptr);
    m_mainWindow = window;
    if (auto *asWindow = qobject_cast<QWindow *>(window))
        followWindow(asWindow);
    // The updater's first check waits for a main window; it starts its timers only once.
    if (window && m_updateCore)
        m_updateCore->start();
    handleAppActivity();
    emit mainWindowChanged();
}

// The title bar follows the style each time the window is shown; its activity is the
// application's.
void App::followWindow(QWindow *window) {
    DesktopTools::applyDarkTitleBar(window);
    const QPointer<QWindow> guarded = window;
    connect(window, &QWindow::visibleChanged, this, [this, guarded](bool visible) {
        if (visible && guarded)
            DesktopTools::applyDarkTitleBar(guarded);
        handleAppActivity();
    });
    connect(window, &QWindow::activeChanged, this, &App::handleAppActivity);
}

void App::handleAppActivity() {
    if (!m_accountList) {
        // One pending wait, whatever the number of calls before the list exists.
        if (!m_activityPending)
            m_activityPending = connect(this, &App::accountsChanged, this, [this] {
                disconnect(m_activityPending);
                if (!m_accountList)
                    return;
                for (const auto &account : m_accountList->getSharedList<AccountCore>())
                    if (account)
                        handleAccountActivity(account);
            });
        return;
    }
    for (const auto &account : m_accountList->getSharedList<AccountCore>())
        if (account)
            handleAccountActivity(account);
}

void App::handleAccountActivity(const QSharedPointer<AccountCore> &account) {
    Thread::mustBeInMainThread(log().arg(u"void App::handleAccountActivity(QSharedPointer<AccountCore>)"_s));
    if (!account || !m_mainWindow)
        return;
    const auto *main = qobject_cast<QWindow *>(m_mainWindow.data());
    const auto *calls = qobject_cast<QWindow *>(m_callsWindow.data());
    const bool active = (main && main->isActive()) || (calls && calls->isActive());
    const bool shown = (main && main->isActive() && main->isVisible()) || (calls && calls->isActive() && calls->isVisible());
    const TavrelEnums::Presence presence = account->getPresence();
    if (active && presence == TavrelEnums::Presence::Away)
        emit account->lSetPresence(TavrelEnums::Presence::Online, false, false);
    else if (!shown && presence == TavrelEnums::Presence::Online)
        emit account->lSetPresence(TavrelEnums::Presence::Away, false, false);
}

bool App::notify(QObject *receiver, QEvent *event) {
    // Every thread's events pass here; only the GUI thread's presses matter.
    if (!event || event->type() != QEvent::MouseButtonPress || QThread::currentThread() != thread())
        return SingleApplication::notify(receiver, event);
    // A window hands its press on to its items through here again: only the outermost
    // delivery of a press counts. The press may close (and delete) what it landed on.
    const QPointer<QObject> target = receiver;
    ++m_pressDepth;
    const bool done = SingleApplication::notify(receiver, event);
    --m_pressDepth;
    if (m_pressDepth == 0 && target)
        resetMissedCallsOnClick(target);
    return done;
}

void App::resetMissedCallsOnClick(QObject *receiver) {
    QObject *window = receiver;
    while (window && !window->isWindowType())
        window = window->parent();
    if (!window || window != m_mainWindow || !m_accountList)
        return;
    const QSharedPointer<AccountCore> account = m_accountList->getDefaultAccountCore();
    if (account && account->getUnreadCallNotifications() > 0 && m_settings && m_settings->getLastActiveTabIndex() == 0)
        emit account->lResetMissedCalls();
}

void App::setCoreStarted(bool started) {
    if (m_coreStarted == started)
        return;
    m_coreStarted = started;
    emit coreStartedChanged(started);
}

void App::setCoreGlobalState(int state) {
    if (m_coreGlobalState == state)
        return;
    m_coreGlobalState = state;
    emit coreGlobalStateChanged(state);
}

void App::setRemainingTimeBeforeOidcTimeout(int remainingMs) {
    if (m_remainingOidcMs == remainingMs)
        return;
    m_remainingOidcMs = remainingMs;
    emit remainingTimeBeforeOidcTimeoutChanged();
}

void App::setCallList(QSharedPointer<CallList> list) {
    if (m_callList == list)
        return;
    m_callList = std::move(list);
    // The update install guard counts the list's calls; the previous list's feed goes.
    UpdateInstallGuard::wireCallList(m_callList.data(), &m_updateCallTracker);
    if (m_callList && m_afterCallOutcome) {
        connect(m_callList.get(), &CallList::manualCallEnded, m_afterCallOutcome,
                [outcome = m_afterCallOutcome](const QString &callId) { outcome->onCallEnded(callId, true); });
        connect(m_callList.get(), &CallList::callStarting, m_afterCallOutcome, &AfterCallOutcomeCore::onCallStarted);
    }
    if (m_callList && m_agentStats)
        connect(m_callList.get(), &CallList::callEnded, m_agentStats, &AgentStatsCore::onCallEnded);
    if (m_callList && m_preDial)
        connect(m_callList.get(), &CallList::currentCallChanged, m_preDial, [this] { showPreDialForCurrentCall(); });
    emit callsChanged();
}

void App::setChatList(QSharedPointer<ChatList> list) {
    if (m_chatList == list)
        return;
    m_chatList = std::move(list);
    emit chatsChanged();
}

ChatGui *App::getCurrentChat() const {
    return qobject_cast<ChatGui *>(m_currentChat.data());
}

void App::setCurrentChat(ChatGui *chat) {
    if (m_currentChat == chat)
        return;
    m_currentChat = chat;
    emit currentChatChanged();
}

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
    if (m_roleClient)
        m_roleClient->detectRole(userName, lineSecretKeyId(userName, domain));
    // Right after a new detection starts this usually reads "not available"; the role client's
    // later changes apply the role again (refreshVoicemailRole).
    refreshVoicemailRole();
}

QUrl App::platformBaseUrl() const {
    return QUrl(m_edgeNetworkingEnabled ? QStringLiteral(RURU_PLATFORM_BASE_URL) : SmokePlatformUrl);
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

void App::createAgentStats(const QUrl &baseUrl) {
    if (m_agentStats)
        return;
    auto *source = new HttpAgentStatsSource(baseUrl, sessionTokenFunction(), this);
    const QString dir = Paths::getAppLocalDirPath();
    if (!QDir(dir).exists())
        QDir().mkpath(dir);
    AgentStatsCore::Options options;
    options.refreshIntervalMs = AgentStatsRefreshMs;
    options.afterCallDelayMs = AgentStatsAfterCallMs;
    options.cacheFile = QDir(dir).filePath(u"agent-stats.json"_s);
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
    auto cache = std::make_unique<VoicemailInbox::Cache>(
        QDir(Paths::getAppLocalDirPath()).filePath(u"voicemail-inbox"_s), std::move(io));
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
    const QString file = QDir(QDir(Paths::getAppLocalDirPath()).filePath(u"outcomes"_s)).filePath(u"pending.json"_s);
    m_outcomeQueue = new OutcomeQueue(m_outcomeSender, file, this);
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
    const QString dir = Paths::getAppLocalDirPath();
    if (!QDir(dir).exists())
        QDir().mkpath(dir);
    LineDetailsCore::Options options;
    options.cachePath = QDir(dir).filePath(u"line-details.json"_s);
    m_lineDetails = new LineDetailsCore(source, options, this);
    QJSEngine::setObjectOwnership(m_lineDetails, QJSEngine::CppOwnership);
}

QString App::defaultCountry() {
    return ConfiguredCountry::get();
}

void App::createPreDial(const QUrl &baseUrl) {
    Thread::mustBeInMainThread(log().arg(u"void App::createPreDial(QUrl)"_s));
    if (m_preDial)
        return;
    m_preDialFetcher = new HttpPreDialFetcher(baseUrl, sessionTokenFunction(), this);
    auto cache = std::make_shared<PreDialCache>(PreDialCache::Clock(), PreDialCacheTtlMs, PreDialCacheEntries);
    m_preDialGate = std::make_shared<PreDialGate>(std::move(cache), &App::defaultCountry);
    m_preDial = new PreDialCore(m_preDialGate, m_preDialFetcher, this);
    QJSEngine::setObjectOwnership(m_preDial, QJSEngine::CppOwnership);
    // The click-to-call path gates with the same cache as the screens.
    PreDialGate::setShared(m_preDialGate);
    // What was fetched under one platform session is not shown under the next.
    if (m_roleClient)
        connect(m_roleClient, &quillet::platform::PhoneRoleClient::sessionChanged, m_preDial,
                &PreDialCore::resetSession);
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
    case quillet::platform::PhoneRoleClient::TeamLead:
        return u"team_lead"_s;
    case quillet::platform::PhoneRoleClient::Supervisor:
        return u"supervisor"_s;
    default:
        return u"agent"_s;
    }
}

void App::refreshVoicemailRole() {
    const bool available = m_roleClient && !m_roleClient->sessionToken().isEmpty() && !m_roleClient->detecting();
    // Without a bound line (signed out) the drop keeps no role of the user who left.
    const QString role = m_lineKey.isNull() ? QString() : voicemailRoleName(m_roleClient ? m_roleClient->role() : 0);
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
    // The updater owns its four ports.
    auto *installer = new NotifyOnlyInstaller();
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
    // Nothing keeps working in the signed-out user's name: the statistics forget the line, its
    // cached figures and stop polling, the pre-dial card and cache are emptied, the platform
    // session ends, and with it the agent-mode client's token.
    if (m_agentStats)
        m_agentStats->forgetIdentity();
    if (m_preDial)
        m_preDial->resetSession();
    if (m_roleClient)
        m_roleClient->endSession();
    if (m_agentModeClient)
        m_agentModeClient->setBearerToken(QByteArray());
    quillet::platform::KeychainSecretStore(PortalTokenService)
        .remove(PortalTokenKey, this, [](quillet::platform::SecretResult result) {
            if (!result.ok && !result.notFound)
                qWarning() << "Sign out: could not remove the portal token";
        });
}

void App::buildLists() {
    Thread::mustBeInMainThread(log().arg(u"void App::buildLists()"_s));
    if (!m_coreStarted) {
        // The core went down before the lists were made: nothing to make, empty what exists.
        if (m_callList) {
            disconnect(m_callList.get(), &CallList::currentCallChanged, this, nullptr);
            m_callList->resetData();
        }
        if (m_accountList)
            m_accountList->resetData();
        if (m_chatList)
            m_chatList->resetData();
        return;
    }
    if (m_callList) {
        emit m_callList->lUpdate();
    } else {
        setCallList(CallList::create());
    }
    connect(m_callList.get(), &CallList::currentCallChanged, this, &App::onCurrentCallChanged, Qt::UniqueConnection);
    if (m_chatList)
        emit m_chatList->lUpdate();
    else
        setChatList(ChatList::create());
    // The account list sets itself up (setupAccountList).
    disconnect(m_listStep);
    m_listStep = {};
}

void App::onCurrentCallChanged() {
    const auto call = m_callList ? m_callList->getCurrentCallCore() : nullptr;
    if (!call || call->getDir() == TavrelEnums::CallDir::Incoming)
        return;
    qDebug() << "Call created in core, get calls window";
    if (!m_coreConnection || !m_coreConnection->tryLock())
        return;
    m_coreConnection->unlock();
    auto *handle = new CallGui(call);
    QObject *window = getOrCreateCallsWindow(QVariant::fromValue(handle));
    if (!window) {
        delete handle;
        return;
    }
    Utils::showCallsWindow(window);
    if (m_mainWindow && m_mainWindow->metaObject()->indexOfMethod("callCreated()") >= 0)
        QMetaObject::invokeMethod(m_mainWindow, "callCreated");
    qDebug() << "App : call created" << handle;
}

void App::closeCallsWindow() {
    QObject *window = m_callsWindow.data();
    if (!window || !m_callList || m_callList->getHaveCall())
        return;
    if (auto *asWindow = qobject_cast<QWindow *>(window))
        asWindow->close();
    window->deleteLater();
    m_callsWindow.clear();
}

QObject *App::getOrCreateCallsWindow(const QVariant &call) {
    Thread::mustBeInMainThread(getClassName());
    QObject *window = m_callsWindow.data();
    if (!window) {
        if (!m_engine) {
            qCritical().noquote() << log().arg(u"Calls window could not be created."_s);
            return nullptr;
        }
        qInfo().noquote() << log().arg(u"Creating subwindow: `%1`."_s.arg(CallsWindowUrl));
        QQmlComponent component(m_engine, QUrl(CallsWindowUrl));
        if (component.isError()) {
            // The document is compiled into the program: only a broken build gets here.
            qWarning().noquote() << log().arg(component.errorString());
            std::abort();
        }
        qInfo().noquote() << log().arg(u"Subwindow status: `%1`."_s.arg(int(component.status())));
        QObject *object = component.create();
        if (!object) {
            qCritical().noquote() << log().arg(u"Calls window could not be created."_s);
            return nullptr;
        }
        object->setParent(m_engine);
        auto *asWindow = qobject_cast<QQuickWindow *>(object);
        if (!asWindow) {
            qCritical().noquote() << log().arg(u"Calls window could not be created."_s);
            return nullptr;
        }
        QQmlEngine::setObjectOwnership(asWindow, QQmlEngine::CppOwnership);
        m_callsWindow = asWindow;
        window = asWindow;
        followWindow(asWindow);
    }
    QObject *handle = call.isValid() && !call.isNull() ? call.value<QObject *>() : nullptr;
    if (window && handle) {
        const QPointer<QObject> previous = window->property("call").value<QObject *>();
        window->setProperty("call", call);
        // The window owns the call handles it is given (QML's collector leaves an object that
        // has a parent alone); the one it showed before, if it owned it, goes once replaced.
        if (qobject_cast<CallGui *>(handle) && !handle->parent())
            handle->setParent(window);
        if (previous && previous != handle && previous->parent() == window && qobject_cast<CallGui *>(previous))
            previous->deleteLater();
    }
    return window;
}

void App::showAutoAnsweredCall(const QString &callId) {
    QMetaObject::invokeMethod(this, [this, callId] { openAutoAnsweredCall(callId); }, Qt::QueuedConnection);
}

void App::openAutoAnsweredCall(const QString &callId, bool retryAllowed) {
    Thread::mustBeInMainThread(log().arg(QStringLiteral("void App::openAutoAnsweredCall(QString, bool)")));
    if (!m_callList)
        return;
    if (const auto core = m_callList->findCallByCallId(callId)) {
        auto *handle = new CallGui(core);
        QObject *window = getOrCreateCallsWindow(QVariant::fromValue(handle));
        if (!window) {
            delete handle;
            return;
        }
        if (window->metaObject()->indexOfMethod("show()") >= 0)
            QMetaObject::invokeMethod(window, "show");
        return;
    }
    if (retryAllowed) {
        // Queued: runs after the events already waiting, among them the call list's additions.
        QMetaObject::invokeMethod(this, [this, callId] { openAutoAnsweredCall(callId, false); }, Qt::QueuedConnection);
        return;
    }
    qWarning() << "[App] Auto answered call" << callId << "not found in call list, no call view displayed";
}

SentryReporter::Options App::sentryOptions(bool enabled) {
    return SentryReporter::applicationOptions(enabled);
}

// --- Desktop entries

QString App::launchCommand(const QString &binPath, const QString &appImage) {
    const QString prefix = u"[App]: "_s;
    qDebug().noquote() << prefix + u"binpath="_s + binPath;
    QString exec;
    // The sandbox mounts the program under /app; "/applications" and the like are no sandbox.
    if (binPath.startsWith(u"/app/"_s)) {
        exec = u"flatpak run "_s + FlatpakApplicationId;
        qDebug().noquote() << prefix + u"exec path autostart set flatpak="_s + exec;
    } else if (binPath.startsWith(u"/tmp/.mount"_s)) {
        exec = appImage;
        qDebug().noquote() << prefix + u"exec path autostart set appimage="_s + exec;
    } else {
        exec = binPath;
        qDebug().noquote() << prefix + u"exec path autostart set classic package="_s + exec;
    }
    return exec;
}

QString App::execCommand(const QString &binPath, const QString &appImage) {
    const QString command = launchCommand(binPath, appImage);
    if (command.isEmpty())
        return QString();
    // The Flatpak form is already a command with its arguments; every other form is one path.
    if (binPath.startsWith(u"/app/"_s))
        return command;
    return desktopExecArgument(command);
}

QString App::getApplicationPath() const {
    return launchCommand(QCoreApplication::applicationFilePath(), qEnvironmentVariable("APPIMAGE"));
}

QString App::getExecCommand() const {
    return execCommand(QCoreApplication::applicationFilePath(), qEnvironmentVariable("APPIMAGE"));
}

bool App::generateDesktopFile(const QString &path, bool remove, bool minimized) {
    qInfo().noquote() << log().arg(u"Updating `%1`…"_s.arg(path));
    QFile file(path);
    if (remove) {
        if (file.exists() && !file.remove()) {
            qWarning().noquote() << log().arg(u"Unable to remove autostart file: `%1`."_s.arg(EntryFileName));
            return false;
        }
        return true;
    }
    const QString exec = getExecCommand();
    if (exec.isEmpty()) {
        // An entry without a program would start nothing, or something else.
        qWarning().noquote() << log().arg(u"No program path to start: `%1` is not written."_s.arg(EntryFileName));
        return false;
    }
    if (!file.open(QFile::WriteOnly | QFile::Truncate)) {
        qWarning().noquote() << log().arg(u"Unable to open autostart file: `%1`."_s.arg(EntryFileName));
        return false;
    }

    QString iconLine = u"Icon="_s + IconBaseName;
    const QString iconsDir = iconsDirectory();
    const QString iconPath = iconsDir + IconBaseName + u".svg"_s;
    if (!QDir().mkpath(iconsDir)) {
        qWarning().noquote() << log().arg(u"Cannot create scalable icon path at "_s + iconsDir);
    } else if (QFile::exists(iconPath)) {
        qInfo().noquote() << log().arg(u"Icon already exists in "_s + iconsDir + u". It is not replaced."_s);
        iconLine = u"Icon="_s + iconPath;
    } else if (QFile::copy(WindowIconPath, iconPath)) {
        QFile::setPermissions(iconPath, QFile::permissions(iconPath) | QFileDevice::WriteOwner);
        iconLine = u"Icon="_s + iconPath;
    } else {
        qWarning().noquote() << log().arg(u"Couldn't copy icon svg into "_s + iconPath);
    }

    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << "[Desktop Entry]\n"
        << "Name=" << ProductName << "\n"
        << "GenericName=SIP Phone\n"
        << "Comment=Secure SIP phone\n"
        << "Type=Application\n"
        << "Exec=" << exec << (minimized ? " --minimized %u" : " %u") << "\n"
        << iconLine << "\n"
        << "Terminal=false\n"
        << "Categories=Network;Telephony;\n"
        << "MimeType=x-scheme-handler/rururarezov;x-scheme-handler/sip-rururarezov;"
           "x-scheme-handler/sips-rururarezov;x-scheme-handler/rururarezov-sip;x-scheme-handler/rururarezov-sips;"
           "x-scheme-handler/sip;x-scheme-handler/sips;x-scheme-handler/tel;x-scheme-handler/callto;"
           "x-scheme-handler/rururarezov-config;\n"
        << "X-PulseAudio-Properties=media.role=phone\n";
    out.flush();
    file.close();
    if (file.error() != QFileDevice::NoError) {
        qWarning().noquote() << log().arg(u"Unable to write autostart file: `%1`."_s.arg(EntryFileName));
        return false;
    }
    return true;
}

void App::setAutoStart(bool enabled) {
    if (isTestInstance()) {
        // The autostart entry belongs to the user's own installation.
        qInfo().noquote() << log().arg(u"Test instance: the autostart entry is left as it is"_s);
        return;
    }
    if (enabled == m_autoStart)
        return;
    const QString dir = autoStartDirectory();
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        qWarning().noquote() << log().arg(u"Unable to build autostart dir path: `%1`."_s.arg(dir));
        return;
    }
    if (generateDesktopFile(dir + EntryFileName, !enabled, true))
        m_autoStart = enabled;
}

bool App::autoStartEnabled() {
    const QString path = autoStartDirectory() + EntryFileName;
    if (!QDir(autoStartDirectory()).exists() || !QFile::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QFile::ReadOnly)) {
        qWarning().noquote() << log().arg(u"Unable to open autostart file in read only: `%1`."_s.arg(path));
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QString exec = getExecCommand();
    if (!isTestInstance() && !exec.isEmpty() && !text.contains(u"Exec="_s + exec + u' ')) {
        // Started another path (the program moved): point it at this one.
        setAutoStart(true);
    }
    return true;
}

void App::exportDesktopFile() {
    if (isTestInstance())
        return;
    const QString dir = applicationsDirectory();
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        qWarning().noquote() << log().arg(u"Unable to build applications dir path: `%1`."_s.arg(dir));
        return;
    }
    const QString path = dir + EntryFileName;
    if (generateDesktopFile(path, true, false))
        generateDesktopFile(path, false, false);
}

void App::removeLegacyCallerIdSections() {
    const auto owner = CoreModel::getInstance();
    const auto core = owner ? owner->getCore() : nullptr;
    const auto config = core ? core->getConfig() : nullptr;
    if (!config)
        return;
    for (const char *section : {"caller_id_preferences", "caller_id"}) {
        if (config->hasSection(section))
            config->cleanSection(section);
    }
}

void App::setScreenRatio(float ratio) {
    m_screenRatio = ratio;
}

float App::getScreenRatio() const {
    return m_screenRatio;
}

void App::initCppInterfaces() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // 1. Singletons: AppCpp in the module of the documents, every other one in a module of its
    // own name (a document imports "UtilsCpp" to use UtilsCpp).
    qmlRegisterSingletonType<App>(Constants::MainQmlUri, 1, 0, "AppCpp", [](QQmlEngine *, QJSEngine *) -> QObject * {
        // Shared by every engine and owned by the process, never by QML. A host without the
        // application object (a test runner) gets an empty object, which offers no operation.
        App *app = App::getInstance();
        if (!app)
            return new QObject();
        QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
        return app;
    });
    qmlRegisterSingletonType<LoginPage>(Constants::MainQmlUri, 1, 0, "LoginPageCpp", [](QQmlEngine *, QJSEngine *) -> QObject * {
        // One page for the whole run, whatever engine asks: the sign-in state outlives a window.
        static LoginPage *page = new LoginPage();
        QJSEngine::setObjectOwnership(page, QJSEngine::CppOwnership);
        return page;
    });
    qmlRegisterSingletonType<Constants>("ConstantsCpp", 1, 0, "ConstantsCpp",
                                        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new Constants(engine); });
    qmlRegisterSingletonType<Utils>("UtilsCpp", 1, 0, "UtilsCpp",
                                    [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new Utils(engine); });
    qmlRegisterSingletonType<EnumsToString>(
        "EnumsToStringCpp", 1, 0, "EnumsToStringCpp",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new EnumsToString(engine); });
    qmlRegisterSingletonType<SettingsCore>(
        "SettingsCpp", 1, 0, "SettingsCpp", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
            // The application's settings, read at the first use; shared by every engine and
            // owned by the application. A host without them (a test runner) gets a settings
            // object of its own, without a settings model behind it, owned by the engine.
            App *app = App::getInstance();
            const QSharedPointer<SettingsCore> settings = app ? app->getSettings() : nullptr;
            if (!settings)
                return new SettingsCore(engine);
            QJSEngine::setObjectOwnership(settings.data(), QJSEngine::CppOwnership);
            return settings.data();
        });
    qmlRegisterSingletonType<EdgeStatusCore>(
        "EdgeStatusCpp", 1, 0, "EdgeStatusCpp", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
            // The application's one status object, owned by it; a host without the application
            // object (a test runner) gets one of its own, owned by the engine.
            App *app = App::getInstance();
            EdgeStatusCore *status = app ? app->getEdgeStatus() : nullptr;
            if (!status)
                return new EdgeStatusCore(engine);
            QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
            return status;
        });
    qmlRegisterSingletonType<quillet::platform::PhoneRoleClient>(
        "RoleCpp", 1, 0, "RoleCpp", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
            // The application's role client, owned by it; a host without the application object
            // (a test runner) gets one of its own, without a session, owned by the engine.
            App *app = App::getInstance();
            if (!app || !app->getRoleClient())
                return new quillet::platform::PhoneRoleClient(engine);
            QJSEngine::setObjectOwnership(app->getRoleClient(), QJSEngine::CppOwnership);
            return app->getRoleClient();
        });
    qmlRegisterSingletonType<DesktopTools>(
        "DesktopToolsCpp", 1, 0, "DesktopToolsCpp",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new DesktopTools(engine); });
    qmlRegisterSingletonType<UpdateCore>(
        "UpdateCpp", 1, 0, "UpdateCpp", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
            // The application's self-updater, owned by it; a host without one (a test runner)
            // gets a disabled updater of its own, owned by the engine, that never checks.
            App *app = App::getInstance();
            UpdateCore *update = app ? app->getUpdateCore() : nullptr;
            if (update) {
                QJSEngine::setObjectOwnership(update, QJSEngine::CppOwnership);
                return update;
            }
            UpdateCore::Options options;
            options.currentVersion = QCoreApplication::applicationVersion();
            options.disabled = true;
            return new UpdateCore(std::move(options), new HttpUpdateFetcher(), new NotifyOnlyInstaller(),
                                  new UpdateStateFile(QDir(Paths::getAppLocalDirPath()).filePath(u"updates"_s)),
                                  new SystemClock(), engine);
        });
    qmlRegisterSingletonType<SupervisorCore>(
        "SupervisorCpp", 1, 0, "SupervisorCpp", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
            // The application's supervisor list, owned by it; a host without one (a test runner)
            // gets a list of its own that refuses everything, owned by the engine.
            App *app = App::getInstance();
            if (!app || !app->getSupervisor())
                return new SupervisorCore(nullptr, engine);
            QJSEngine::setObjectOwnership(app->getSupervisor(), QJSEngine::CppOwnership);
            return app->getSupervisor();
        });
    qmlRegisterSingletonType<Announcer>("AnnouncerCpp", 1, 0, "AnnouncerCpp",
                                        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new Announcer(engine); });
    qmlRegisterUncreatableType<FocusHelper>("CustomControls", 1, 0, "FocusHelper",
                                            u"FocusHelper is only an attached object"_qs);
    qmlRegisterSingletonType<AccessibilityHelper>(
        "AccessibilityHelperCpp", 1, 0, "AccessibilityHelperCpp",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new AccessibilityHelper(engine); });

    // 2. Types of the module Tavrel.
    const char *uri = Constants::MainQmlUri;
    const QString uncreatable = u"Uncreatable"_s;
    qmlRegisterType<FPSCounter>(uri, 1, 0, "FPSCounter");
    qmlRegisterType<PhoneNumberProxy>(uri, 1, 0, "PhoneNumberProxy");
    qmlRegisterType<VariantList>(uri, 1, 0, "VariantList");
    qmlRegisterType<CallProxy>(uri, 1, 0, "CallProxy");
    qmlRegisterType<CameraGui>(uri, 1, 0, "CameraGui");
    qmlRegisterType<AccountProxy>(uri, 1, 0, "AccountProxy");
    qmlRegisterType<AccountDeviceProxy>(uri, 1, 0, "AccountDeviceProxy");
    // Known as types, made only by C++ (no default constructor).
    qmlRegisterType<VariantObject>(uri, 1, 0, "VariantObject");
    qmlRegisterType<CallGui>(uri, 1, 0, "CallGui");
    qmlRegisterType<ConferenceGui>(uri, 1, 0, "ConferenceGui");
    qmlRegisterUncreatableType<PhoneNumber>(uri, 1, 0, "PhoneNumber", uncreatable);
    qmlRegisterUncreatableType<AccountCore>(uri, 1, 0, "AccountCore", uncreatable);
    qmlRegisterUncreatableType<AccountGui>(uri, 1, 0, "AccountGui", uncreatable);
    qmlRegisterUncreatableType<AccountDeviceGui>(uri, 1, 0, "AccountDeviceGui", uncreatable);
    qmlRegisterUncreatableType<CallCore>(uri, 1, 0, "CallCore", uncreatable);
    qmlRegisterUncreatableType<ConferenceCore>(uri, 1, 0, "ConferenceCore", uncreatable);
    // Contacts and meetings reach QML only through the facade's look-ups and the call window.
    qmlRegisterUncreatableType<FriendCore>(uri, 1, 0, "FriendCore", uncreatable);
    qmlRegisterUncreatableType<FriendGui>(uri, 1, 0, "FriendGui", uncreatable);
    qmlRegisterUncreatableType<ConferenceInfoGui>(uri, 1, 0, "ConferenceInfoGui", uncreatable);
    // The call window's video sources and the chat handle, made by C++ only until their
    // subsystems give them QML-made forms.
    qmlRegisterUncreatableType<ParticipantDeviceGui>(uri, 1, 0, "ParticipantDeviceGui", uncreatable);
    qmlRegisterUncreatableType<VideoSourceDescriptorGui>(uri, 1, 0, "VideoSourceDescriptorGui", uncreatable);
    qmlRegisterUncreatableType<SoundPlayerGui>(uri, 1, 0, "SoundPlayerGui", uncreatable);
    qmlRegisterUncreatableType<ChatGui>(uri, 1, 0, "ChatGui", uncreatable);
    // Known to the meta-type system only: nothing creates or installs the filter.
    qRegisterMetaType<LockEventFilter *>("LockEventFilter*");

    // 3. Last, the enums used in signals and properties and the enum namespace.
    TavrelEnums::registerMetaTypes();
}

void App::initQmlEngine(QQmlEngine *engine) {
    engine->addImageProvider(QString::fromLatin1(ImageProvider::ProviderId), new ImageProvider());
    // One application-wide navigator and Enter activator, shared by every engine.
    static auto *navigator = new FocusNavigator(QCoreApplication::instance());
    static auto *activator = new EnterKeyActivator(QCoreApplication::instance());
    Q_UNUSED(activator)
    engine->rootContext()->setContextProperty(u"FocusNavigator"_qs, navigator);
}

QString callObjectKey(const CallCore *call) {
    return QString::number(quintptr(call), 16);
}

QSharedPointer<CallCore> findCallBySnapshotId(const QList<QSharedPointer<CallCore>> &calls, const QString &id) {
    if (id.isEmpty())
        return nullptr;
    for (const auto &call : calls) {
        if (call && (call->getCallId() == id || callObjectKey(call.data()) == id))
            return call;
    }
    return nullptr;
}

// --- Keyboard shortcuts

KeyboardShortcutsBackend App::keyboardShortcutsBackend() {
    KeyboardShortcutsBackend backend;
    backend.callSnapshots = [this] { return callSnapshots(); };
    backend.acceptCall = [this](const QString &id) { acceptCallByShortcut(id); };
    backend.declineCall = [this](const QString &id) { declineCallByShortcut(id); };
    backend.terminateCall = [this](const QString &id) { terminateCallByShortcut(id); };
    backend.terminateAllCalls = [this](const QString &id) { terminateAllCallsByShortcut(id); };
    backend.cycleWindows = [this](int step) { cycleWindows(step); };
    backend.dropVoicemail = [this](const QString &id) { dropVoicemailByShortcut(id); };
    return backend;
}

int App::snapshotState(TavrelEnums::CallState state) {
    using S = TavrelEnums::CallState;
    switch (state) {
    case S::Idle:
        return 0;
    case S::IncomingReceived:
    case S::PushIncomingReceived:
    case S::IncomingEarlyMedia:
        return 1;
    case S::OutgoingInit:
    case S::OutgoingProgress:
    case S::OutgoingRinging:
    case S::OutgoingEarlyMedia:
        return 2;
    case S::Pausing:
    case S::Paused:
    case S::Resuming:
    case S::PausedByRemote:
        return 4;
    case S::Error:
    case S::End:
    case S::Released:
        return 5;
    default:
        return 3;
    }
}

QList<KeyboardShortcutsCallSnapshot> App::callSnapshots() const {
    QList<KeyboardShortcutsCallSnapshot> snapshots;
    if (!m_callList)
        return snapshots;
    const auto account = m_accountList ? m_accountList->getDefaultAccountCore() : nullptr;
    const bool conferenceFactory = account && !account->getAudioVideoConferenceFactoryAddress().isEmpty();
    const auto current = m_callList->getCurrentCallCore();
    for (const auto &call : m_callList->getSharedList<CallCore>()) {
        if (!call)
            continue;
        KeyboardShortcutsCallSnapshot snapshot;
        snapshot.objectKey = callObjectKey(call.data());
        snapshot.callId = call->getCallId().isEmpty() ? snapshot.objectKey : call->getCallId();
        snapshot.state = snapshotState(call->getState());
        snapshot.current = call == current;
        snapshot.localConference = call->getConferenceCore() && !conferenceFactory;
        snapshots.append(snapshot);
    }
    return snapshots;
}

void App::acceptCallByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (!call)
        return;
    qInfo() << "Accept call with shortcut :" << call.data();
    Utils::openCallsWindow(new CallGui(call));
    emit call->lAccept(false);
}

void App::declineCallByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (!call)
        return;
    qInfo() << "Decline call with shortcut :" << call.data();
    emit call->lDecline();
}

void App::terminateCallByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (!call)
        return;
    qInfo() << "Terminate active/outgoing call with shortcut :" << call.data();
    emit call->lTerminate();
}

void App::terminateAllCallsByShortcut(const QString &id) {
    const auto call = m_callList ? findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id) : nullptr;
    if (call)
        emit call->lTerminateAllCalls();
}

void App::cycleWindows(int step) {
    QList<QQuickWindow *> candidates;
    if (auto *main = qobject_cast<QQuickWindow *>(m_mainWindow.data()); main && main->isVisible())
        candidates.append(main);
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick || candidates.contains(quick) || !quick->isVisible())
            continue;
        const Qt::WindowType type = quick->type();
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        if (quick->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        candidates.append(quick);
    }
    const int count = int(candidates.size());
    if (count < 2)
        return;
    auto *focus = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow());
    QObject *reference = focus && candidates.contains(focus) ? focus : m_lastActiveWindow.data();
    const int index = std::max(0, int(candidates.indexOf(qobject_cast<QQuickWindow *>(reference))));
    QQuickWindow *target = candidates.at(((index + step) % count + count) % count);
    Utils::smartShowWindow(target);
    QQuickItem *content = target->contentItem();
    QQuickItem *active = target->activeFocusItem();
    if ((!active || active == content) && content && !content->scopedFocusItem()) {
        if (QQuickItem *first = content->nextItemInFocusChain(true))
            first->forceActiveFocus(Qt::TabFocusReason);
    }
}

void App::dropVoicemailByShortcut(const QString &id) {
    if (!m_voicemailDrop || !m_callList)
        return;
    const auto call = findCallBySnapshotId(m_callList->getSharedList<CallCore>(), id);
    if (!call)
        return;
    CallGui handle(call);
    m_voicemailDrop->drop(&handle);
}

// --- System tray

void App::setSysTrayIcon() {
    Thread::mustBeInMainThread(log().arg(u"void App::setSysTrayIcon()"_s));
    qDebug().noquote() << log().arg(u"setSysTrayIcon"_s);
    QObject *window = m_mainWindow.data();
    QObject *owner = window ? window : this;
    const bool existed = m_sysTrayIcon != nullptr;
    QSystemTrayIcon *icon = existed ? m_sysTrayIcon : new QSystemTrayIcon();

    QAction *showHide = nullptr;
    if (m_settings && !m_settings->getExitOnClose()) {
        showHide = new QAction(owner);
        const QPointer<QObject> guarded = window;
        const auto retext = [showHide, guarded] {
            auto *asWindow = qobject_cast<QWindow *>(guarded.data());
            showHide->setText(asWindow && asWindow->isVisible() ? tr("hide_action") : tr("show_action"));
        };
        retext();
        if (auto *asWindow = qobject_cast<QWindow *>(window))
            connect(asWindow, &QWindow::visibleChanged, showHide, retext);
        connect(showHide, &QAction::triggered, this, [this] {
            auto *asWindow = qobject_cast<QWindow *>(m_mainWindow.data());
            if (!asWindow)
                return;
            if (asWindow->isVisible())
                asWindow->close();
            else
                asWindow->show();
        });
    }
    auto *quit = new QAction(tr("quit_action"), owner);
    connect(quit, &QAction::triggered, this, &QCoreApplication::quit);
    QAction *markAsRead = createMarkAsReadAction(window);

    QMenu *menu = existed ? icon->contextMenu() : nullptr;
    if (!menu) {
        menu = new QMenu();
        menu->setStyleSheet(TrayMenuStyle);
    }
    menu->clear();
    menu->setTitle(ProductName);
    if (showHide) {
        menu->addAction(showHide);
        menu->addSeparator();
    }
    menu->addAction(markAsRead);
    menu->addAction(quit);

    if (!existed) {
        icon->setContextMenu(menu);
        connect(icon, &QSystemTrayIcon::messageClicked, this, [this] {
            if (auto *asWindow = qobject_cast<QWindow *>(m_mainWindow.data())) {
                asWindow->show();
                asWindow->raise();
                asWindow->requestActivate();
            }
            if (m_voicemailInbox)
                emit m_voicemailInbox->openRequested();
        });
        connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::DoubleClick && reason != QSystemTrayIcon::Trigger)
                return;
            if (auto *asWindow = qobject_cast<QWindow *>(m_mainWindow.data()))
                asWindow->show();
        });
    }
    icon->setIcon(QIcon(WindowIconPath));
    icon->setToolTip(ProductName);
    icon->show();
    if (!existed)
        m_sysTrayIcon = icon;
    updateSysTrayToolTip();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qInfo().noquote() << log().arg(u"System tray is not available"_s);
}

void App::updateSysTrayToolTip() {
    if (!m_sysTrayIcon)
        return;
    QString toolTip = ProductName;
    if (const auto account = m_accountList ? m_accountList->getDefaultAccountCore() : nullptr)
        toolTip += u" - "_s + account->getHumanReadableRegistrationState();
    m_sysTrayIcon->setToolTip(toolTip);
}

QAction *App::createMarkAsReadAction(QObject *window) {
    auto *action = new QAction(tr("mark_all_read_action"), window ? window : this);
    connect(action, &QAction::triggered, this, [this] {
        qDebug().noquote() << log().arg(u"Mark all as read"_s);
        if (m_accountList) {
            emit m_accountList->lResetMissedCalls();
            emit m_accountList->lResetUnreadMessages();
        }
        if (m_coreConnection)
            m_coreConnection->invokeToModel([] {
                if (const auto owner = CoreModel::getInstance())
                    emit owner->unreadNotificationsChanged();
            });
    });
    return action;
}

void App::showVoicemailAlert(const QString &title, const QString &text) {
    Thread::mustBeInMainThread(log().arg(u"void App::showVoicemailAlert(QString, QString)"_s));
    if (m_sysTrayIcon && QSystemTrayIcon::supportsMessages()) {
        m_sysTrayIcon->showMessage(title, text, QIcon(WindowIconPath), VoicemailAlertMs);
        return;
    }
    qInfo().noquote() << log().arg(u"Voicemail alert not shown: no system tray messages on this desktop"_s);
}

void App::updateSentryEdgeTag() {
    QObject *context = m_thread ? m_thread->getThreadId() : nullptr;
    if (!context)
        return;
    const QString name = m_edgeStatus ? m_edgeStatus->currentEdgeName() : QString();
    QMetaObject::invokeMethod(context, [name] { setSentryEdgeHost(name); }, Qt::QueuedConnection);
}

void primeSentryScrubSecrets(const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return;
    QStringList values;
    bool primed = true;
    NativeSecureKeyStore store;
    for (const auto &info : core->getAuthInfoList()) {
        if (!info)
            continue;
        const QString user = Utils::coreStringToAppString(info->getUsername());
        const QString domain = Utils::coreStringToAppString(info->getDomain());
        if (user.isEmpty() || domain.isEmpty())
            continue;
        values << user;
        const auto stored = store.read(lineSecretKeyId(user, domain));
        if (stored.status == SecureKeyStore::Ok)
            values << QString::fromUtf8(stored.bytes);
        else if (stored.status != SecureKeyStore::NotFound)
            primed = false;
    }
    for (const auto &account : core->getAccountList()) {
        const auto params = account ? account->getParams() : nullptr;
        const auto identity = params ? params->getIdentityAddress() : nullptr;
        if (!identity)
            continue;
        values << Utils::coreStringToAppString(identity->getDisplayName())
               << Utils::coreStringToAppString(identity->getUsername());
    }
    SentryScrub::primeFromDurableStorage(values, primed);
    if (primed)
        qInfo().noquote() << u"[App] crash-report scrubbing inputs read from durable storage: %1 value(s); stack memory may be retained"_s.arg(values.size());
    else
        qWarning().noquote() << u"[App] crash-report scrubbing inputs unavailable: reports keep no memory"_s;
}
