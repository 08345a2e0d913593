// The application object's windows: the main window, the calls window and the auto-answered calls,
// the windows' activity it follows, and the system tray; GUI thread.
#include "App.h"

#include "app/AppPrivate.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "core/setting/SettingsCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "model/core/CoreModel.h"
#include "tool/Utils.h"
#include "tool/desktop/DesktopTools.h"
#include "tool/desktop/TrayHostWatch.h"
#include "tool/desktop/WindowDisposal.h"
#include "tool/logger/StartupTrace.h"
#include "core/update/UpdateCore.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QQmlComponent>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <QQmlEngine>

using namespace Qt::StringLiterals;
using AppPrivate::ProductName;
using AppPrivate::WindowIconPath;

namespace {
const QString CallsWindowUrl = u"qrc:/qt/qml/Tavrel/view/Page/Window/Call/CallsWindow.qml"_s;
constexpr int VoicemailAlertMs = 8000;
const QString TrayMenuStyle =
    u"QMenu { background-color: #111111; color: #F4F1E9; border: 1px solid #262626; padding: 4px; }"
    "QMenu::item { padding: 6px 20px; border-radius: 4px; }"
    "QMenu::item:selected { background-color: #C7F542; color: #000000; }"
    "QMenu::separator { height: 1px; background: #262626; margin: 4px 8px; }"_s;

} // namespace

void App::trackDefaultAccountForSysTray() {
    disconnect(m_sysTrayDefaultAccountLink);
    m_sysTrayDefaultAccountLink = {};
    if (const auto account = m_accountList ? m_accountList->getDefaultAccountCore() : nullptr)
        m_sysTrayDefaultAccountLink =
            connect(account.data(), &AccountCore::registrationStateChanged, this, &App::updateSysTrayToolTip);
    updateSysTrayToolTip();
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
    showPendingNotices();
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
    if (m_uiGoing)
        return;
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
    // Deleted once the events posted for its last frames ran (see WindowDisposal).
    if (auto *asWindow = qobject_cast<QWindow *>(window)) {
        asWindow->close();
        WindowDisposal::deleteAfterLastFrame(asWindow);
    } else {
        window->deleteLater();
    }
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
    QVariant shown = call;
    if (auto *borrowed = qobject_cast<CallGui *>(handle); borrowed && borrowed->parent() && borrowed->parent() != window) {
        // A handle another owner keeps (an incoming-call notification or popup, which deletes
        // its handle as soon as the call stops ringing, that is right after it is answered):
        // the window would lose the call with it and show a dead screen. It gets a handle of
        // its own, over the call list's core of that call when the list has it.
        QSharedPointer<CallCore> core = borrowed->getSharedCore();
        const QString callId = core ? core->getCallId() : QString();
        if (const auto listed = !callId.isEmpty() && m_callList ? m_callList->findCallByCallId(callId) : nullptr)
            core = listed;
        handle = core ? new CallGui(core) : nullptr;
        shown = handle ? QVariant::fromValue(handle) : QVariant();
    }
    if (window && handle) {
        const QPointer<QObject> previous = window->property("call").value<QObject *>();
        // Through the window's own function: a var property written from C++ keeps watching the
        // object it held before and turns null when that one is deleted.
        // A host window without that function (a stand-in of the tests) has its property written.
        if (window->metaObject()->indexOfMethod("showCall(QVariant)") >= 0)
            QMetaObject::invokeMethod(window, "showCall", Q_ARG(QVariant, shown));
        else
            window->setProperty("call", shown);
        // The window owns the call handles it is given (QML's collector leaves an object that
        // has a parent alone); the one it showed before, if it owned it, goes once replaced.
        if (qobject_cast<CallGui *>(handle) && !handle->parent())
            handle->setParent(window);
        if (previous && previous != handle && previous->parent() == window && qobject_cast<CallGui *>(previous))
            previous->deleteLater();
    } else if (handle && handle != call.value<QObject *>()) {
        delete handle;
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

void App::quitFromTray() {
    Thread::mustBeInMainThread(log().arg(u"quitFromTray"_s));
    // With a call up, the main window asks its Quit question first, as its close button does:
    // no way out of the program drops a call without the user's yes.
    if (!m_quitConfirmed && callsUp() && m_mainWindow) {
        if (auto *window = qobject_cast<QWindow *>(m_mainWindow.data())) {
            window->show();
            window->raise();
            window->requestActivate();
        }
        qInfo().noquote() << log().arg(u"Quit from the tray during a call: asking before quitting"_s);
        QMetaObject::invokeMethod(m_mainWindow.data(), "askToQuit", Qt::QueuedConnection);
        return;
    }
    quit();
}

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
    connect(quit, &QAction::triggered, this, &App::quitFromTray);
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
    // Qt's own check asks the tray host and may wait on it: once here, then the watch follows
    // the host without waiting.
    if (!m_trayHost)
        m_trayHost = new TrayHostWatch(QDBusConnection::sessionBus(), QSystemTrayIcon::isSystemTrayAvailable(), this);
    if (!m_trayHost->isAvailable())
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

// The start-up trace's marks of the main window: its first frame (the splash), then, as the
// last step, the first frame that shows the sign-in page with the user-name field focused. That
// frame is the first one synchronised after the field took the focus; the flags cross from the
// GUI thread to the render thread, which emits the frame signals.
void App::traceStartupFrames(QQuickWindow *window) {
    if (!window || !StartupTrace::enabled())
        return;
    struct Flags {
        std::atomic_bool firstFrame{false};
        std::atomic_bool fieldFocused{false};
        std::atomic_bool fieldInFrame{false};
    };
    auto flags = std::make_shared<Flags>();
    const auto checkFocus = [window, flags] {
        const QQuickItem *focused = window->activeFocusItem();
        if (!flags->fieldFocused && focused && focused->objectName() == u"usernameField"_s) {
            flags->fieldFocused = true;
            window->update();
        }
    };
    connect(window, &QQuickWindow::activeFocusItemChanged, window, checkFocus);
    connect(window, &QQuickWindow::afterSynchronizing, window,
            [flags] { flags->fieldInFrame = flags->fieldFocused.load(); }, Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, window, [flags] {
        if (!flags->firstFrame.exchange(true))
            StartupTrace::mark("first frame");
        if (flags->fieldInFrame)
            StartupTrace::finish("sign-in page shown, user name focused");
    }, Qt::DirectConnection);
    checkFocus();
}
