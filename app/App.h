// The application object: single instance, command line, SDK thread, start-up job, locale and desktop entries; GUI thread.
// Its members are defined by concern: App.cpp (the start order), AppWindows.cpp, AppFeatures.cpp,
// AppCommandLine.cpp, AppDesktopEntry.cpp, AppLineAuth.cpp, AppShortcuts.cpp and AppQmlInterfaces.cpp;
// AppPrivate.h holds what several of them share.
#pragma once

#include "app/UpdateCallPolicy.h"
#include "core/agent/LineCacheIo.h"
#include "core/update/UpdateInstallGuard.h"
#include "model/auth/AuthChallengeTracker.h"
#include "model/auth/LineAuthFlow.h"
#include "model/auth/LineAuthRequest.h"
#include "model/auth/LineSecretBroker.h"
#include "model/core/IApplicationPort.h"
#include "sdk/Account.h"
#include "sdk/Enums.h"
#include "tool/crash/SentryReporter.h"
#include "tool/desktop/KeyboardShortcuts.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/list/ListProxy.h"
#include "tool/notification/INotifierPort.h"
#include "tool/notification/Notifier.h"
#include "tool/single/SingleApplication.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"
#include "tool/thread/Thread.h"

#include <QCommandLineParser>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSharedPointer>
#include <QVariant>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <future>
#include <QWeakPointer>
#include <memory>

class QQmlEngine;
class QMessageBox;
class QAction;
class QSystemTrayIcon;
class TrayHostWatch;
class DesktopTools;
class NotificationBackend;

class QWidget;
class AgentStatsCore;
namespace VoicemailInbox {
class VoicemailInboxCore;
}
class SupervisorCore;
class SupervisorDtmfPort;
class ChatGui;
class ChatList;
class AfterCallOutcomeCore;
class HttpOutcomeSender;
class HttpPreDialFetcher;
class SessionWaitFetcher;
class HttpTtsApi;
class LineDetailsCore;
class OutcomeQueue;
class PreDialCore;
class PreDialGate;
class VoicemailDropCore;
class VoicemailGreetingCore;
namespace quillet::platform {
class AgentModeClient;
class PhoneRoleClient;
} // namespace quillet::platform

class DefaultTranslatorCore;
class QQmlApplicationEngine;
class QQmlComponent;
class AccountCore;
class AccountGui;
class AccountCore;
class AccountList;
class CallHistoryList;
class ConferenceInfoList;
class CallList;
class CliModel;
class ClickToCallCheck;
class SmokeSignIn;
class CoreModel;
class EdgeStatusCore;
class SettingsCore;
class QQuickWindow;
class QWindow;
class CallCore;
class AuthChallengeLogListener;
class EventCountNotifier;
class UpdateCore;
class AppFacadePort;
class AppGuiApplicationPort;

// The first call of the list whose Call-ID, or whose object address as lower-case hexadecimal
// without prefix, equals the id; null for an empty id or no match. Null entries are skipped.
QSharedPointer<CallCore> findCallBySnapshotId(const QList<QSharedPointer<CallCore>> &calls, const QString &id);
// The call reference that findCallBySnapshotId matches (never reused, unlike the address).
QString callObjectKey(const CallCore *call);
namespace tavrel {
class AuthInfo;
class Core;
}
// The line authentication flow's record of an SDK authentication request: the data's user
// name, domain and realm (empty without data), whether it holds a password or else an HA1,
// and whether the method is HTTP digest. SDK thread.
LineAuthRequest lineAuthRequest(const std::shared_ptr<const tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method);
// The first account of the core, in its order, that the authentication data belongs to: an
// account with data of its own when the data equals it apart from the digest algorithms, an
// account without when its identity's user name and domain equal the data's (exact). Null
// without core, data or match. SDK thread.
std::shared_ptr<tavrel::Account> accountForAuthInfo(const std::shared_ptr<tavrel::Core> &core,
                                                    const std::shared_ptr<const tavrel::AuthInfo> &authInfo);
// Hands the crash-report scrubber what the SDK and the keychain hold about the lines: user
// names and stored line secrets, then each account's display and user name. A keychain read
// that fails marks the list incomplete. SDK thread; nothing without a core.
void primeSentryScrubSecrets(const std::shared_ptr<tavrel::Core> &core);

// One instance per session: a later start is a secondary whose command main() forwards with
// sendCommand(true) before it ends with 0. A test instance (id from TAVREL_TEST_INSTANCE_ID or
// "--test-instance ID") runs in full under its own name even when it is secondary.
//
// The constructor may end the process: without a session bus (1), on a bad command line (1),
// after printing the help or the version (0).
class App : public SingleApplication, public AbstractObject, public IApplicationPort {
    Q_OBJECT
    Q_MOC_INCLUDE("core/call/CallList.h")
    Q_MOC_INCLUDE("core/voicemaildrop/VoicemailDropCore.h")
    Q_MOC_INCLUDE("core/chat/ChatGui.h")
    Q_MOC_INCLUDE("core/chat/ChatList.h")
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString localeAsString READ getLocaleAsString NOTIFY localeChanged)
    Q_MOC_INCLUDE("core/account/AccountGui.h")
    Q_MOC_INCLUDE("core/account/AccountList.h")
    Q_PROPERTY(AccountList *accounts READ getAccounts NOTIFY accountsChanged)
    Q_PROPERTY(AccountGui *currentAccount READ getCurrentAccount NOTIFY currentAccountChanged)
    Q_PROPERTY(bool coreStarted READ getCoreStarted WRITE setCoreStarted NOTIFY coreStartedChanged)
    Q_PROPERTY(int coreGlobalState READ getCoreGlobalState WRITE setCoreGlobalState NOTIFY coreGlobalStateChanged)
    Q_PROPERTY(CallList *calls READ getCalls NOTIFY callsChanged)
    Q_PROPERTY(ChatList *chats READ getChats NOTIFY chatsChanged)
    Q_PROPERTY(ChatGui *currentChat READ getCurrentChat WRITE setCurrentChat NOTIFY currentChatChanged)
    Q_PROPERTY(QObject *agentModeClient READ getAgentModeClient CONSTANT)
    Q_PROPERTY(QObject *agentStats READ getAgentStats CONSTANT)
    Q_PROPERTY(QObject *voicemailInbox READ getVoicemailInbox CONSTANT)
    Q_PROPERTY(QObject *afterCallOutcome READ getAfterCallOutcome CONSTANT)
    Q_PROPERTY(QObject *voicemailGreeting READ getVoicemailGreeting CONSTANT)
    Q_PROPERTY(QObject *lineDetails READ getLineDetails CONSTANT)
    Q_PROPERTY(QObject *preDial READ getPreDial CONSTANT)
    Q_PROPERTY(VoicemailDropCore *voicemail READ voicemail CONSTANT)
    // What the About panel shows of this build and the libraries under it.
    Q_PROPERTY(QString shortApplicationVersion READ getShortApplicationVersion CONSTANT)
    Q_PROPERTY(QString qtVersion READ getQtVersion CONSTANT)
    Q_PROPERTY(QString gitBranchName READ getGitBranchName CONSTANT)
    Q_PROPERTY(QString sdkVersion READ getSdkVersion CONSTANT)
    // Milliseconds left before a pending OpenID sign-in times out; screens that show seconds
    // convert on their side.
    Q_PROPERTY(int remainingTimeBeforeOidcTimeout READ getRemainingTimeBeforeOidcTimeout WRITE
                   setRemainingTimeBeforeOidcTimeout NOTIFY remainingTimeBeforeOidcTimeoutChanged)

public:
    App(int &argc, char *argv[]);
    ~App() override;

    // The running application object, or null when there is none or it is not an App. Any thread.
    static App *getInstance();
    // The SDK thread, or null before the application object has created it. Any thread.
    static Thread *getTavrelThread();

    // The test-instance id: TAVREL_TEST_INSTANCE_ID when set and non-empty, else the argument
    // after the first "--test-instance" once the application object exists; empty otherwise.
    static QString testInstanceId();
    static bool isTestInstance();

    // Translators, command line, then the SDK thread, waited for until it runs. Run once by
    // the constructor; later calls return at once.
    void init();
    // Creates the core owner (unless it exists) and runs the start-up job in the SDK thread
    // while this thread waits. Whatever the job hands back (the failure box or the building of
    // the UI) is queued and runs once the event loop runs. GUI thread.
    void initCore();
    // Engine, settings, a 500 ms drain of queued work, then the SDK thread, stopped and joined.
    // Called once by main(); later calls do nothing.
    // The title of the box shown when the start fails: the encrypted storage when it could not
    // be prepared, the phone core when a later step failed.
    static QString startFailureTitle(bool storageReady);
    void clean();

    // With forceSend set: a secondary sends each positional argument (or "show" when there is
    // none) to the primary; a primary, and a test instance, emit receivedMessage with instance
    // id 0 for each of their own. With forceSend clear: a primary emits receivedMessage(0, "")
    // to run what is waiting. Nothing here acts on the texts. False when a secondary's command
    // was refused or not taken: it said why on the error output.
    bool sendCommand(bool forceSend);
    // Keeps a weak reference to the shared pointer that owns this object and, once the core
    // owner exists, pairs the application with it (connectCoreModel) and with the command
    // interpreter (connectCliModel). GUI thread, after initCore.
    void setSelf(const QSharedPointer<App> &self);
    // The reactions to the core owner's events: each runs in the SDK thread where the owner
    // emits and posts its effect on this object through the core link. Run once by setSelf.
    void connectCoreModel();
    // Feeds the update install guard's call tracker from the core owner's call events.
    void wireUpdateCallModel();
    // The two-ended link to the core owner; null before setSelf.
    QSharedPointer<SafeConnection<App, CoreModel>> getCoreConnection() const { return m_coreConnection; }
    // The bridge to the command interpreter: received messages go to it, its requests for the
    // user become message boxes (found by their object names) and the answers go back. GUI
    // thread; run once by setSelf.
    void connectCliModel();

    // The parsed command line (the same parser for the life of the process).
    const QCommandLineParser &commandLine() const { return m_parser; }

    // Runs the callable in the SDK thread and blocks until it has run, serving the calling
    // thread's events meanwhile. Called in the SDK thread it runs at once.
    template <typename Func>
    void postModelSync(Func &&callable) {
        QObject *target = m_thread ? m_thread->getThreadId() : nullptr;
        if (!target || QThread::currentThread() == target->thread()) {
            callable();
            return;
        }
        std::atomic_bool done{false};
        QMetaObject::invokeMethod(
            target,
            [&callable, &done]() {
                callable();
                done = true;
            },
            Qt::AutoConnection);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // SDK thread. Whether the account may register again with its stored secret: it needs
    // parameters and an identity with user and domain, and the line-secret broker's yes.
    bool canRefreshAccount(const std::shared_ptr<tavrel::Account> &account) const override;

    // The line-secret state, used in the SDK thread only (no lock): the broker, the challenges
    // read from the SIP stack log, and the flow that answers the SDK's authentication
    // requests over both.
    LineSecretBroker &lineSecretBroker() { return m_lineSecretBroker; }
    AuthChallengeTracker &authChallengeTracker() { return m_authChallengeTracker; }
    LineAuthFlow &lineAuthFlow() { return m_lineAuthFlow; }

    // --- Line authentication
    // SDK thread, inside the SDK's callback: a request for one of the core's accounts goes to
    // handleAuthenticationChallenge at once; any other request gets no answer from here.
    void onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &core,
                                   const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method);
    // SDK thread: the flow decides over a port onto the SDK and the keychain; its prompt is
    // posted to promptReauthentication in the GUI thread.
    void handleAuthenticationChallenge(const std::shared_ptr<tavrel::Core> &core,
                                       const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method);
    // GUI thread: asks the main window for the line's password (HTTP digest only); before the
    // main window exists the request waits for it. The typed password is installed in the
    // SDK thread, stored as the line's secret and the core's lines register again.
    void promptReauthentication(const std::shared_ptr<tavrel::Core> &core,
                                const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method);
    // SDK thread: a secret was just stored under the keychain key. The broker learns it; a line
    // key ("line-secret/user@domain", the user name being all before the last "@") binds the
    // line's features again in the GUI thread.
    void lineSecretRotated(const QString &key) override;
    // How the grace period after a Forbidden registration is waited for: called in the GUI
    // thread with the task to run once it is over. By default a 3000 ms coarse single-shot
    // timer with this object as context; tests hand in their own clock.
    using GraceScheduler = std::function<void(std::function<void()>)>;
    void setForbiddenGraceScheduler(GraceScheduler scheduler) { m_forbiddenGraceScheduler = std::move(scheduler); }

    // The desktop notifier; null until the UI has been built. Read from the SDK thread, set once
    // in the GUI thread while the UI is built (the application keeps ownership).
    Notifier *getNotifier() const override { return m_notifier.load(); }
    void setNotifier(Notifier *notifier) { m_notifier.store(notifier); }
    // The desktop notification service's client; null before the UI is built.
    NotificationBackend *getNotificationBackend() const { return m_notificationBackend; }

    // Shared with the SDK thread, which reads the new-calls-blocked flag without a lock.
    std::shared_ptr<UpdateCallPolicy> getUpdateCallPolicy() const { return m_updateCallPolicy; }
    // The policy's flag, one atomic read. Any thread.
    bool newCallsBlocked() const override { return m_updateCallPolicy->newCallsBlocked.load(); }
    // False in a sign-in smoke run of a test instance, whose platform is a dead loopback port.
    bool edgeNetworkingEnabled() const { return m_edgeNetworkingEnabled; }
    // Whether RURURAREZOV_UPDATE_DISABLED is exactly "1": the self-updater stays off.
    static bool updateDisabled();
    // The self-updater stays off for this run: RURURAREZOV_UPDATE_DISABLED is "1", or this is a
    // test instance.
    static bool selfUpdateDisabled();
    // The self-updater (QML singleton UpdateCpp), owned by the application; null until built.
    UpdateCore *getUpdateCore() const { return m_updateCore; }
    // Builds and wires the self-updater once: options, ports, the call policy's mirror, the
    // call tracker and the quit on a started install. A second call changes nothing. GUI thread.
    void createUpdateCore();
    // What tells the self-updater whether a call is active. GUI thread.
    UpdateInstallGuard::CallTracker *getUpdateCallTracker() { return &m_updateCallTracker; }

    // The application-wide account list (rows are AccountCore objects); null until set. GUI
    // thread. Setting another list emits accountsChanged.
    QSharedPointer<AccountList> getAccountList() const { return m_accountList; }
    void setAccountList(const QSharedPointer<AccountList> &list);
    AccountList *getAccounts() const { return m_accountList.data(); }
    // A new handle on the list's default account; null without a list or default.
    AccountGui *getCurrentAccount() const;
    // Once the SDK core has started (at once when it has): rebuilds the existing list from the
    // start, or makes one; then relays its default account and unread counts. While the core
    // is not started it empties the rows and drops the relays. GUI thread.
    void setupAccountList();
    // Asks every AccountCore row of the account list for the presence, as automatic (neither
    // user-initiated nor a reset); other rows are skipped. GUI thread.
    void setAccountsPresence(TavrelEnums::Presence presence);

    // Called by every application window when its visibility or activity changes: each account
    // of the list follows the windows' activity (handleAccountActivity). Before the list exists
    // it acts once, when the list is first announced. GUI thread.
    Q_INVOKABLE void handleAppActivity();
    // Once the main window exists: an away account turns online while the main or the calls
    // window is active; an online one turns away while neither is active and visible. Other
    // presences stay. Automatic requests (not the user's). GUI thread.
    void handleAccountActivity(const QSharedPointer<AccountCore> &account);
    // The application's event dispatch. Beyond it, a mouse press in the main window while the
    // calls tab is the last active one resets the default account's missed calls.
    bool notify(QObject *receiver, QEvent *event) override;
    // The main window, once QML has built it; GUI thread. Setting a window applies the dark
    // title bar (again each time it shows), follows its activity and emits mainWindowChanged;
    // the same window again changes nothing.
    QObject *getMainWindow() const;
    void setMainWindow(QObject *window);
    QQmlApplicationEngine *getEngine() const { return m_engine; }
    QSharedPointer<SettingsCore> getSettings() const { return m_settings; }
    // The edge servers' status object (QML singleton EdgeStatusCpp); owned by the application.
    EdgeStatusCore *getEdgeStatus() const { return m_edgeStatus; }
    // The desktop tools (QML singleton DesktopToolsCpp): the screen saver is held off through it
    // while a call is live; owned by the application.
    DesktopTools *getDesktopTools() const { return m_desktopTools; }

    // The application-wide list of live calls; null until it is set. GUI thread.
    QSharedPointer<CallList> getCallList() const { return m_callList; }
    Q_INVOKABLE CallList *getCalls() const { return m_callList.data(); }
    // A different list is held and callsChanged emitted; the same list again changes nothing.
    void setCallList(QSharedPointer<CallList> list);
    // The one call history that every history view shows; null until the first view made it.
    QSharedPointer<CallHistoryList> getCallHistoryList() const { return m_callHistoryList; }
    // The same list again changes nothing. GUI thread.
    void setCallHistoryList(QSharedPointer<CallHistoryList> list);
    // The one meetings list of every meetings view; null until the first view made it. Emptied
    // when the core stops; the next reload fills it again. GUI thread.
    QSharedPointer<ConferenceInfoList> getConferenceInfoList() const { return m_conferenceInfoList; }
    void setConferenceInfoList(QSharedPointer<ConferenceInfoList> list);
    // The conversation list; null until the lists are built. Another list emits chatsChanged,
    // the same one nothing. GUI thread.
    QSharedPointer<ChatList> getChatList() const { return m_chatList; }
    ChatList *getChats() const { return m_chatList.data(); }
    void setChatList(QSharedPointer<ChatList> list);
    // The conversation shown at present (not owned); currentChatChanged only on a change.
    ChatGui *getCurrentChat() const;
    void setCurrentChat(ChatGui *chat);
    // The call window, loaded from the resources on the application's engine the first time it
    // is needed; its property "call" is set when the value holds an object. Null when it could
    // not be made (no engine, or the document made no window). GUI thread.
    QObject *getOrCreateCallsWindow(const QVariant &call = QVariant());
    QObject *getCallsWindow() const { return m_callsWindow.data(); }
    // Opens the call window on an auto-answered call once the call list shows it: looked up at
    // once and, with retryAllowed, once more a turn later; then a warning. Nothing without a
    // call list (no UI). GUI thread.
    void openAutoAnsweredCall(const QString &callId, bool retryAllowed = true);
    // Adopts a call window made elsewhere (a test's own window); null forgets the current one.
    void setCallsWindow(QObject *window) { m_callsWindow = window; }
    // Any thread: openAutoAnsweredCall, queued to the GUI thread.
    void showAutoAnsweredCall(const QString &callId) override;
    // Closes and deletes the call window when a call list exists and holds no call; otherwise
    // nothing. GUI thread.
    void closeCallsWindow();

    // The window that was last made active; null when none or once it is destroyed. GUI thread.
    QObject *getLastActiveWindow() const { return m_lastActiveWindow.data(); }
    void setLastActiveWindow(QObject *window) { m_lastActiveWindow = window; }

    // Whether the SDK core's global state is On, and that state itself (the SDK's values: On 2,
    // Configuring 4), as the core reactions last posted them. GUI thread. Each setter emits
    // only on a change.
    bool getCoreStarted() const { return m_coreStarted; }
    void setCoreStarted(bool started);
    int getCoreGlobalState() const { return m_coreGlobalState; }
    void setCoreGlobalState(int state);
    // A write from QML notifies only on a change; the core's report always notifies.
    int getRemainingTimeBeforeOidcTimeout() const { return m_remainingOidcMs; }
    void setRemainingTimeBeforeOidcTimeout(int remainingMs);
    // The OpenID refresh timer (1 s), run between the core's timer-started and timer-stopped.
    const QTimer &oidcTimer() const { return m_oidcTimer; }
    // The key of the line that registered last (lower-case hex SHA-256 of user "@" lower-case
    // domain); null when no line is bound.
    QString getLineKey() const { return m_lineKey; }
    static QString identityKey(const QString &userName, const QString &domain);
    // Binds the line-bound features to the line that registered. GUI thread.
    void detectRole(const QString &userName, const QString &domain);

    // The screen ratio of the style, for drawing done outside QML; 1.0 until QML reports one.
    Q_INVOKABLE void setScreenRatio(float ratio);
    Q_INVOKABLE float getScreenRatio() const;

    // Registers the C++ types and singletons that QML sees, once per process. GUI thread.
    static void initCppInterfaces();
    // Gives an engine what it needs beyond the registered types: the image providers and the
    // focus navigator. GUI thread; once per engine (Qt Quick Test makes one per file).
    static void initQmlEngine(QQmlEngine *engine);

    // The program's own start does two things on threads of their own while the first
    // window's documents compile: it registers the resource fonts (nothing lays out text until
    // the window is made, and every step that draws, the UI step, the start failure's box and
    // the teardown, waits for them first) and compiles the log rules its first lines reach.
    // Without it (an application object made by a test), the fonts are registered when the
    // constructor returns. Before the application object is made.
    static void setStartWorkAside(bool aside);

    // Whether the colour emoji family is installed. When it is not, its name falls back to the
    // one-colour emoji family of the resources (or to the system's fonts without it) and one
    // warning says so; nothing stops. GUI thread, once the resource fonts are registered.
    static bool checkEmojiFont(const QString &colourFamily);
    // Every text family given draws the characters it lacks from the emoji family first, before
    // the system's fallbacks: those would take the one-colour emoji family of the resources,
    // registered beside the others, and draw every emoji as an outline. Nothing without the
    // emoji family. GUI thread, before the first text is laid out.
    static void drawEmojiWith(const QStringList &textFamilies, const QString &emojiFamily);

    // What crash reporting starts or withdraws with, for the given consent: only the consent
    // differs between the two answers. Any thread (reads fixed locations only).
    static SentryReporter::Options sentryOptions(bool enabled);

    // --- Locale (GUI thread)
    QLocale getLocale() const { return m_locale; }
    QString getLocaleAsString() const { return m_locale.name(); }
    // The given locale name, or the system locale when it is empty; emits localeChanged always.
    void setLocale(const QString &name);

    // --- Desktop entries (GUI thread)
    // The command that starts this installation: the Flatpak run command, the AppImage file,
    // or the executable's path. Empty when an AppImage mount has no APPIMAGE.
    QString getApplicationPath() const;
    // The Exec line's program part: the launch command quoted for a desktop entry when it is a
    // single path, empty when there is no launch command.
    QString getExecCommand() const;
    // The two above for an executable at binPath, with APPIMAGE's value.
    static QString launchCommand(const QString &binPath, const QString &appImage);
    static QString execCommand(const QString &binPath, const QString &appImage);
    // One argument of an Exec line, quoted and escaped as desktop entries require.
    static QString desktopExecArgument(const QString &argument);
    // Removes or (re)writes one entry file; false (with a warning) when that failed or when
    // there is no program path to start.
    bool generateDesktopFile(const QString &path, bool remove, bool minimized);
    // Makes the autostart entry exist or not. A test instance never touches it.
    void setAutoStart(bool enabled);
    // Whether the autostart entry exists; an entry starting another path is rewritten.
    bool autoStartEnabled();
    bool getAutoStart() const { return m_autoStart; }
    Q_INVOKABLE void exportDesktopFile();

    // SDK thread. Drops configuration sections that nothing reads any more.
    void removeLegacyCallerIdSections();

    // --- Platform session and the features that use it (GUI thread)
    // The platform's REST origin: the build setting, or a dead loopback port in a sign-in
    // smoke run.
    QUrl platformBaseUrl() const;
    quillet::platform::PhoneRoleClient *getRoleClient() const { return m_roleClient; }
    QObject *getAgentModeClient() const;
    quillet::platform::AgentModeClient *agentModeClient() const { return m_agentModeClient; }
    QObject *getAgentStats() const;
    AgentStatsCore *agentStats() const { return m_agentStats; }
    // A function every REST client asks at each request: the role client's session token of
    // that moment, empty without a session (the client then sends nothing). Keeps no copy.
    std::function<QByteArray()> sessionTokenFunction() const;
    // The role client (with the line secrets' keychain store and the cached role) and the
    // agent-mode client, both on the platform base URL; built once.
    void createPlatformClients(const QUrl &baseUrl);
    // Builds the statistics feature over the base URL once; a second call builds nothing.
    void createAgentStats(const QUrl &baseUrl);
    // The disk access of the per-line caches: the profile's encrypted file operations once the
    // profile is ready, plain owner-only files before.
    static LineCacheIo perLineCacheIo();
    // Builds the voicemail inbox once, over the base URL: its REST client asks for the session
    // token at each request, its cache lives encrypted in "voicemail-inbox" of the app-local
    // folder, its alert and caller names come from this object, and it refreshes when the
    // application comes to the foreground. A second call builds nothing.
    void createVoicemailInbox(const QUrl &baseUrl);
    // The voicemail inbox (a child of this object); null until built.
    VoicemailInbox::VoicemailInboxCore *voicemailInbox() const { return m_voicemailInbox; }
    QObject *getVoicemailInbox() const;
    // Console supervision: the provider over the role client's console and this object's dial
    // function, the supervisor list (QML singleton SupervisorCpp), the agent-name table and
    // the reactions to the platform session (supervisor list, agent-mode token, and with a
    // token a refresh of the statistics and the voicemail inbox). Run once by setSelf.
    void initConsoleSupervision();
    // The supervisor list; null until initConsoleSupervision.
    SupervisorCore *getSupervisor() const { return m_supervisor; }
    // Agent id to display name, from the console's last agent list. GUI thread.
    const QHash<QString, QString> &agentNames() const { return m_agentNames; }
    // The display name of the agent whose supervision target arrived last; empty when the last
    // agent list did not name it.
    QString supervisedAgentName() const { return m_supervisedAgentName; }
    // The supervision provider's dial function: an audio-only call from the default account to
    // the target, placed in the SDK thread unless an update blocks new calls, recorded as the
    // supervised agent's supervision call. done gets a DTMF port over the call (a child of this
    // object, deleted once the call has ended), or null when no call was placed; it is never
    // called when the link to the core owner is gone. GUI thread.
    void placeSupervisionCall(const QString &target, std::function<void(SupervisorDtmfPort *)> done);
    // Unbinds the line-bound features, ends the platform session in the user's name (session
    // token, agent-mode token, statistics identity and cached figures) and removes the portal token from
    // the keychain (a failure only logs). GUI thread.
    // --- The call-centre features over the platform (GUI thread). Each factory builds its
    // feature once, over the base URL and the session-token function; a second call builds
    // nothing. The getters answer null until their factory (or setSelf) ran.
    void createAfterCallOutcome(const QUrl &baseUrl);
    void createVoicemailGreeting(const QUrl &baseUrl);
    void createLineDetails(const QUrl &baseUrl);
    // Gives the signed-in line's account the line's name from the platform when its identity
    // carries none of its own, so that the account is not named by its user name alone.
    void nameLineAccount();
    // The pre-dial fetcher, cache (600000 ms, 200 entries), gate and card; the gate becomes the
    // process-wide one, and a new platform session resets the card and the cache.
    void createPreDial(const QUrl &baseUrl);
    // The voicemail drop and the greeting editor over the text-to-speech client, then the role
    // reaction that keeps both in step with the platform session. Run once by setSelf.
    void createVoicemailComposers();
    // What a role change means to the voicemail features: role name and availability (a session
    // token and no detection running). GUI thread.
    void refreshVoicemailRole();
    // "team_lead", "supervisor" or "agent" for a role client role.
    static QString voicemailRoleName(int role);
    // The configured country (ISO code, empty when none), copied under its lock. Any thread.
    static QString defaultCountry();
    QObject *getAfterCallOutcome() const;
    QObject *getVoicemailGreeting() const;
    QObject *getLineDetails() const;
    QObject *getPreDial() const;
    // The short version and the source branch fixed at build time, the Qt library found at run
    // time, the SDK's version as built.
    static QString getShortApplicationVersion();
    static QString getQtVersion();
    static QString getGitBranchName();
    static QString getSdkVersion();
    VoicemailDropCore *voicemail() const { return m_voicemailDrop.data(); }
    AfterCallOutcomeCore *afterCallOutcome() const { return m_afterCallOutcome; }
    HttpOutcomeSender *outcomeSender() const { return m_outcomeSender; }
    OutcomeQueue *outcomeQueue() const { return m_outcomeQueue; }
    HttpTtsApi *ttsApi() const { return m_ttsApi; }
    LineDetailsCore *lineDetails() const { return m_lineDetails; }
    HttpPreDialFetcher *preDialFetcher() const { return m_preDialFetcher; }
    SessionWaitFetcher *preDialSessionWait() const { return m_preDialSessionWait; }
    std::shared_ptr<PreDialGate> preDialGate() const { return m_preDialGate; }
    PreDialCore *preDial() const { return m_preDial; }
    VoicemailGreetingCore *voicemailGreeting() const { return m_voicemailGreeting; }
    // Unbinds the line-bound features (voicemail drop and its composer, greeting editor, line
    // details), ends the platform session in the user's name (session token, agent-mode token,
    // the statistics' identity, poll and cached figures, the pre-dial card and cache) and removes
    // the portal token from the keychain (a failure only logs). GUI thread.
    Q_INVOKABLE void signOut();
    // Ends the program after the user answered yes to the Quit question (the options menu's
    // Quit, or the main window closed during a call); the calls still up end with it.
    Q_INVOKABLE void quitConfirmed();
    // Whether quitting now ends a call (one ringing, being set up, connected or held): the Quit
    // question then says so.
    Q_INVOKABLE bool quitEndsCalls() const { return callsUp(); }
    // The tray menu's Quit: during a call, the Quit question in the main window; else quits.
    void quitFromTray();

    // --- Crash reports
    // Tags reports with the host of the edge in use (the status object's, else the last used
    // one); the lookup runs in the SDK thread. GUI thread.
    void updateSentryEdgeTag();
    // Tells the Privacy page whether reporting the user consented to could be started.
    void showCrashReportingStarted(bool started);
    void retryCrashReporting();

    // --- System tray (GUI thread)
    // Builds the icon and its menu the first time; later calls keep the icon and its handlers
    // and only replace the menu's actions (the show/hide entry exists only while closing the
    // main window does not quit).
    void setSysTrayIcon();
    // "RururarEzov", followed by " - " and the default line's registration state when there is
    // one.
    void updateSysTrayToolTip();
    // Follows the registration state of the account list's current default account (and of no
    // other) into the tooltip.
    void trackDefaultAccountForSysTray();
    QSystemTrayIcon *getSysTrayIcon() const { return m_sysTrayIcon; }
    // The tray badge painter (a child of this object).
    EventCountNotifier *getEventCountNotifier() const { return m_eventCountNotifier; }
    // The "Mark all as read" action, owned by the window (by this object without one).
    QAction *createMarkAsReadAction(QObject *window);
    // A balloon on the tray icon when the desktop shows them; otherwise only an info line.
    void showVoicemailAlert(const QString &title, const QString &text);

    // --- Keyboard shortcuts (GUI thread): the hooks the shortcuts object acts through. Each
    // reads the lists of the moment; an id matches as findCallBySnapshotId says, and an empty
    // or unknown id does nothing.
    KeyboardShortcutsBackend keyboardShortcutsBackend();
    // The calls of the call list, in order; empty without a list.
    QList<KeyboardShortcutsCallSnapshot> callSnapshots() const;
    // 0 idle, 1 incoming, 2 outgoing, 3 in progress, 4 paused, 5 ended.
    static int snapshotState(TavrelEnums::CallState state);
    void acceptCallByShortcut(const QString &id);
    void declineCallByShortcut(const QString &id);
    void terminateCallByShortcut(const QString &id);
    void terminateAllCallsByShortcut(const QString &id);
    // Brings up the next (+1) or previous (-1) visible application window, the main window
    // first; nothing with fewer than two.
    void cycleWindows(int step);
    void dropVoicemailByShortcut(const QString &id);

    // Where the desktop integration writes, computed from the home folder when first asked.
    static QString autoStartDirectory();
    static QString applicationsDirectory();
    static QString iconsDirectory();

signals:
    void mainWindowChanged();
    void coreStartedChanged(bool started);
    void coreGlobalStateChanged(int state);
    void defaultAccountChanged();
    void callsChanged();
    void chatsChanged();
    void currentChatChanged();
    void currentDateChanged();
    void localeChanged();
    // Asks the core to end a pending OpenID sign-in at once.
    void lForceOidcTimeout();
    void remainingTimeBeforeOidcTimeoutChanged();
    // The UI-building step ran (the engine exists and the main window was asked for).
    void uiBuilt();
    void accountsChanged();
    void currentAccountChanged();

private:
    void followWindow(QWindow *window);
    // The mouse-press half of notify.
    void resetMissedCallsOnClick(QObject *receiver);
    void createCommandParser();
    void processCommandLine();
    void initLocale();
    void initFonts();
    // Returns once the resource fonts are registered (at once when they were already).
    void awaitFonts();
    // The crash-report consent changed (queued from the SDK thread): reporting starts with it,
    // tagged with the edge in use, or is withdrawn, its gathered reports discarded unsent.
    void onCrashReportConsentChanged(bool consent);
    // Queued to the GUI thread by the start-up job.
    void showStartFailure(const QString &title, const QString &text);
    void buildUi(const QSharedPointer<SettingsCore> &settings, bool crashReportConsent);
    // The UI's engine with the types, import paths and providers the documents need; the
    // engine of the UI once buildUi adopts it. GUI thread.
    QQmlApplicationEngine *makeEngine();
    // Compiles, on the GUI thread while the SDK thread starts the core, the documents the first
    // window and the notifier make, so that they only create their objects once the core runs.
    void prepareUi(const QUrl &window);
    // Lets go of what prepareUi compiled: their users hold what they still need.
    void releasePreparedDocuments();
    void onMainWindowCreated(QObject *window);
    // With the start-up trace on: its marks of the window's first frame and of the sign-in page.
    static void traceStartupFrames(QQuickWindow *window);
    // The sign-in self-test, the first time the main window exists, when the run asks for it.
    void startSmokeSignIn(QObject *window);
    // Creates the lists once the core runs; while it does not, empties those that exist.
    void buildLists();
    void onCurrentCallChanged();
    // The pre-dial card follows the current call when it is an outgoing one and no conference.
    void showPreDialForCurrentCall();
    void noteOutcomeAddress(const QString &callId);
    void refreshPreDialAfterOutcome(const QString &callId);
    // GUI step of the core's global state (row order: started first, then the state).
    void onCoreGlobalState(int state);
    // A damaged history moved aside: an error popup naming where it is kept, shown once.
    void tellHistoryMovedAside(const QString &label, const QString &aside);
    void showPendingNotices();
    // The command bridge's reactions, GUI thread.
    void askClickToCall(int requestId, const QString &target, bool override);
    void showClickToCallBlocked(const QString &target, const QString &reason);
    void dropClickToCallRequest(int requestId);
    // Ties a question to the main window: shown over it, raised with it.
    void attachToMainWindow(QWidget *box);
    void answerClickToCall(int requestId, bool accepted);
    // A secondary hands one command text to the primary; false, said on the error output, when
    // it was not taken.
    bool handOver(const QString &text);
    // True while our icon shows in a tray of the desktop.
    bool trayIconShown() const;
    // Closing the main window now would end the program: no tray keeps it, or no other window
    // is shown while closing the last one quits.
    bool closeEndsProgram() const;
    // A call is in the call list: ringing, being set up, connected or held.
    bool callsUp() const;
    // Closing the last window ends the program unless the setting keeps it and a tray icon shows.
    void applyCloseBehaviour();
    // The QML engine and everything it made (the windows among them); nothing when gone.
    void destroyUi();
    // Before the windows go: hides them, then runs what their render threads posted meanwhile.
    void stopDrawingWindows();
    void onExitOnCloseChanged();
    // SDK thread: counts the unread events and posts them to the tray badge.
    void postEventCount();
    // SDK thread: the line authentication side of a registration state (Ok, Unauthorized,
    // Forbidden) for the line of the key.
    void onLineRegistrationState(const std::shared_ptr<tavrel::Core> &core,
                                 const std::shared_ptr<tavrel::Account> &account, tavrel::RegistrationState state,
                                 const QString &lineKey);
    // SDK thread: the typed answer of the password dialog for the data.
    void installTypedPassword(const std::shared_ptr<tavrel::Core> &core,
                              const std::shared_ptr<tavrel::AuthInfo> &authInfo, const QVariant &answer);

    Thread *m_thread = nullptr;
    // What the facade and the cores reach through the ports registered at start.
    std::unique_ptr<AppFacadePort> m_facadePort;
    std::unique_ptr<AppGuiApplicationPort> m_guiApplicationPort;
    QPointer<QObject> m_mainWindow;
    // The user confirmed Quit: the windows closing on the way out are not asked about again.
    bool m_quitConfirmed = false;
    // Title and text of the notices told before the main window existed.
    QList<std::pair<QString, QString>> m_pendingNotices;
    SmokeSignIn *m_smokeSignIn = nullptr;
    QQmlApplicationEngine *m_engine = nullptr;
    // Made by prepareUi while the core starts, adopted by buildUi as m_engine.
    QQmlApplicationEngine *m_preparedEngine = nullptr;
    QList<QPointer<QQmlComponent>> m_preparedDocuments;
    QSharedPointer<SettingsCore> m_settings;
    EdgeStatusCore *m_edgeStatus = nullptr;
    DesktopTools *m_desktopTools = nullptr;
    QWeakPointer<App> m_self;
    QSharedPointer<SafeConnection<App, CliModel>> m_cliConnection;
    QSharedPointer<SafeConnection<App, CoreModel>> m_coreConnection;
    // The same link, set once by setSelf before any reaction is connected and never written
    // again: what the reactions running in the SDK thread read (clean() resets the strong one).
    QWeakPointer<SafeConnection<App, CoreModel>> m_coreLink;
    quillet::platform::PhoneRoleClient *m_roleClient = nullptr;
    quillet::platform::AgentModeClient *m_agentModeClient = nullptr;
    AgentStatsCore *m_agentStats = nullptr;
    VoicemailInbox::VoicemailInboxCore *m_voicemailInbox = nullptr;
    SupervisorCore *m_supervisor = nullptr;
    QHash<QString, QString> m_agentNames;
    QString m_supervisedAgentName;
    // The features the factories build; children of this object unless said otherwise.
    HttpOutcomeSender *m_outcomeSender = nullptr;
    OutcomeQueue *m_outcomeQueue = nullptr;
    AfterCallOutcomeCore *m_afterCallOutcome = nullptr;
    HttpTtsApi *m_ttsApi = nullptr;
    LineDetailsCore *m_lineDetails = nullptr;
    HttpPreDialFetcher *m_preDialFetcher = nullptr;
    SessionWaitFetcher *m_preDialSessionWait = nullptr;
    // Shared with the process-wide gate, which the destructor clears.
    std::shared_ptr<PreDialGate> m_preDialGate;
    PreDialCore *m_preDial = nullptr;
    // The remote address of each ended manual call whose outcome may still be delivered: the
    // pre-dial card of that number is asked again once the platform has the outcome.
    QHash<QString, QString> m_outcomeAddresses;
    // Made by setSelf over the text-to-speech client.
    QSharedPointer<VoicemailDropCore> m_voicemailDrop;
    VoicemailGreetingCore *m_voicemailGreeting = nullptr;
    // No parent: deleted, with its menu, by clean().
    QSystemTrayIcon *m_sysTrayIcon = nullptr;
    // Whether the desktop shows tray icons, followed from the first icon on.
    TrayHostWatch *m_trayHost = nullptr;
    EventCountNotifier *m_eventCountNotifier = nullptr;
    // Whether the tray badge blinks, as last read in the SDK thread with the count; GUI thread.
    bool m_trayBadgeBlinks = true;
    QMetaObject::Connection m_listStep;
    // The open confirmation and override boxes by request id, closed when the interpreter
    // refuses their request.
    QHash<int, QPointer<QMessageBox>> m_clickToCallBoxes;
    ClickToCallCheck *m_clickToCallChecks = nullptr;
    QCommandLineParser m_parser;
    DefaultTranslatorCore *m_defaultTranslator = nullptr;
    DefaultTranslatorCore *m_translator = nullptr;
    QLocale m_locale;
    QTimer m_dateTimer;
    QTimer m_oidcTimer;
    QDate m_currentDate;
    bool m_autoStart = false;
    bool m_initialized = false;
    bool m_cleaned = false;
    std::future<void> m_fontsLoading;
    std::future<void> m_logRulesPrepared;
    static inline bool s_startWorkAside = false;
    // Set once the windows are being taken down: their hiding is no activity to report.
    bool m_uiGoing = false;
    bool m_edgeNetworkingEnabled = true;
    QPointer<QObject> m_callsWindow;
    QPointer<QObject> m_lastActiveWindow;
    bool m_coreStarted = false;
    // How many times the core has started, and at which of those starts the account list was
    // made (0: before any, or while the core was down).
    int m_coreStarts = 0;
    int m_accountListStart = 0;
    int m_coreGlobalState = 0;
    int m_remainingOidcMs = 0;
    QString m_lineKey;
    QSharedPointer<CallList> m_callList;
    QSharedPointer<CallHistoryList> m_callHistoryList;
    QSharedPointer<ConferenceInfoList> m_conferenceInfoList;
    QSharedPointer<ChatList> m_chatList;
    // A ChatGui; read through a guard, null once it is destroyed.
    QPointer<QObject> m_currentChat;
    QSharedPointer<AccountList> m_accountList;
    QList<QMetaObject::Connection> m_accountListRelays;
    QMetaObject::Connection m_accountListSetupPending;
    // handleAppActivity's wait for the account list, when it was asked before the list existed.
    QMetaObject::Connection m_activityPending;
    // Mouse presses being delivered (a window's press reaches its items through notify again).
    int m_pressDepth = 0;
    // From the default account's registration state to the tray tooltip.
    QMetaObject::Connection m_sysTrayDefaultAccountLink;
    std::shared_ptr<UpdateCallPolicy> m_updateCallPolicy = std::make_shared<UpdateCallPolicy>();
    // A child of the application; null until createUpdateCore.
    UpdateCore *m_updateCore = nullptr;
    // Fed from the core owner's call events and the call list; bound to the update core.
    UpdateInstallGuard::CallTracker m_updateCallTracker;
    float m_screenRatio = 1.0f;
    std::atomic<Notifier *> m_notifier{nullptr};
    std::unique_ptr<INotifierPort> m_notifierPort;
    NotificationBackend *m_notificationBackend = nullptr;
    // Makes the notifier over the engine once the engine is set up (exit -1 when its scenes fail).
    void createNotifier();
    LineSecretBroker m_lineSecretBroker;
    AuthChallengeTracker m_authChallengeTracker;
    LineAuthFlow m_lineAuthFlow{m_lineSecretBroker, m_authChallengeTracker};
    // Registered with the SDK's logging service for the life of this object.
    std::shared_ptr<AuthChallengeLogListener> m_authChallengeLogListener;
    GraceScheduler m_forbiddenGraceScheduler;
};
