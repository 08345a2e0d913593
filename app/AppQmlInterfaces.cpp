// What the application object registers for the documents: singletons, types and the engine's
// image provider and focus navigator; GUI thread.
#include "App.h"

#include "tool/paths/Paths.h"
#include "core/supervisor/SupervisorCallSession.h"
#include "core/supervisor/SupervisorCore.h"
#include "core/supervisor/SupervisorMode.h"
#include "platform/PhoneRoleClient.h"
#include "app/FPSCounter.h"
#include "app/LockEventFilter.h"
#include "core/edge/EdgeStatusCore.h"
#include "core/setting/SettingsCore.h"
#include "core/call/CallGui.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatProxy.h"
#include "core/carddav/CarddavGui.h"
#include "core/carddav/CarddavProxy.h"
#include "core/ldap/LdapGui.h"
#include "core/ldap/LdapProxy.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/emoji/EmojiModel.h"
#include "core/chat/emoji/EmojiProxy.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageContentProxy.h"
#include "core/chat/message/ChatMessageFileProxy.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/chat/message/EventLogGui.h"
#include "core/chat/message/EventLogProxy.h"
#include "core/chat/message/ImdnStatusProxy.h"
#include "core/phonenumber/PhoneNumber.h"
#include "core/phonenumber/PhoneNumberProxy.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountDeviceGui.h"
#include "core/account/AccountDeviceProxy.h"
#include "core/account/AccountGui.h"
#include "core/account/AccountProxy.h"
#include "core/dial/DialDispatch.h"
#include "core/dial/MeetingDial.h"
#include "core/dial/PeerLinkDispatch.h"
#include "tool/text/MeetingTimeRange.h"
#include "core/history/CallHistoryCore.h"
#include "core/history/CallHistoryGui.h"
#include "core/history/CallHistoryProxy.h"
#include "core/predial/DialGuard.h"
#include "core/predial/DialLatch.h"
#include "core/login/LoginPage.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/thread/VariantObject.h"
#include "tool/focus/EnterKeyActivator.h"
#include "tool/focus/DashRectangle.h"
#include "tool/image/AvatarProvider.h"
#include "tool/image/CaptureProviders.h"
#include "tool/image/EmojiProvider.h"
#include "tool/image/ThumbnailProvider.h"
#include "tool/focus/FocusTrap.h"
#include "tool/desktop/RequestDialog.h"
#include "tool/accessibility/AccessibilityHelper.h"
#include "tool/accessibility/Announcer.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/focus/FocusHelper.h"
#include "tool/focus/WindowKeyWatcher.h"
#include "tool/focus/FocusNavigator.h"
#include "core/call/DtmfPadText.h"
#include "core/conference/ParticipantDeviceCore.h"
#include "core/media/VideoSourceDescriptorCore.h"
#include "tool/image/ImageProvider.h"
#include "tool/desktop/DesktopTools.h"
#include "tool/enum/EnumsToString.h"
#include "tool/list/VariantList.h"
#include "core/call/CallProxy.h"
#include "core/call/CameraGui.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ConferenceGui.h"
#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "core/conference/ConferenceInfoProxy.h"
#include "core/timezone/TimeZoneProxy.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/conference/ParticipantDeviceProxy.h"
#include "core/conference/ParticipantGui.h"
#include "core/conference/ParticipantInfoProxy.h"
#include "core/conference/ParticipantProxy.h"
#include "core/media/PayloadTypeGui.h"
#include "core/media/DownloadablePayloadTypeCore.h"
#include "core/media/PayloadTypeProxy.h"
#include "core/media/ScreenProxy.h"
#include "core/media/RecorderGui.h"
#include "core/media/RecordingGui.h"
#include "core/media/RecordingProxy.h"
#include "core/media/SoundPlayerGui.h"
#include "core/media/VideoSourceDescriptorGui.h"
#include "core/friend/FriendCore.h"
#include "core/friend/FriendGui.h"
#include "core/search/MagicSearchList.h"
#include "core/search/MagicSearchProxy.h"
#include "core/update/HttpUpdateFetcher.h"
#include "core/update/NotifyOnlyInstaller.h"
#include "core/update/SystemClock.h"
#include "core/update/UpdateCore.h"
#include "core/update/UpdateStateFile.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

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
                return new quillet::platform::PhoneRoleClient(nullptr, QUrl(), engine);
            QJSEngine::setObjectOwnership(app->getRoleClient(), QJSEngine::CppOwnership);
            return app->getRoleClient();
        });
    qmlRegisterSingletonType<DesktopTools>(
        "DesktopToolsCpp", 1, 0, "DesktopToolsCpp",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * {
            // The application's tools, which also hold the screen saver off during calls; a host
            // without the application object (a test runner) gets its own, owned by the engine.
            App *app = App::getInstance();
            if (!app || !app->getDesktopTools())
                return new DesktopTools(engine);
            QJSEngine::setObjectOwnership(app->getDesktopTools(), QJSEngine::CppOwnership);
            return app->getDesktopTools();
        });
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
    // The session and its mode controller belong to the supervisor list; QML reads them only.
    qmlRegisterUncreatableType<SupervisorMode>("RururarEzov.Supervisor", 1, 0, "SupervisorMode",
                                               u"SupervisorMode belongs to the supervision session"_qs);
    qmlRegisterUncreatableType<SupervisorCallSession>("RururarEzov.Supervisor", 1, 0, "SupervisorCallSession",
                                                      u"SupervisorCallSession belongs to the supervisor list"_qs);
    qmlRegisterSingletonType<Announcer>("AnnouncerCpp", 1, 0, "AnnouncerCpp",
                                        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new Announcer(engine); });
    qmlRegisterSingletonType<DtmfPadText>("DtmfPadCpp", 1, 0, "DtmfPadCpp",
                                          [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new DtmfPadText(engine); });
    qmlRegisterUncreatableType<FocusHelper>("CustomControls", 1, 0, "FocusHelper",
                                            u"FocusHelper is only an attached object"_qs);
    qmlRegisterUncreatableType<FocusTrap>("CustomControls", 1, 0, "FocusTrap", u"FocusTrap is only an attached object"_qs);
    qmlRegisterSingletonType<AccessibilityHelper>(
        "AccessibilityHelperCpp", 1, 0, "AccessibilityHelperCpp",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new AccessibilityHelper(engine); });

    // 2. Types of the module Tavrel.
    const char *uri = Constants::MainQmlUri;
    const QString uncreatable = u"Uncreatable"_s;
    qmlRegisterType<FPSCounter>(uri, 1, 0, "FPSCounter");
    qmlRegisterType<DashRectangle>(uri, 1, 0, "DashRectangle");
    qmlRegisterType<WindowKeyWatcher>(uri, 1, 0, "WindowKeyWatcher");
    // Known to the documents; made only by program code.
    qmlRegisterUncreatableType<RequestDialog>(uri, 1, 0, "RequestDialog", uncreatable);
    qmlRegisterType<PhoneNumberProxy>(uri, 1, 0, "PhoneNumberProxy");
    qmlRegisterType<VariantList>(uri, 1, 0, "VariantList");
    qmlRegisterType<CallProxy>(uri, 1, 0, "CallProxy");
    qmlRegisterType<CameraGui>(uri, 1, 0, "CameraGui");
    qmlRegisterType<AccountProxy>(uri, 1, 0, "AccountProxy");
    qmlRegisterType<AccountDeviceProxy>(uri, 1, 0, "AccountDeviceProxy");
    // The manual dials' guard and latch, one of each per screen that dials.
    qmlRegisterType<DialGuard>(uri, 1, 0, "DialGuard");
    qmlRegisterType<DialLatch>(uri, 1, 0, "DialLatch");
    qmlRegisterType<DialDispatch>(uri, 1, 0, "DialDispatch");
    qmlRegisterType<PeerLinkDispatch>(uri, 1, 0, "PeerLinkDispatch");
    qmlRegisterType<MeetingDial>(uri, 1, 0, "MeetingDial");
    qmlRegisterType<MeetingTimeRange>(uri, 1, 0, "MeetingTimeRange");
    qmlRegisterType<CallHistoryProxy>(uri, 1, 0, "CallHistoryProxy");
    qmlRegisterUncreatableType<CallHistoryGui>(uri, 1, 0, "CallHistoryGui", uncreatable);
    qmlRegisterUncreatableType<CallHistoryCore>(uri, 1, 0, "CallHistoryCore", uncreatable);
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
    // A FriendGui declared in QML is a new empty contact for the editor; searches are views.
    qmlRegisterUncreatableType<FriendCore>(uri, 1, 0, "FriendCore", uncreatable);
    qmlRegisterType<FriendGui>(uri, 1, 0, "FriendGui");
    qmlRegisterUncreatableType<MagicSearchList>(uri, 1, 0, "MagicSearchList", uncreatable);
    qmlRegisterType<MagicSearchProxy>(uri, 1, 0, "MagicSearchProxy");
    // A ConferenceInfoGui declared in QML is a new meeting; stored ones come from the lists.
    qmlRegisterType<ConferenceInfoGui>(uri, 1, 0, "ConferenceInfoGui");
    qmlRegisterUncreatableType<ConferenceInfoCore>(uri, 1, 0, "ConferenceInfoCore", uncreatable);
    qmlRegisterType<ConferenceInfoProxy>(uri, 1, 0, "ConferenceInfoProxy");
    // The meeting form's time-zone picker: every zone of the system's database.
    qmlRegisterUncreatableType<TimeZoneModel>(uri, 1, 0, "TimeZoneModel", uncreatable);
    qmlRegisterType<TimeZoneProxy>(uri, 1, 0, "TimeZoneProxy");
    // The call window's video sources and the chat handle, made by C++ only until their
    // subsystems give them QML-made forms.
    qmlRegisterUncreatableType<ParticipantDeviceGui>(uri, 1, 0, "ParticipantDeviceGui", uncreatable);
    qmlRegisterUncreatableType<VideoSourceDescriptorGui>(uri, 1, 0, "VideoSourceDescriptorGui", uncreatable);
    qmlRegisterUncreatableType<ParticipantDeviceCore>(uri, 1, 0, "ParticipantDeviceCore", uncreatable);
    qmlRegisterUncreatableType<VideoSourceDescriptorCore>(uri, 1, 0, "VideoSourceDescriptorCore", uncreatable);
    qmlRegisterType<SoundPlayerGui>(uri, 1, 0, "SoundPlayerGui");
    qmlRegisterType<RecorderGui>(uri, 1, 0, "RecorderGui");
    qmlRegisterUncreatableType<RecorderCore>(uri, 1, 0, "RecorderCore", uncreatable);
    qmlRegisterUncreatableType<RecordingGui>(uri, 1, 0, "RecordingGui", uncreatable);
    qmlRegisterUncreatableType<RecordingCore>(uri, 1, 0, "RecordingCore", uncreatable);
    qmlRegisterType<RecordingProxy>(uri, 1, 0, "RecordingProxy");
    qmlRegisterType<PayloadTypeProxy>(uri, 1, 0, "PayloadTypeProxy");
    qmlRegisterUncreatableType<PayloadTypeGui>(uri, 1, 0, "PayloadTypeGui", uncreatable);
    qmlRegisterType<PayloadTypeCore>(uri, 1, 0, "PayloadTypeCore");
    qmlRegisterUncreatableType<DownloadablePayloadTypeCore>(uri, 1, 0, "DownloadablePayloadTypeCore", uncreatable);
    // The screen-sharing picker makes its proxies; the list is known for its modes.
    qmlRegisterType<ScreenProxy>(uri, 1, 0, "ScreenProxy");
    qmlRegisterUncreatableType<ScreenList>(uri, 1, 0, "ScreenList", uncreatable);
    // Conversations: the list views make their proxies; handles come from C++ only.
    qmlRegisterUncreatableType<ChatGui>(uri, 1, 0, "ChatGui", uncreatable);
    qmlRegisterType<ChatProxy>(uri, 1, 0, "ChatProxy");
    // Messages, their contents and history entries come from C++; the history view and the
    // shared-files panels make their proxies. Reactions and delivery records are values the
    // message hands out.
    qmlRegisterUncreatableType<ChatMessageGui>(uri, 1, 0, "ChatMessageGui", uncreatable);
    qmlRegisterUncreatableType<ChatMessageCore>(uri, 1, 0, "ChatMessageCore", uncreatable);
    qmlRegisterUncreatableType<ChatMessageContentGui>(uri, 1, 0, "ChatMessageContentGui", uncreatable);
    qmlRegisterUncreatableType<ChatMessageContentCore>(uri, 1, 0, "ChatMessageContentCore", uncreatable);
    qmlRegisterUncreatableType<EventLogGui>(uri, 1, 0, "EventLogGui", uncreatable);
    qmlRegisterUncreatableType<EventLogCore>(uri, 1, 0, "EventLogCore", uncreatable);
    qmlRegisterType<EventLogProxy>(uri, 1, 0, "EventLogProxy");
    qmlRegisterType<ChatMessageContentProxy>(uri, 1, 0, "ChatMessageContentProxy");
    qmlRegisterType<ChatMessageFileProxy>(uri, 1, 0, "ChatMessageFileProxy");
    qmlRegisterType<ImdnStatusProxy>(uri, 1, 0, "ImdnStatusProxy");
    // The emoji picker makes its catalogue, the reactions panel its proxy.
    qmlRegisterType<EmojiModel>(uri, 1, 0, "EmojiModel");
    qmlRegisterType<EmojiProxy>(uri, 1, 0, "EmojiProxy");
    qRegisterMetaType<Reaction>("Reaction");
    qRegisterMetaType<ImdnStatus>("ImdnStatus");
    qRegisterMetaType<QList<Reaction>>("QList<Reaction>");
    qRegisterMetaType<QList<ImdnStatus>>("QList<ImdnStatus>");
    // Address-book servers: offered to a settings form, placed on no screen.
    qmlRegisterType<LdapGui>(uri, 1, 0, "LdapGui");
    qmlRegisterType<LdapProxy>(uri, 1, 0, "LdapProxy");
    qmlRegisterType<CarddavGui>(uri, 1, 0, "CarddavGui");
    qmlRegisterType<CarddavProxy>(uri, 1, 0, "CarddavProxy");
    // The participant lists make their proxies; a participant handle made in QML holds no participant.
    qmlRegisterType<ParticipantProxy>(uri, 1, 0, "ParticipantProxy");
    qmlRegisterType<ParticipantInfoProxy>(uri, 1, 0, "ParticipantInfoProxy");
    qmlRegisterType<ParticipantDeviceProxy>(uri, 1, 0, "ParticipantDeviceProxy");
    qmlRegisterType<ParticipantGui>(uri, 1, 0, "ParticipantGui");
    qmlRegisterUncreatableType<ParticipantCore>(uri, 1, 0, "ParticipantCore", uncreatable);
    // Known to the meta-type system only: nothing creates or installs the filter.
    qRegisterMetaType<LockEventFilter *>("LockEventFilter*");

    // 3. Last, the enums used in signals and properties and the enum namespace.
    TavrelEnums::registerMetaTypes();
}

void App::initQmlEngine(QQmlEngine *engine) {
    engine->addImageProvider(QString::fromLatin1(ImageProvider::ProviderId), new ImageProvider());
    engine->addImageProvider(QString::fromLatin1(EmojiProvider::ProviderId), new EmojiProvider());
    engine->addImageProvider(QString::fromLatin1(AvatarProvider::ProviderId), new AvatarProvider());
    engine->addImageProvider(QString::fromLatin1(ScreenProvider::ProviderId), new ScreenProvider());
    engine->addImageProvider(QString::fromLatin1(WindowProvider::ProviderId), new WindowProvider());
    engine->addImageProvider(QString::fromLatin1(WindowIconProvider::ProviderId), new WindowIconProvider());
    engine->addImageProvider(QString::fromLatin1(ThumbnailProvider::ProviderId), new ThumbnailProvider());
    // One application-wide navigator and Enter activator, shared by every engine.
    static auto *navigator = new FocusNavigator(QCoreApplication::instance());
    static auto *activator = new EnterKeyActivator(QCoreApplication::instance());
    Q_UNUSED(activator)
    // The product and its maker as the documents name them (the window's title, About).
    engine->rootContext()->setContextProperty(u"applicationVendor"_qs, QStringLiteral(RURU_VENDOR));
    engine->rootContext()->setContextProperty(u"applicationName"_qs, u"RururarEzov"_qs);
    engine->rootContext()->setContextProperty(u"applicationLicence"_qs, QStringLiteral(RURU_LICENCE));
    // Compiled in, so the About panel names it in any host, a test runner's included.
    engine->rootContext()->setContextProperty(u"applicationVersion"_qs, getShortApplicationVersion());
    engine->rootContext()->setContextProperty(u"FocusNavigator"_qs, navigator);
}

QString App::getShortApplicationVersion() {
    return QStringLiteral(RURU_VERSION);
}

QString App::getQtVersion() {
    return QString::fromLatin1(qVersion());
}

QString App::getGitBranchName() {
    return QStringLiteral(RURU_GIT_BRANCH);
}

// The SDK is built from this source tree: its version is the build's.
QString App::getSdkVersion() {
    return QStringLiteral(RURU_VERSION);
}
