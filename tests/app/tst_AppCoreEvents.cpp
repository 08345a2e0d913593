#include "app/App.h"
#include "core/call/CallGui.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "core/call/CallList.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include "model/auth/LineSecrets.h"
#include "core/setting/SettingsCore.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/edge/EdgeService.h"
#include "tool/crash/SentryReporter.h"
#include "tool/crash/SentryScrub.h"
#include "tool/notification/EventCountNotifier.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\npublish=1\n"
                            "[ui]\nrc_version=10\n";
} // namespace

// The application object over the real start-up job, SDK thread and simulated network: what it
// makes of the core's events, the lists it builds once the core runs, and the calls window an
// outgoing call opens.
class TestAppCoreEvents : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;

    // Emits a signal of the core owner in the SDK thread, as the owner does.
    template <typename F>
    void emitInSdk(F &&emitter) {
        inSdk([&] { emitter(CoreModel::getInstance().get()); });
    }

private slots:
    void initTestCase() {
        QVERIFY(makeProfile(u"rurucoreevents"_s, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QSignalSpy built(m_app.get(), &App::uiBuilt);
        m_app->initCore();
        m_model = CoreModel::getInstance();
        QVERIFY(m_model);
        m_core = inSdk([&] { return m_model->getCore(); });
        // Before the pairing nothing was received: the state is read back by setSelf.
        QCOMPARE(m_app->getCoreStarted(), false);
        QCOMPARE(m_app->getCoreGlobalState(), 0);
        QSignalSpy started(m_app.get(), &App::coreStartedChanged);
        QSignalSpy state(m_app.get(), &App::coreGlobalStateChanged);
        m_app->setSelf(m_app);
        QTRY_VERIFY(m_app->getCoreStarted());
        QCOMPARE(m_app->getCoreGlobalState(), 2);
        // The read-back sets the state before the flag.
        QCOMPARE(state.count(), 1);
        QCOMPARE(started.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->getMainWindow(), 60000);
        QCOMPARE(built.count(), 1);
    }

    void cleanupTestCase() {
        QVERIFY(releaseApp(m_app));
    }

    // The line turns away while no window of the application is active and back online when
    // one is; a presence the user chose is never touched.
    void presenceFollowsWindowActivity() {
        QTRY_VERIFY(m_app->getAccountList());
        // The rebuilds the start asked for are over: the rows stay the same objects from here.
        for (int round = 0; round < 3; ++round) {
            waitSdkIdle();
            QCoreApplication::processEvents();
        }
        const QSharedPointer<AccountList> list = m_app->getAccountList();
        QTRY_VERIFY(list->getDefaultAccountCore() &&
                    list->getSharedList<AccountCore>().contains(list->getDefaultAccountCore()));
        const QSharedPointer<AccountCore> account = list->getDefaultAccountCore();
        auto *main = qobject_cast<QWindow *>(m_app->getMainWindow());
        QVERIFY(main);
        QSignalSpy requests(account.get(), &AccountCore::lSetPresence);
        QVERIFY(requests.isValid());
        const auto lastRequest = [&] {
            return requests.isEmpty() ? TavrelEnums::Presence::Undefined
                                      : requests.last().at(0).value<TavrelEnums::Presence>();
        };

        // Whatever hiding the windows asked for has been applied before the line is set online.
        if (auto *calls = qobject_cast<QWindow *>(m_app->getCallsWindow()))
            calls->hide();
        main->hide();
        waitSdkIdle();
        QCoreApplication::processEvents();
        emit account->lSetPresence(TavrelEnums::Presence::Online, false, false);
        QTRY_COMPARE(int(account->getPresence()), int(TavrelEnums::Presence::Online));
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(int(account->getPresence()), int(TavrelEnums::Presence::Online));
        requests.clear();
        m_app->handleAppActivity();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(int(lastRequest()), int(TavrelEnums::Presence::Away));
        QCOMPARE(requests.last().at(1).toBool(), false);
        QTRY_COMPARE(int(account->getPresence()), int(TavrelEnums::Presence::Away));

        // Showing and activating the window report its activity by themselves.
        requests.clear();
        main->show();
        main->requestActivate();
        QTRY_VERIFY(main->isActive() && main->isVisible());
        QTRY_COMPARE(int(lastRequest()), int(TavrelEnums::Presence::Online));
        QTRY_COMPARE(int(account->getPresence()), int(TavrelEnums::Presence::Online));

        // Busy stays busy whatever the windows do.
        emit account->lSetPresence(TavrelEnums::Presence::Busy, false, false);
        QTRY_COMPARE(int(account->getPresence()), int(TavrelEnums::Presence::Busy));
        requests.clear();
        main->hide();
        m_app->handleAppActivity();
        QCOMPARE(requests.count(), 0);
        emit account->lSetPresence(TavrelEnums::Presence::Online, false, false);
        QTRY_COMPARE(int(account->getPresence()), int(TavrelEnums::Presence::Online));
        main->show();
        waitSdkIdle();
    }

    // The lists are made once, when the core runs; a later report that it runs reloads them.
    void listsCreatedOnce() {
        QTRY_VERIFY(m_app->getCallList());
        const QSharedPointer<CallList> calls = m_app->getCallList();
        QSignalSpy changed(m_app.get(), &App::callsChanged);
        emitInSdk([&](CoreModel *owner) { emit owner->globalStateChanged(m_core, tavrel::GlobalState::On, ""); });
        QTRY_VERIFY(m_app->getCoreStarted());
        QCOMPARE(m_app->getCallList(), calls);
        QCOMPARE(changed.count(), 0);
        // The same list again is no change either.
        m_app->setCallList(calls);
        QCOMPARE(changed.count(), 0);
    }

    // On starts the UI, any other state stops it; Configuring also drops cached components.
    void globalStates_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("started");
        QTest::newRow("configuring") << int(tavrel::GlobalState::Configuring) << false;
        QTest::newRow("shutdown") << int(tavrel::GlobalState::Shutdown) << false;
        QTest::newRow("on") << int(tavrel::GlobalState::On) << true;
    }
    void globalStates() {
        QFETCH(int, state);
        QFETCH(bool, started);
        LogCapture logs;
        emitInSdk([&](CoreModel *owner) {
            emit owner->globalStateChanged(m_core, tavrel::GlobalState(state), "");
        });
        QTRY_COMPARE(m_app->getCoreGlobalState(), state);
        QCOMPARE(m_app->getCoreStarted(), started);
        QCOMPARE(logs.count(QtInfoMsg, u"Core global state changed : %1"_s.arg(state)), 1);
    }

    // A registered line binds the features to its key, SHA-256 of user "@" lower-case domain;
    // other states bind nothing. The registration is reported for the core's own account.
    void registeredLineKey_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("key");
        QTest::newRow("failed") << int(tavrel::RegistrationState::Failed) << QString();
        QTest::newRow("progress") << int(tavrel::RegistrationState::Progress) << QString();
        QTest::newRow("ok") << int(tavrel::RegistrationState::Ok)
                            << u"7a64adf28737ea90719cbdf0b1a87a5effff3753b79c91d717f4f4153ead0498"_s;
    }
    void registeredLineKey() {
        QFETCH(int, state);
        QFETCH(QString, key);
        emitInSdk([&](CoreModel *owner) {
            emit owner->accountRegistrationStateChanged(m_core, m_core->getDefaultAccount(),
                                                        tavrel::RegistrationState(state), "");
        });
        waitSdkIdle();
        QTRY_COMPARE(m_app->getLineKey(), key);
    }

    // The user name keeps its case, the domain does not.
    void identityKeyLowersDomainOnly() {
        QCOMPARE(App::identityKey(u"Alice"_s, u"Example.ORG"_s),
                 u"fb5b374033cd47b88fff290e39a467dadd181a0efd69cc204db11e2584b08482"_s);
    }

    // The OpenID wait: the timer follows the core's requests, the remaining time (in ms) is
    // announced at every report, even an unchanged one, and each tick asks the core again.
    void oidcTimer() {
        QSignalSpy remaining(m_app.get(), &App::remainingTimeBeforeOidcTimeoutChanged);
        emitInSdk([](CoreModel *owner) { emit owner->timeoutTimerStarted(); });
        QTRY_VERIFY(m_app->oidcTimer().isActive());
        QCOMPARE(m_app->oidcTimer().interval(), 1000);
        emitInSdk([](CoreModel *owner) { emit owner->oidcRemainingTimeBeforeTimeoutChanged(4000); });
        emitInSdk([](CoreModel *owner) { emit owner->oidcRemainingTimeBeforeTimeoutChanged(4000); });
        QTRY_COMPARE(remaining.count(), 2);
        QCOMPARE(m_app->getRemainingTimeBeforeOidcTimeout(), 4000);
        // A write from QML notifies only on a change.
        m_app->setProperty("remainingTimeBeforeOidcTimeout", 4000);
        QCOMPARE(remaining.count(), 2);
        emitInSdk([](CoreModel *owner) { emit owner->timeoutTimerStopped(); });
        QTRY_VERIFY(!m_app->oidcTimer().isActive());
    }

    // The UI's request to end the wait reaches the core owner in the SDK thread.
    void forceOidcTimeout() {
        CrossThreadSpy forced(m_model.get(), &CoreModel::forceOidcTimeout);
        QVERIFY(forced.isValid());
        emit m_app->lForceOidcTimeout();
        QVERIFY(forced.wait(30000));
        QCOMPARE(forced.size(), 1);
        waitSdkIdle();
    }

    // A successful remote configuration removes the legacy caller-ID sections it brought back;
    // a failed one leaves them.
    void provisioningRemovesLegacySections_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("removed");
        QTest::newRow("successful") << int(tavrel::ConfiguringState::Successful) << true;
        QTest::newRow("failed") << int(tavrel::ConfiguringState::Failed) << false;
    }
    void provisioningRemovesLegacySections() {
        QFETCH(int, status);
        QFETCH(bool, removed);
        inSdk([&] {
            m_core->getConfig()->setInt("caller_id", "x", 1);
            tavrel::TestControl::injectConfiguringStatus(m_core, tavrel::ConfiguringState(status), "");
        });
        QTRY_COMPARE(inSdk([&] { return !m_core->getConfig()->hasSection("caller_id"); }), removed);
        inSdk([&] { m_core->getConfig()->cleanSection("caller_id"); });
    }

    void defaultAccountChangeIsAnnounced() {
        QSignalSpy changed(m_app.get(), &App::defaultAccountChanged);
        emitInSdk([&](CoreModel *owner) { emit owner->defaultAccountChanged(m_core, nullptr); });
        QTRY_COMPARE(changed.count(), 1);
    }

    // An outgoing call that becomes current opens the calls window on it and tells the main
    // window; the window is made once for every call that follows.
    void outgoingCallOpensCallsWindow() {
        QSignalSpy created(m_app->getMainWindow(), SIGNAL(callCreated()));
        QVERIFY(created.isValid());
        LogCapture logs;
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "bob", "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
            party->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:bob@example.org", false));
        });
        QTRY_VERIFY(m_app->getCallsWindow());
        auto *window = qobject_cast<QQuickWindow *>(m_app->getCallsWindow());
        QVERIFY(window);
        QTRY_COMPARE(created.count(), 1);
        auto *shown = qobject_cast<CallGui *>(window->property("call").value<QObject *>());
        QVERIFY(shown);
        QCOMPARE(shown->getCore()->getRemoteAddress().contains(u"bob@example.org"_s), true);
        QVERIFY(window->isVisible());
        QCOMPARE(logs.count(QtInfoMsg, u"Creating subwindow"_s), 1);
        // A request without a call returns the same window and leaves its call.
        QCOMPARE(m_app->getOrCreateCallsWindow(), window);
        QCOMPARE(window->property("call").value<QObject *>(), shown);

        // Still a call: the window stays. Without calls it goes, and the next request loads anew.
        m_app->closeCallsWindow();
        QCOMPARE(m_app->getCallsWindow(), window);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY(!m_app->getCallList()->getHaveCall());
        m_app->closeCallsWindow();
        QVERIFY(!m_app->getCallsWindow());
        QVERIFY(m_app->getOrCreateCallsWindow());
        QCOMPARE(logs.count(QtInfoMsg, u"Creating subwindow"_s), 2);
        m_app->closeCallsWindow();
    }

    // Without the icon an alert is only logged, each time; with it, it is logged only where the
    // desktop shows no balloons (Qt draws its own on the offscreen desktop).
    void voicemailAlertWithoutTray() {
        LogCapture logs;
        QVERIFY(!m_app->getSysTrayIcon());
        m_app->showVoicemailAlert(u"Voicemail"_s, u"1 new message"_s);
        m_app->showVoicemailAlert(u"Voicemail"_s, u"1 new message"_s);
        const QString notShown = u"Voicemail alert not shown: no system tray messages on this desktop"_s;
        QCOMPARE(logs.count(QtInfoMsg, notShown), 2);
        m_app->setSysTrayIcon();
        QCOMPARE(logs.count(QtInfoMsg, u"System tray is not available"_s), 1);
        m_app->showVoicemailAlert(u"Voicemail"_s, u"1 new message"_s);
        QCOMPARE(logs.count(QtInfoMsg, notShown), QSystemTrayIcon::supportsMessages() ? 2 : 3);
    }

    // The menu follows the close-to-quit setting; rebuilding keeps the one icon and its menu.
    void trayMenu_data() {
        QTest::addColumn<bool>("exitOnClose");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("close quits") << true << QStringList{u"Mark all as read"_s, u"Quit"_s};
        QTest::newRow("close hides") << false << QStringList{u"Hide"_s, QString(), u"Mark all as read"_s, u"Quit"_s};
        QTest::newRow("close quits again") << true << QStringList{u"Mark all as read"_s, u"Quit"_s};
    }
    void trayMenu() {
        QFETCH(bool, exitOnClose);
        QFETCH(QStringList, entries);
        m_app->setSysTrayIcon();
        QSystemTrayIcon *icon = m_app->getSysTrayIcon();
        QVERIFY(icon);
        QMenu *menu = icon->contextMenu();
        const auto settings = m_app->getSettings();
        if (settings->getExitOnClose() != exitOnClose) {
            emit settings->setExitOnClose(exitOnClose);
            QTRY_COMPARE(settings->getExitOnClose(), exitOnClose);
        }
        QTRY_COMPARE(menu->actions().size(), entries.size());
        QCOMPARE(m_app->getSysTrayIcon(), icon);
        QCOMPARE(icon->contextMenu(), menu);
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, entries);
        QCOMPARE(menu->title(), u"RururarEzov"_s);
        QVERIFY(icon->toolTip().startsWith(u"RururarEzov"_s));
    }

    // The tooltip shows the default line's state and follows it; a new default line takes over
    // and the old one is no longer followed; without a default line it is the product alone.
    void trayToolTipFollowsDefaultLine() {
        m_app->setSysTrayIcon();
        QSystemTrayIcon *icon = m_app->getSysTrayIcon();
        const auto alice = inSdk([&] { return m_core->getAccountList().front(); });
        // An earlier test announced a change to no default line.
        inSdk([&] {
            m_core->setDefaultAccount(nullptr);
            m_core->setDefaultAccount(alice);
        });
        QTRY_COMPARE(icon->toolTip(), u"RururarEzov - Connected"_s);
        const auto bob = inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:bob@example.org"));
            params->setServerAddress(tavrel::Address::parse("sip:example.org;transport=tls"));
            params->enableRegister(false);
            auto account = m_core->createAccount(params);
            m_core->addAccount(account);
            m_core->setDefaultAccount(account);
            return account;
        });
        QTRY_COMPARE(icon->toolTip(), u"RururarEzov - Disabled"_s);
        // The former default line is not followed any more.
        inSdk([&] {
            tavrel::SimulatedNetwork::RegistrarScript refuse;
            refuse.answer = tavrel::SimulatedNetwork::Answer::Forbidden;
            tavrel::TestControl::network(m_core)->setScript("alice", refuse);
            alice->refreshRegister();
        });
        QTRY_COMPARE(inSdk([&] { return alice->getState(); }), tavrel::RegistrationState::Failed);
        waitSdkIdle();
        QCOMPARE(icon->toolTip(), u"RururarEzov - Disabled"_s);
        inSdk([&] { m_core->setDefaultAccount(alice); });
        QTRY_COMPARE(icon->toolTip(), u"RururarEzov - Error"_s);
        // Followed again.
        inSdk([&] {
            tavrel::TestControl::network(m_core)->setScript("alice", tavrel::SimulatedNetwork::RegistrarScript());
            alice->refreshRegister();
        });
        QTRY_COMPARE(icon->toolTip(), u"RururarEzov - Connected"_s);
        inSdk([&] { m_core->setDefaultAccount(nullptr); });
        QTRY_COMPARE(icon->toolTip(), u"RururarEzov"_s);
        inSdk([&] {
            m_core->removeAccount(bob);
            m_core->setDefaultAccount(alice);
        });
        QTRY_COMPARE(icon->toolTip(), u"RururarEzov - Connected"_s);
        waitSdkIdle();
    }

    // The unread events reach the tray badge: the core's report, a default-account change and
    // the account list's report each paint the count of the moment; none shows the plain logo.
    void trayBadge() {
        m_app->setSysTrayIcon();
        EventCountNotifier *badge = m_app->getEventCountNotifier();
        QVERIFY(badge);
        const auto shown = [&] { return m_app->getSysTrayIcon()->icon().pixmap(EventCountNotifier::Size).toImage(); };
        const auto badgeOf = [&](int n) { return EventCountNotifier::drawBadge(badge->plainLogo(), n).toImage(); };
        const auto alice = inSdk([&] { return m_core->getAccountList().front(); });
        inSdk([&] {
            tavrel::TestControl::setMissedCallsCount(alice, 3);
            emit m_model->unreadNotificationsChanged();
        });
        QTRY_COMPARE(shown(), badgeOf(3));
        inSdk([&] {
            tavrel::TestControl::setMissedCallsCount(alice, 4);
            emit m_model->defaultAccountChanged(m_core, alice);
        });
        QTRY_COMPARE(shown(), badgeOf(4));
        inSdk([&] { tavrel::TestControl::setMissedCallsCount(alice, 120); });
        emit m_app->getAccountList()->unreadNotificationsChanged();
        QTRY_COMPARE(shown(), badgeOf(99));
        inSdk([&] {
            alice->resetMissedCallsCount();
            emit m_model->unreadNotificationsChanged();
        });
        QTRY_COMPARE(shown(), badge->plainLogo().toImage());
        QVERIFY(!badge->isBlinking());
        waitSdkIdle();
    }

    // "Mark all as read" resets every account's missed calls.
    void markAllAsReadResetsCounts() {
        m_app->setSysTrayIcon();
        const auto alice = inSdk([&] { return m_core->getDefaultAccount(); });
        inSdk([&] {
            tavrel::TestControl::setMissedCallsCount(alice, 3);
        });
        QCOMPARE(inSdk([&] { return alice->getMissedCallsCount(); }), 3);
        QAction *markAsRead = nullptr;
        for (QAction *action : m_app->getSysTrayIcon()->contextMenu()->actions())
            if (action->text() == u"Mark all as read"_s)
                markAsRead = action;
        QVERIFY(markAsRead);
        markAsRead->trigger();
        QTRY_COMPARE(inSdk([&] { return alice->getMissedCallsCount(); }), 0);
        waitSdkIdle();
    }

    // The first entry follows the main window; triggering it hides and shows the window.
    void showHideEntry() {
        const auto settings = m_app->getSettings();
        emit settings->setExitOnClose(false);
        QTRY_COMPARE(settings->getExitOnClose(), false);
        m_app->setSysTrayIcon();
        auto *window = qobject_cast<QWindow *>(m_app->getMainWindow());
        QVERIFY(window);
        window->show();
        QAction *entry = m_app->getSysTrayIcon()->contextMenu()->actions().first();
        QCOMPARE(entry->text(), u"Hide"_s);
        entry->trigger();
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(entry->text(), u"Show"_s);
        entry->trigger();
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(entry->text(), u"Hide"_s);
    }

    // A click or a double click on the icon shows the main window; other clicks do not.
    void trayActivation_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shown");
        QTest::newRow("trigger") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
        QTest::newRow("context") << int(QSystemTrayIcon::Context) << false;
    }
    void trayActivation() {
        QFETCH(int, reason);
        QFETCH(bool, shown);
        m_app->setSysTrayIcon();
        auto *window = qobject_cast<QWindow *>(m_app->getMainWindow());
        window->hide();
        emit m_app->getSysTrayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(window->isVisible(), shown);
        window->show();
    }

    // "Mark all as read" makes the core owner announce the unread counts again, in its thread.
    void markAllAsRead() {
        m_app->setSysTrayIcon();
        CrossThreadSpy announced(m_model.get(), &CoreModel::unreadNotificationsChanged);
        QVERIFY(announced.isValid());
        QAction *markAsRead = nullptr;
        for (QAction *action : m_app->getSysTrayIcon()->contextMenu()->actions())
            if (action->text() == u"Mark all as read"_s)
                markAsRead = action;
        QVERIFY(markAsRead);
        markAsRead->trigger();
        QVERIFY(announced.wait(30000));
        waitSdkIdle();
    }

    // The scrubber learns the line users, their stored secrets (without the kind prefix) and the
    // account identities; the edge tag follows the last used edge when none is current.
    void crashReportInputs() {
        NativeSecureKeyStore store(20000);
        QCOMPARE(store.write(lineSecretKeyId(u"carol"_s, u"example.org"_s), "pw:hunter22"),
                 SecureKeyStore::WriteStatus::Written);
        LogCapture logs;
        inSdk([&] {
            auto info = tavrel::AuthInfo::create("carol", "", "", "", "", "example.org");
            m_core->addAuthInfo(info);
            auto empty = tavrel::AuthInfo::create("dave", "", "", "", "", "");
            m_core->addAuthInfo(empty);
            primeSentryScrubSecrets(m_core);
        });
        const QByteArrayList known = SentryScrub::knownSecrets();
        QVERIFY(known.contains("carol"));
        QVERIFY(known.contains("hunter22"));
        QVERIFY(!known.contains("pw:hunter22"));
        QVERIFY(known.contains("alice"));
        // No domain: neither the user nor a keychain read.
        QVERIFY(!known.contains("dave"));
        QVERIFY(SentryScrub::secretsPrimed());
        QCOMPARE(logs.count(QtInfoMsg, u"[App] crash-report scrubbing inputs read from durable storage:"_s), 1);
    }

    // A press anywhere in the main window while the calls tab is the last one shown clears the
    // default line's missed calls; a press elsewhere, on another tab or with nothing missed
    // asks for nothing.
    void pressInMainWindowResetsMissedCalls_data() {
        QTest::addColumn<QString>("target"); // "main", "child" of the main window, "other" window
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("missed");
        QTest::addColumn<bool>("reset");
        QTest::newRow("main window, calls tab") << u"main"_s << 0 << 3 << true;
        QTest::newRow("object inside the main window") << u"child"_s << 0 << 1 << true;
        QTest::newRow("other tab") << u"main"_s << 1 << 3 << false;
        QTest::newRow("nothing missed") << u"main"_s << 0 << 0 << false;
        QTest::newRow("calls window") << u"other"_s << 0 << 3 << false;
    }
    void pressInMainWindowResetsMissedCalls() {
        QFETCH(QString, target);
        QFETCH(int, tab);
        QFETCH(int, missed);
        QFETCH(bool, reset);
        QTRY_VERIFY(m_app->getAccountList() && m_app->getAccountList()->getDefaultAccountCore());
        const QSharedPointer<AccountCore> account = m_app->getAccountList()->getDefaultAccountCore();
        account->setUnreadCallNotifications(missed);
        const int previousTab = m_app->getSettings()->getLastActiveTabIndex();
        m_app->getSettings()->setLastActiveTabIndex(tab);
        QSignalSpy resets(account.get(), &AccountCore::lResetMissedCalls);
        QVERIFY(resets.isValid());
        auto *main = qobject_cast<QWindow *>(m_app->getMainWindow());
        QVERIFY(main);
        QWindow other;
        QObject child(main);
        QObject *receiver = target == u"main"_s ? static_cast<QObject *>(main)
                            : target == u"child"_s ? &child
                                                   : static_cast<QObject *>(&other);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &press);
        // Any other event type is left alone.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &release);
        QCOMPARE(resets.count(), reset ? 1 : 0);
        m_app->getSettings()->setLastActiveTabIndex(previousTab);
        account->setUnreadCallNotifications(0);
    }

    // Setting the same main window again neither reconnects nor announces it.
    void sameMainWindowAgain() {
        QSignalSpy changed(m_app.get(), &App::mainWindowChanged);
        m_app->setMainWindow(m_app->getMainWindow());
        QCOMPARE(changed.count(), 0);
        // The window's activity is still followed.
        auto *main = qobject_cast<QWindow *>(m_app->getMainWindow());
        QVERIFY(QObject::disconnect(main, &QWindow::activeChanged, m_app.get(), nullptr));
        m_app->setMainWindow(nullptr);
        m_app->setMainWindow(main);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppCoreEvents>(argc, argv);
}

#include "tst_AppCoreEvents.moc"
