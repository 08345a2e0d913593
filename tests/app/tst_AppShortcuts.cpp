#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "sdk/ChatRoom.h"
#include "core/predial/PreDialCore.h"
#include "core/tts/VoicemailGreetingCore.h"
#include "core/voicemaildrop/VoicemailDropCore.h"
#include "model/core/CoreModel.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SipMessage.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/SignedInAppFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/desktop/KeyboardShortcuts.h"

#include <QQuickWindow>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";
using State = TavrelEnums::CallState;
} // namespace

// The application object over the real start-up job, SDK thread and simulated network: the
// keyboard shortcuts it sets up with the main window and the hooks they act through on real
// calls, and the voicemail features a registered line binds.
class TestAppShortcuts : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;

    const KeyboardShortcutsBackend &backend() { return KeyboardShortcuts::instance()->backend(); }
    QList<KeyboardShortcutsCallSnapshot> snapshots() { return backend().callSnapshots(); }

private slots:
    void initTestCase() {
        startSignedInApp(m_app, u"rurushortcuts"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
    }

    void cleanupTestCase() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
        stopCoreModel();
    }

    // The registered line binds the voicemail features: the drop learns the line's key, the
    // greeting editor its number and the identity's display name.
    void registeredLineBindsVoicemail() {
        // The line registers again now that the application listens.
        inSdk([&] { m_core->refreshRegisters(); });
        QVERIFY(m_app->voicemail());
        QVERIFY(m_app->voicemailGreeting());
        QTRY_COMPARE(m_app->voicemail()->lineKey(), App::identityKey(u"alice"_s, u"example.org"_s));
        QTRY_COMPARE(m_app->voicemailGreeting()->displayName(), u"Alice Smith"_s);
        QCOMPARE(m_app->voicemailGreeting()->lineNumber(), u"alice"_s);
        // No platform session: nothing of it is available.
        QVERIFY(!m_app->voicemail()->available());
        QVERIFY(!m_app->voicemailGreeting()->available());
    }

    // The conversation list is made with the other lists once the core runs; setting the same
    // list or chat again announces nothing, another one once.
    void chatList() {
        const auto list = m_app->getChatList();
        QVERIFY(list);
        QCOMPARE(m_app->getChats(), list.data());
        QCOMPARE(m_app->property("chats").value<QObject *>(), list.data());
        QVERIFY(!list->findChatById(u"any"_s));
        QSignalSpy chats(m_app.get(), &App::chatsChanged);
        m_app->setChatList(list);
        QCOMPARE(chats.count(), 0);
        const auto other = ChatList::create();
        m_app->setChatList(other);
        m_app->setChatList(other);
        QCOMPARE(chats.count(), 1);
        m_app->setChatList(list);
        QCOMPARE(chats.count(), 2);

        QSignalSpy current(m_app.get(), &App::currentChatChanged);
        const auto room = inSdk([&] {
            return tavrel::TestControl::createChatRoom(m_core->interpretUrl("sip:alice@example.org", false),
                                                       m_core->interpretUrl("sip:bob@example.org", false));
        });
        QVERIFY(!inSdk([&] { return ChatCore::create(nullptr); }));
        {
            ChatGui chat(inSdk([&] { return ChatCore::create(room); }));
            m_app->setCurrentChat(&chat);
            m_app->setCurrentChat(&chat);
            QCOMPARE(current.count(), 1);
            QCOMPARE(m_app->getCurrentChat(), &chat);
            QCOMPARE(chat.getCore()->getIdentifier(), QString::fromStdString(room->getIdentifier()));
        }
        // A shown chat that went away reads null.
        QVERIFY(!m_app->getCurrentChat());
    }

    // The shortcuts serve the main window with the application's hooks.
    void shortcutsServeMainWindow() {
        const auto shortcuts = KeyboardShortcuts::instance();
        QVERIFY(shortcuts);
        QCOMPARE(shortcuts->window(), qobject_cast<QQuickWindow *>(m_app->getMainWindow()));
        const KeyboardShortcutsBackend &hooks = shortcuts->backend();
        QVERIFY(hooks.callSnapshots && hooks.acceptCall && hooks.declineCall && hooks.terminateCall &&
                hooks.terminateAllCalls && hooks.cycleWindows && hooks.dropVoicemail);
        QVERIFY(snapshots().isEmpty());
    }

    void snapshotStates_data() {
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("snapshot");
        QTest::newRow("idle") << State::Idle << 0;
        QTest::newRow("incoming") << State::IncomingReceived << 1;
        QTest::newRow("push incoming") << State::PushIncomingReceived << 1;
        QTest::newRow("incoming early media") << State::IncomingEarlyMedia << 1;
        QTest::newRow("outgoing init") << State::OutgoingInit << 2;
        QTest::newRow("outgoing early media") << State::OutgoingEarlyMedia << 2;
        QTest::newRow("connected") << State::Connected << 3;
        QTest::newRow("streams running") << State::StreamsRunning << 3;
        QTest::newRow("early updating") << State::EarlyUpdating << 3;
        QTest::newRow("pausing") << State::Pausing << 4;
        QTest::newRow("paused by remote") << State::PausedByRemote << 4;
        QTest::newRow("error") << State::Error << 5;
        QTest::newRow("released") << State::Released << 5;
    }
    void snapshotStates() {
        QFETCH(State, state);
        QFETCH(int, snapshot);
        QCOMPARE(App::snapshotState(state), snapshot);
    }

    // A call in progress and one ringing in: two snapshots, the list's current call marked; an
    // empty or unknown id does nothing; the hooks decline and end the calls they name, by
    // Call-ID or by object key.
    void hooksActOnRealCalls() {
        auto bob = inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "bob", "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            party->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:bob@example.org", false));
            return party;
        });
        QTRY_VERIFY(snapshots().size() == 1 && snapshots().at(0).state == 3);
        auto carol = inSdk([&] { return tavrel::TestControl::party(m_core, "carol", "example.org"); });
        inSdk([&] { carol->call("alice", "example.org"); });
        QTRY_COMPARE(snapshots().size(), 2);
        QTRY_VERIFY(snapshots().at(1).state == 1);
        const auto list = snapshots();
        const auto current = m_app->getCallList()->getCurrentCallCore();
        QVERIFY(current);
        int currentCount = 0;
        for (const auto &snapshot : list) {
            QVERIFY(!snapshot.callId.isEmpty());
            QVERIFY(!snapshot.objectKey.isEmpty());
            QVERIFY(!snapshot.localConference);
            if (snapshot.current) {
                ++currentCount;
                QCOMPARE(snapshot.objectKey, callObjectKey(current.data()));
            }
        }
        QCOMPARE(currentCount, 1);

        for (const QString &id : {QString(), u"no-such-call"_s}) {
            backend().declineCall(id);
            backend().terminateCall(id);
            backend().terminateAllCalls(id);
            backend().acceptCall(id);
            backend().dropVoicemail(id);
        }
        waitSdkIdle();
        QCOMPARE(callsNb(), 2);

        // The voicemail drop is asked for the named call; with drop not enabled for the line the
        // drop object's checks refuse it and the call is not marked.
        backend().dropVoicemail(list.at(0).callId);
        backend().dropVoicemail(list.at(0).objectKey);
        for (const auto &call : m_app->getCallList()->getSharedList<CallCore>())
            QVERIFY(!call->getVoicemailBusy());

        backend().declineCall(list.at(1).callId);
        QTRY_COMPARE(callsNb(), 1);
        backend().terminateCall(list.at(0).objectKey);
        QTRY_COMPARE(callsNb(), 0);
        QTRY_VERIFY(snapshots().isEmpty());
        Q_UNUSED(bob)
    }

    // The current outgoing call puts its number on the pre-dial card; an incoming call does not.
    void currentOutgoingCallShowsPreDialCard() {
        QVERIFY(m_app->preDial());
        m_app->preDial()->showNumber(QString());
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "+15550123001", "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
            party->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:+15550123001@example.org", false));
        });
        QTRY_COMPARE(m_app->preDial()->currentNumber(), u"+15550123001"_s);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);

        m_app->preDial()->showNumber(QString());
        auto dave = inSdk([&] { return tavrel::TestControl::party(m_core, "+15550123002", "example.org"); });
        inSdk([&] { dave->call("alice", "example.org"); });
        // His call rings here first: the outgoing call's core may still be the current one,
        // and a late INVITE would ring in the next case.
        QTRY_VERIFY(snapshots().size() == 1 && snapshots().at(0).state == 1);
        QTRY_VERIFY(m_app->getCallList()->getCurrentCallCore());
        QCOMPARE(m_app->preDial()->currentNumber(), QString());
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
    }

    // The key table pressed on the real main window reaches the simulated parties: each key
    // twice, as an impatient user would, and each request goes out once.
    void keyTableOnMainWindow_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("call");    // ringing (the party calls in), active (we called), none
        QTest::addColumn<QString>("outcome"); // answered, declined, hung up, unchanged
        QTest::newRow("accept") << (Qt::CTRL | Qt::SHIFT | Qt::Key_A) << u"ringing"_s << u"answered"_s;
        QTest::newRow("decline") << (Qt::CTRL | Qt::SHIFT | Qt::Key_D) << u"ringing"_s << u"declined"_s;
        QTest::newRow("hang up") << (Qt::CTRL | Qt::SHIFT | Qt::Key_H) << u"active"_s << u"hung up"_s;
        QTest::newRow("accept, nothing rings") << (Qt::CTRL | Qt::SHIFT | Qt::Key_A) << u"active"_s << u"unchanged"_s;
        QTest::newRow("decline, nothing rings") << (Qt::CTRL | Qt::SHIFT | Qt::Key_D) << u"active"_s << u"unchanged"_s;
        QTest::newRow("hang up, no call") << (Qt::CTRL | Qt::SHIFT | Qt::Key_H) << u"none"_s << u"unchanged"_s;
        // The line has no voicemail drop: the drop's own checks refuse, the call goes on.
        QTest::newRow("drop voicemail, not enabled") << (Qt::CTRL | Qt::SHIFT | Qt::Key_V) << u"active"_s
                                                     << u"unchanged"_s;
        QTest::newRow("without shift") << (Qt::CTRL | Qt::Key_H) << u"active"_s << u"unchanged"_s;
    }
    void keyTableOnMainWindow() {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, call);
        QFETCH(QString, outcome);
        QTRY_COMPARE(callsNb(), 0);
        QTRY_VERIFY(snapshots().isEmpty());
        auto *main = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        QVERIFY(main);
        static int serial = 0;
        const std::string user = "+1555012" + std::to_string(4000 + ++serial);
        auto party = inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            p->setScript(script);
            return p;
        });
        if (call == u"ringing"_s) {
            inSdk([&] { party->call("alice", "example.org"); });
            QTRY_VERIFY(snapshots().size() == 1 && snapshots().at(0).state == 1);
        } else if (call == u"active"_s) {
            inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.org", false)); });
            QTRY_VERIFY(snapshots().size() == 1 && snapshots().at(0).state == 3);
            QTRY_VERIFY(inSdk([&] { return party->inCall(); }));
        }
        const auto byes = [&] {
            return inSdk([&] {
                const auto &requests = party->requests();
                return int(std::count_if(requests.cbegin(), requests.cend(),
                                         [](const tavrel::SipMessage &m) { return m.method() == "BYE"; }));
            });
        };
        QTest::keyClick(main, keys.key(), keys.keyboardModifiers());
        QTest::keyClick(main, keys.key(), keys.keyboardModifiers());
        if (outcome == u"answered"_s) {
            QTRY_VERIFY(inSdk([&] { return party->inCall(); }));
            QTRY_VERIFY(snapshots().size() == 1 && snapshots().at(0).state == 3);
        } else if (outcome == u"declined"_s) {
            QTRY_COMPARE(callsNb(), 0);
            QVERIFY(inSdk([&] { return !party->inCall() && party->lastFinalResponse() >= 400; }));
        } else if (outcome == u"hung up"_s) {
            QTRY_COMPARE(callsNb(), 0);
            QTRY_VERIFY(!inSdk([&] { return party->inCall(); }));
            QCOMPARE(byes(), 1);
        } else {
            waitSdkIdle();
            QCoreApplication::processEvents();
            waitSdkIdle();
            QCOMPARE(callsNb(), call == u"none"_s ? 0 : 1);
            QCOMPARE(byes(), 0);
            if (call == u"active"_s)
                QVERIFY(inSdk([&] { return party->inCall(); }));
        }
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
    }

    // The windows take turns, the main window first, both ways round, never a window that
    // refuses focus; with one visible window nothing moves.
    void cycleWindows() {
        // The calls window stays while the call list still holds a call: an earlier test's call
        // leaves the list a moment after the core.
        QTRY_VERIFY(!m_app->getCallList() || !m_app->getCallList()->getHaveCall());
        m_app->closeCallsWindow();
        QVERIFY(!m_app->getCallsWindow());
        auto *main = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        QVERIFY(main);
        main->show();
        QQuickWindow second;
        QQuickWindow third;
        QQuickWindow tool;
        tool.setFlags(Qt::Window | Qt::WindowDoesNotAcceptFocus);
        m_app->setLastActiveWindow(main);
        main->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), main);
        backend().cycleWindows(1);
        QCOMPARE(QGuiApplication::focusWindow(), main);

        second.show();
        third.show();
        tool.show();
        main->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), main);
        const QList<QWindow *> others = {&second, &third};
        backend().cycleWindows(1);
        QTRY_VERIFY(others.contains(QGuiApplication::focusWindow()));
        QWindow *next = QGuiApplication::focusWindow();
        backend().cycleWindows(-1);
        QTRY_COMPARE(QGuiApplication::focusWindow(), main);
        // Backwards from the first: the last of the three, not the one after the main window.
        backend().cycleWindows(-1);
        QTRY_VERIFY(others.contains(QGuiApplication::focusWindow()) && QGuiApplication::focusWindow() != next);
        backend().cycleWindows(-1);
        QTRY_COMPARE(QGuiApplication::focusWindow(), next);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestAppShortcuts>(argc, argv);
}

#include "tst_AppShortcuts.moc"
