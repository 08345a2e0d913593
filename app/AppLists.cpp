// The application object's lists: the accounts, calls and chats the windows show, their event
// counts and presence, and the order they are built in; GUI thread.
#include "App.h"

#include "app/AppPrivate.h"

#include "tool/desktop/TrayHostWatch.h"
#include "app/AppFacadePort.h"
#include "app/AppGuiApplicationPort.h"
#include "core/conference/ConferenceInfoList.h"
#include "core/history/CallHistoryList.h"
#include "app/AuthChallengeLogListener.h"
#include "app/CliModel.h"
#include "app/CommandLineOptions.h"
#include "tool/notification/EventCountNotifier.h"
#include "sdk/AuthInfo.h"
#include "sdk/LoggingService.h"
#include "tool/paths/Paths.h"
#include "core/agent/AgentStatsCore.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/predial/PreDialCore.h"
#include "tool/predial/PreDialGate.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "platform/AgentModeClient.h"
#include "platform/PhoneRoleClient.h"
#include "app/LegacyAuthMigration.h"
#include "app/SmokeSignIn.h"
#include "app/DemoRun.h"
#include "model/auth/AccountManager.h"
#include "core/edge/EdgeStatusCore.h"
#include "model/edge/EdgeService.h"
#include "tool/crash/SentryReporter.h"
#include "tool/desktop/DesktopTools.h"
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
#include "core/update/UpdateInstallGuard.h"
#include <QFileSelector>
#include <QMenu>
#include <QSystemTrayIcon>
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
#include <QSGRendererInterface>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

void App::setAccountList(const QSharedPointer<AccountList> &list) {
    if (m_accountList == list)
        return;
    if (m_accountList)
        disconnect(m_accountList.data(), &AccountList::defaultAccountChanged, this,
                   &App::trackDefaultAccountForSysTray);
    if (m_accountList)
        disconnect(m_accountList.data(), &QAbstractItemModel::modelReset, this, &App::nameLineAccount);
    m_accountList = list;
    // A list made while the core runs loads its lines itself (AccountList::create).
    m_accountListStart = m_accountList && m_coreStarted ? m_coreStarts : 0;
    if (m_accountList) {
        connect(m_accountList.data(), &AccountList::defaultAccountChanged, this, &App::trackDefaultAccountForSysTray);
        // Each rebuild makes new account objects: the signed-in line's is named again if need be.
        connect(m_accountList.data(), &QAbstractItemModel::modelReset, this, &App::nameLineAccount);
    }
    trackDefaultAccountForSysTray();
    emit accountsChanged();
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
    if (!m_accountList) {
        setAccountList(AccountList::create());
    } else if (m_accountListStart != m_coreStarts) {
        // Made before this start of the core: its lines are read again. One made since (the
        // window's bindings hear of the start before this does, and ask for the list) has
        // loaded them already: loading again made every line's object anew at each start.
        m_accountList->setInitialized(false);
        emit m_accountList->lUpdate(true);
        m_accountListStart = m_coreStarts;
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
    // The blink setting is the SDK thread's to read, with the count (before the core owner is
    // ready, the badge blinks).
    const bool blink = !owner || !owner->isInitialized() || !settings || settings->isSystrayNotificationBlinkEnabled();
    if (const auto connection = m_coreLink.toStrongRef())
        connection->invokeToCore([this, count, blink] {
            m_trayBadgeBlinks = blink;
            m_eventCountNotifier->notifyEventCount(count);
        });
}

void App::setAccountsPresence(TavrelEnums::Presence presence) {
    Thread::mustBeInMainThread(log().arg(u"setAccountsPresence"_qs));
    if (!m_accountList)
        return;
    for (const auto &account : m_accountList->getSharedList<AccountCore>())
        if (account)
            emit account->lSetPresence(presence, false, false);
}

bool App::notify(QObject *receiver, QEvent *event) {
    // Closing to the tray only while a tray icon really shows: without one, a closed main window
    // would leave the program running with no way back but a new start. Only the main window's
    // own close counts, never another window's.
    if (event && event->type() == QEvent::Close && receiver && receiver == m_mainWindow.data() &&
        QThread::currentThread() == thread()) {
        // A close that would end the program while a call is up (ringing, connected or held)
        // asks first, with the question of the options menu's Quit: the window's close button
        // never drops a call without the user's yes.
        if (!m_quitConfirmed && closeEndsProgram() && callsUp()) {
            event->ignore();
            qInfo().noquote() << log().arg(u"Main window closed during a call: asking before quitting"_s);
            QMetaObject::invokeMethod(m_mainWindow.data(), "askToQuit", Qt::QueuedConnection);
            return true;
        }
        const bool done = SingleApplication::notify(receiver, event);
        if (event->isAccepted() && !quitOnLastWindowClosed() && !trayIconShown())
            QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
        return done;
    }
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

bool App::closeEndsProgram() const {
    if (!quitOnLastWindowClosed())
        return !trayIconShown();
    // Closing the last shown window ends the program; another window shown keeps it.
    for (const QWindow *window : QGuiApplication::topLevelWindows())
        if (window != m_mainWindow.data() && window->isVisible() &&
            (window->type() == Qt::Window || window->type() == Qt::Dialog))
            return false;
    return true;
}

bool App::callsUp() const {
    return m_callList && (m_callList->getHaveCall() || m_callList->rowCount() > 0);
}

void App::quitConfirmed() {
    Thread::mustBeInMainThread(log().arg(u"quitConfirmed"_s));
    // The user said yes: closing the windows on the way out asks nothing again.
    m_quitConfirmed = true;
    quit();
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
    if (started)
        ++m_coreStarts;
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

void App::setCallHistoryList(QSharedPointer<CallHistoryList> list) {
    if (m_callHistoryList == list)
        return;
    m_callHistoryList = std::move(list);
}

void App::setConferenceInfoList(QSharedPointer<ConferenceInfoList> list) {
    if (m_conferenceInfoList == list)
        return;
    m_conferenceInfoList = std::move(list);
}

void App::setCallList(QSharedPointer<CallList> list) {
    if (m_callList == list)
        return;
    m_callList = std::move(list);
    if (m_voicemailDrop)
        m_voicemailDrop->setCallList(m_callList);
    // The update install guard counts the list's calls; the previous list's feed goes.
    UpdateInstallGuard::wireCallList(m_callList.data(), &m_updateCallTracker);
    if (m_callList && m_afterCallOutcome) {
        connect(m_callList.get(), &CallList::manualCallEnded, m_afterCallOutcome,
                [this, outcome = m_afterCallOutcome](const QString &callId) {
                    noteOutcomeAddress(callId);
                    outcome->onCallEnded(callId, true);
                });
        connect(m_callList.get(), &CallList::callStarting, m_afterCallOutcome, &AfterCallOutcomeCore::onCallStarted);
    }
    if (m_callList && m_agentStats)
        connect(m_callList.get(), &CallList::callEnded, m_agentStats, &AgentStatsCore::onCallEnded);
    if (m_callList && m_preDial) {
        connect(m_callList.get(), &CallList::currentCallChanged, m_preDial, [this] { showPreDialForCurrentCall(); });
        // A call placed to a number is one attempt more and its last call, whatever came of
        // it: what the card cached of the number before is asked again (with its entity tag),
        // not shown as the number's day.
        connect(m_callList.get(), &CallList::manualCallEnded, m_preDial, [this](const QString &callId) {
            const auto call = m_callList ? m_callList->findCallByCallId(callId) : nullptr;
            if (call && m_preDial)
                m_preDial->refreshAddress(call->getRemoteAddress());
        });
    }
    // The screen saver stays off while any call is live.
    if (m_callList && m_desktopTools) {
        const auto follow = [this, list = m_callList.toWeakRef()] {
            const auto calls = list.toStrongRef();
            if (calls && calls == m_callList)
                m_desktopTools->setCallActive(calls->getHaveCall());
        };
        connect(m_callList.get(), &CallList::haveCallChanged, m_desktopTools, follow);
        follow();
    }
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
        if (m_conferenceInfoList)
            m_conferenceInfoList->resetData();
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
