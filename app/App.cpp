#include "App.h"
#include "tool/desktop/TrayHostWatch.h"

#include "app/AppPrivate.h"
#include "app/AppFacadePort.h"
#include "app/AppGuiApplicationPort.h"
#include "app/AuthChallengeLogListener.h"
#include "app/CliModel.h"
#include "app/CommandLineOptions.h"
#include "tool/notification/EventCountNotifier.h"
#include "sdk/AuthInfo.h"
#include "sdk/LoggingService.h"
#include "tool/paths/Paths.h"
#include "tool/network/NetworkTeardown.h"
#include "core/agent/AgentStatsCore.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/predial/PreDialCore.h"
#include "tool/predial/PreDialGate.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "platform/AgentModeClient.h"
#include "platform/KeychainSecretStore.h"
#include "platform/PhoneRoleClient.h"
#include "app/LegacyAuthMigration.h"
#include "app/SmokeSignIn.h"
#include "app/StartHeap.h"
#include "app/DemoRun.h"
#include "model/auth/AccountManager.h"
#include "core/edge/EdgeStatusCore.h"
#include "model/edge/EdgeService.h"
#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryReporter.h"
#include "tool/desktop/DesktopTools.h"
#include "tool/focus/DashRectangle.h"
#include "tool/file/PlainCopyFolder.h"
#include "sdk/Content.h"
#include "tool/image/SceneGraphTextureSweep.h"
#include "core/setting/SettingsCore.h"
#include "core/translator/DefaultTranslatorCore.h"
#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "core/call/CallList.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountGui.h"
#include "core/account/AccountList.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/crash/SentryScrub.h"
#include "tool/logger/QtLogger.h"
#include "tool/logger/StartupTrace.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "core/update/UpdateInstallGuard.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QResource>
#include <QSemaphore>
#include <QSGRendererInterface>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <QQmlEngine>

using namespace Qt::StringLiterals;
using AppPrivate::ProductName;
using AppPrivate::WindowIconPath;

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
constexpr int DateTimerMs = 60000;
constexpr int OidcTimerMs = 1000;
constexpr int ThreadPollMs = 100;
constexpr int DrainMs = 500;
// How the SDK orders video codecs: by the priority the configuration gives them.
constexpr int VideoCodecPriorityPolicy = 1;
// How long a crash-report test waits for queued reports before it aborts.
constexpr int SentryTestFlushMs = 2000;

const QString AppBinaryName = u"rururarezov"_s;
const QString AppLanguagePath = u":/data/languages/"_s;
const QString MainWindowUrl = u"qrc:/qt/qml/Tavrel/view/Page/Window/Main/MainWindow.qml"_s;
// How long a line refused as Forbidden keeps its stored secret: a new sign-in, a typed password
// or a successful registration meanwhile keeps it for good.
constexpr int ForbiddenGraceMs = 3000;
// Loads the catalogue of the locale and installs the translator; on success the locale becomes
// the process default.
bool installLocale(QTranslator *translator, const QLocale &locale) {
    qInfo().noquote() << u"install locale %1"_s.arg(locale.name());
    // Tries "de_AT.qm", "de_AT", "de.qm", "de" in turn.
    if (!translator->load(locale.name(), AppLanguagePath))
        return false;
    if (!QCoreApplication::installTranslator(translator))
        return false;
    QLocale::setDefault(locale);
    return true;
}

} // namespace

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
    StartupTrace::mark("single instance");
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
    m_desktopTools = new DesktopTools(this);
    QJSEngine::setObjectOwnership(m_desktopTools, QJSEngine::CppOwnership);

    qDebug().noquote() << log().arg(u"Starting app with Qt version"_s) << qVersion();
    const QString name = instanceId.isEmpty() ? AppBinaryName : AppBinaryName + u'-' + instanceId;
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setOrganizationDomain(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(RURU_VERSION));

    DemoRun::prepare();
    // After the application's name: the role cache lies in its configuration folder.
    createPlatformClients(platformBaseUrl());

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
    if (s_startWorkAside) {
        // Registering the fonts reads nothing the compile needs; the log rules would otherwise
        // be compiled by the SDK thread's first lines, while the first page waits on that
        // thread for its account list.
        m_fontsLoading = std::async(std::launch::async, [this] {
            initFonts();
            StartupTrace::mark("fonts");
        });
        m_logRulesPrepared = std::async(std::launch::async, [] {
            PrivacyPolicy::prepareFileRules();
            StartupTrace::mark("log rules compiled");
        });
    } else {
        initFonts();
        StartupTrace::mark("fonts");
    }
    // After the command line, which may end the process: drawing the logo brings up the font
    // database, which only the teardown frees.
    // The tray badge paints on the tray icon while there is one; it blinks unless the user
    // turned that off, as read in the SDK thread with the count (postEventCount).
    EventCountNotifier::Environment badge;
    badge.trayIcon = [this] { return m_sysTrayIcon; };
    badge.hideCounter = [this] { return m_settings && m_settings->getHideNotificationCounter(); };
    badge.blink = [this] { return m_trayBadgeBlinks; };
    m_eventCountNotifier = new EventCountNotifier(std::move(badge), this);

    qInfo().noquote() << log().arg(u"Starting application %1 %2 %3 %4"_s.arg(
                             ProductName, u"(bin:"_s, AppBinaryName,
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
    awaitFonts();
    if (m_logRulesPrepared.valid())
        m_logRulesPrepared.wait();
    // Without clean(), the windows still go while the GUI application exists: left to this
    // object's children, they would go after it, when the scene graph that drew them, the
    // input method and the platform are gone, and their nodes and images would stay.
    destroyUi();
    // Without clean() (tests that only needed the SDK thread), the thread still must not
    // outlive the application object.
    if (m_thread && m_thread->isRunning()) {
        m_thread->exit(0);
        m_thread->wait();
    }
    // Without clean() as well, the platform clients' connections end before the application does.
    NetworkTeardown::endAll();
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
    // The GUI thread compiles the first window's documents while the SDK thread starts the core,
    // then waits for the start to end: the start's order is kept, the UI is built after it. The
    // wait ends when the job has run or, never run, was dropped with its thread's queue.
    struct JobGone {
        std::shared_ptr<QSemaphore> semaphore = std::make_shared<QSemaphore>();
        ~JobGone() { semaphore->release(); }
    };
    auto jobGone = std::make_shared<JobGone>();
    const std::shared_ptr<QSemaphore> started = jobGone->semaphore;
    const bool posted = QMetaObject::invokeMethod(
        context,
        [this, coreModel, settings, jobGone]() mutable {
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
            StartupTrace::mark("job: history sweep");
            ToolModel::loadDownloadedCodecs();
            const auto core = coreModel->getCore();
            if (const auto config = core ? core->getConfig() : nullptr) {
                NativeSecureKeyStore store;
                LegacyAuthMigration::run(config, store);
            }
            primeSentryScrubSecrets(core);
            StartupTrace::mark("job: codecs, legacy credentials, scrubber");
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
            StartupTrace::mark("job: settings");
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
        Qt::QueuedConnection);
    jobGone.reset();
    if (!posted)
        return;
    prepareUi(QUrl(MainWindowUrl));
    StartupTrace::mark("documents compiled");
    awaitFonts();
    started->acquire();
}

void App::onCrashReportConsentChanged(bool consent) {
    Thread::mustBeInMainThread(log().arg(u"void App::onCrashReportConsentChanged(bool)"_s));
    if (!consent) {
        SentryReporter::withdraw(sentryOptions(false));
        showCrashReportingStarted(true);
        return;
    }
    if (SentryReporter::isActive())
        return;
    const bool started = SentryReporter::start(sentryOptions(true));
    showCrashReportingStarted(started);
    if (started)
        updateSentryEdgeTag();
}

void App::showStartFailure(const QString &title, const QString &text) {
    awaitFonts();
    QMessageBox box(QMessageBox::Critical, tr(qPrintable(title)), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::NoButton);
    box.exec();
    QCoreApplication::exit(1);
}

void App::buildUi(const QSharedPointer<SettingsCore> &settings, bool crashReportConsent) {
    Thread::mustBeInMainThread(log().arg(u"void App::buildUi()"_s));
    awaitFonts();
    DesktopTools::init();
    // Plain copies of encrypted files live owner-only in the runtime folder; an earlier run's go.
    tavrel::Content::setPlainCopyDir(PlainCopyFolder::prepare().toStdString());
    // Crash reporting starts only with the user's consent. The edge tag is kept either way, so
    // that reports carry it as soon as reporting starts.
    const bool reporting = SentryReporter::start(sentryOptions(crashReportConsent));
    m_settings = settings;
    showCrashReportingStarted(reporting || !crashReportConsent);
    if (m_settings)
        connect(m_settings.get(), &SettingsCore::crashReportingRetryRequested, this, &App::retryCrashReporting,
                Qt::UniqueConnection);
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
        m_engine = m_preparedEngine ? std::exchange(m_preparedEngine, nullptr) : makeEngine();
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
    createNotifier();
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
        applyCloseBehaviour();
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
    releasePreparedDocuments();
    traceStartupFrames(qobject_cast<QQuickWindow *>(window));
    // The start's allocations are made by its first frame.
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(window))
        connect(quickWindow, &QQuickWindow::frameSwapped, quickWindow, &StartHeap::settle,
                static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    setMainWindow(window);
    startSmokeSignIn(window);
    DemoSignIn::startIfAsked(m_engine, qobject_cast<QQuickWindow *>(window), this);
    DemoCommands::startIfAsked(this);
    DemoIncomingCalls::start(this);
    DemoRun::startInspectorIfAsked(this);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        setSysTrayIcon();
    else
        qInfo().noquote() << log().arg(u"No system tray on this desktop: closing the window ends the program"_s);
    applyCloseBehaviour();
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
        // A smoke run is a check: it ends with its verdict as the exit code.
        connect(m_smokeSignIn, &SmokeSignIn::finished, this,
                [](bool passed) { QCoreApplication::exit(passed ? EXIT_SUCCESS : EXIT_FAILURE); }, Qt::QueuedConnection);
        m_smokeSignIn->start();
    } else if (m_parser.isSet(QLatin1String(SmokeSignIn::kOption))) {
        qWarning().noquote() << log().arg(u"--smoke-sign-in ignored: it needs --test-instance"_s);
    }
}

void App::onExitOnCloseChanged() {
    if (!m_settings)
        return;
    setAutoStart(m_settings->getAutoStart());
    // The show/hide entry exists only while closing the window keeps the program running.
    if (m_sysTrayIcon)
        setSysTrayIcon();
    applyCloseBehaviour();
}

bool App::trayIconShown() const {
    return m_sysTrayIcon && m_sysTrayIcon->isVisible() && m_trayHost && m_trayHost->isAvailable();
}

void App::applyCloseBehaviour() {
    // Closing the main window to the tray needs a tray: see notify() for a close without one.
    setQuitOnLastWindowClosed(!m_settings || m_settings->getExitOnClose());
}

QString App::startFailureTitle(bool storageReady) {
    return storageReady ? u"Phone core could not start"_qs : u"Encrypted storage unavailable"_qs;
}

void App::destroyUi() {
    releasePreparedDocuments();
    // A start that failed never built the UI: the engine made for it goes unused.
    delete std::exchange(m_preparedEngine, nullptr);
    if (!m_engine)
        return;
    stopDrawingWindows();
    // Windows made apart from the loaded documents (the calls window, popups) are the engine's
    // children: left to it, they would go after its JavaScript heap is swept, and a binding of
    // theirs woken by a collected object would run in the dying engine.
    for (QWindow *window : m_engine->findChildren<QWindow *>(QString(), Qt::FindDirectChildrenOnly))
        delete window;
    m_engine->clearComponentCache();
    m_engine->clearSingletons();
    delete m_engine;
    m_engine = nullptr;
    // Items the documents released with deleteLater() (a page a loader left) hold their pictures
    // until they go; the sweep frees only what nothing holds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SceneGraphTextureSweep::run();
}

void App::stopDrawingWindows() {
    QList<QWindow *> windows = m_engine->findChildren<QWindow *>(QString(), Qt::FindDirectChildrenOnly);
    for (QObject *root : m_engine->rootObjects())
        if (auto *window = qobject_cast<QWindow *>(root); window && !windows.contains(window))
            windows << window;
    // Hidden, a window is drawn no more (the threaded render loop waits for its current frame);
    // the application going away is no activity of the user's to report.
    m_uiGoing = true;
    for (QWindow *window : windows)
        window->hide();
    // The events the render threads posted for the windows' last frames run while the windows
    // exist (see WindowDisposal); after it, each would be left allocated to the end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void App::clean() {
    if (m_cleaned)
        return;
    m_cleaned = true;
    awaitFonts();
    if (m_logRulesPrepared.valid())
        m_logRulesPrepared.wait();
    m_dateTimer.stop();
    m_oidcTimer.stop();
    // 1. The UI, which holds QML's references to the GUI-side cores.
    destroyUi();
    // 2. The GUI-side cores and lists; each lets go of its model through its safe connection.
    m_callList.reset();
    m_accountList.reset();
    m_conferenceInfoList.reset();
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
    // 4. The platform clients' transfers and connections end while this object is whole: the
    // clients are its children and go after it, and Qt's network thread of each then closed its
    // kept-alive TLS connection with the application gone (a warning of a null connect at exit).
    NetworkTeardown::endAll();
    // 5. The SDK thread ends: on its way out it releases the settings model and the core owner,
    // which stops the SDK core and lets go of it. The thread's own objects go with it.
    if (m_thread) {
        m_thread->exit(0);
        m_thread->wait();
        Thread::registerApplication(nullptr);
        delete m_thread;
        m_thread = nullptr;
    }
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
        // A line of the profile registers as the core starts: the registrar's challenge came
        // before the authentication requests were wired, nobody answered it from the keychain,
        // and the line stayed refused ("Unauthorized", no retry of its own). Registering again
        // now meets the wired answer. The challenges of that time were answered by no one, yet
        // the tracker still holds them: the flow would work through them first, each counted
        // as a serve of the stored secret, and a line challenged twice before the wiring (its
        // start, then a switch of edge) would spend the realm's budget and ask for a password.
        for (const auto &account : core->getAccountList()) {
            if (!account || account->getState() != tavrel::RegistrationState::Failed ||
                account->getError() != tavrel::Reason::Unauthorized)
                continue;
            const auto params = account->getParams();
            const auto identity = params ? params->getIdentityAddress() : nullptr;
            if (identity)
                m_authChallengeTracker.discardPendingRegistrations(
                    Utils::coreStringToAppString(identity->getUsername()));
            qInfo().noquote() << log().arg(u"a line refused before the credentials were wired registers again"_s);
            account->refreshRegister();
        }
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
    // A contact saved, changed or removed may name a voicemail's caller.
    const auto contactsChanged = [this, toCore](const std::shared_ptr<tavrel::Friend> &) {
        toCore([this] {
            if (m_voicemailInbox)
                m_voicemailInbox->contactsChanged();
        });
    };
    m_coreConnection->connectFromModel(&CoreModel::friendCreated, contactsChanged);
    m_coreConnection->connectFromModel(&CoreModel::friendUpdated, contactsChanged);
    m_coreConnection->connectFromModel(&CoreModel::friendRemoved, contactsChanged);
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
    // 15. A damaged history was moved aside: the user learns once where it is kept.
    m_coreConnection->connectFromModel(&CoreModel::historyMovedAside,
                                       [this, toCore](const QString &label, const QString &aside) {
                                           toCore([this, label, aside] { tellHistoryMovedAside(label, aside); });
                                       });
}

void App::tellHistoryMovedAside(const QString &label, const QString &aside) {
    Thread::mustBeInMainThread(log().arg(u"void App::tellHistoryMovedAside(QString, QString)"_s));
    m_pendingNotices.append({u"%1 could not be read"_s.arg(label),
                             u"It was set aside unchanged as %1, and a new one was started."_s.arg(aside)});
    showPendingNotices();
}

// Told before the main window exists, a notice waits for it.
void App::showPendingNotices() {
    if (!m_mainWindow)
        return;
    for (const auto &[title, text] : std::exchange(m_pendingNotices, {}))
        Utils::showInformationPopup(title, text, false, m_mainWindow.data());
}

void App::onCoreGlobalState(int state) {
    qInfo().noquote() << log().arg(u"Core global state changed : %1"_s.arg(state));
    setCoreStarted(state == int(tavrel::GlobalState::On));
    setCoreGlobalState(state);
    if (state == int(tavrel::GlobalState::Configuring) && m_engine)
        m_engine->clearComponentCache();
}

SentryReporter::Options App::sentryOptions(bool enabled) {
    return SentryReporter::applicationOptions(enabled);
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
    DashRectangle::setScreenRatio(ratio);
}

float App::getScreenRatio() const {
    return m_screenRatio;
}

void App::retryCrashReporting() {
    onCrashReportConsentChanged(true);
}

void App::showCrashReportingStarted(bool started) {
    // A build without an endpoint has no reporting to start: the page says it is unavailable.
    if (m_settings)
        m_settings->setCrashReportingFailed(!started && SentryGate::compiledDsnPresent());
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
