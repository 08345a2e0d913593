/*
 * Checks which requests KeyboardShortcuts sends for a key, a handler call or a held key. A test
 * fills m_calls, triggers the action, and compares the lines that the recording backend has
 * appended to m_requests. Key tests go through a shown, active window, while the tests of call
 * choice and guards call the handlers directly. init() gives every test a new window and empty
 * lists, and cleanup() detaches the shortcuts before that window is destroyed.
 */
#include "tool/desktop/KeyboardShortcuts.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using Snapshot = KeyboardShortcutsCallSnapshot;
using Snapshots = QList<Snapshot>;

namespace {
// The object key differs from the id on purpose: call("a") has callId "a" and objectKey "obj-a",
// so a request shows which of the two was passed.
Snapshot call(const QString &id, int phase, bool current = false, bool conference = false) {
    Snapshot s;
    s.callId = id;
    s.state = phase;
    s.current = current;
    s.objectKey = u"obj-"_s + id;
    s.localConference = conference;
    return s;
}
} // namespace

// The shortcuts on a real window: the keys reach the backend, which call each key picks, and the
// in-flight guard that keeps one request per call.
class TestKeyboardShortcuts : public QObject {
    Q_OBJECT

    // What the backend was asked, as "action:id" lines.
    QStringList m_requests;
    // The backend reads this list at the moment of each request, so a test can change it after the
    // shortcuts exist and the next key sees the new calls.
    Snapshots m_calls;
    std::unique_ptr<QQuickWindow> m_window;

    // Each callable only records, and none changes m_calls. A call therefore keeps its state after
    // "accept:r" until the test itself replaces the list.
    KeyboardShortcutsBackend recordingBackend() {
        KeyboardShortcutsBackend backend;
        backend.callSnapshots = [this] { return m_calls; };
        backend.acceptCall = [this](const QString &id) { m_requests << u"accept:"_s + id; };
        backend.declineCall = [this](const QString &id) { m_requests << u"decline:"_s + id; };
        backend.terminateCall = [this](const QString &id) { m_requests << u"terminate:"_s + id; };
        backend.terminateAllCalls = [this](const QString &id) { m_requests << u"terminateAll:"_s + id; };
        backend.cycleWindows = [this](int step) { m_requests << u"cycle:"_s + QString::number(step); };
        backend.dropVoicemail = [this](const QString &key) { m_requests << u"drop:"_s + key; };
        return backend;
    }

    // The window is the one init() used, so this returns the existing object with a new backend,
    // which also clears its in-flight keys. Take it once per test: a second call between two
    // presses would reset the guard being tested.
    std::shared_ptr<KeyboardShortcuts> shortcuts() {
        return KeyboardShortcuts::create(m_window.get(), recordingBackend());
    }

    // Sends a press and a release through Qt's window key handling, so the combination must match
    // the shortcut, modifiers included.
    void press(QKeyCombination keys) {
        QTest::keyClick(m_window.get(), keys.key(), keys.keyboardModifiers());
    }

private slots:
    // Runs before each test and each data row. A failed check here makes Qt Test skip that test
    // instead of running it on an inactive window.
    void init() {
        m_requests.clear();
        m_calls.clear();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(100, 100);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Shortcuts answer keys of the application's active window.
        m_window->requestActivate();
        // Activation is asynchronous, so keys sent without this wait could arrive before the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // A fresh object with fresh guards for each test.
        QVERIFY(KeyboardShortcuts::create(m_window.get(), recordingBackend()));
    }
    // The shortcuts leave the window first, so they are no longer listening to it when it is
    // destroyed.
    void cleanup() {
        KeyboardShortcuts::create(nullptr);
        m_window.reset();
    }

    // Each key of the table, pressed on the window, reaches its action.
    void keyTable_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<Snapshots>("calls");
        QTest::addColumn<QStringList>("requests");
        const Snapshots ringing{call(u"r"_s, Snapshot::Incoming)};
        const Snapshots active{call(u"a"_s, Snapshot::Active, true)};
        QTest::newRow("accept") << (Qt::CTRL | Qt::SHIFT | Qt::Key_A) << ringing << QStringList{u"accept:r"_s};
        QTest::newRow("decline") << (Qt::CTRL | Qt::SHIFT | Qt::Key_D) << ringing << QStringList{u"decline:r"_s};
        QTest::newRow("hang up") << (Qt::CTRL | Qt::SHIFT | Qt::Key_H) << active << QStringList{u"terminate:a"_s};
        QTest::newRow("voicemail") << (Qt::CTRL | Qt::SHIFT | Qt::Key_V) << active << QStringList{u"drop:obj-a"_s};
        // A bare Qt::Key_F6 is a Qt::Key, and Qt Test requires the exact type of the column, hence
        // the explicit QKeyCombination. The rows with modifiers get that type from the | operator.
        QTest::newRow("next window") << QKeyCombination(Qt::Key_F6) << Snapshots{} << QStringList{u"cycle:1"_s};
        QTest::newRow("previous window") << (Qt::SHIFT | Qt::Key_F6) << Snapshots{} << QStringList{u"cycle:-1"_s};
        // The ringing call could be accepted, so the empty result comes from the missing Shift
        // alone.
        QTest::newRow("accept without shift") << (Qt::CTRL | Qt::Key_A) << ringing << QStringList{};
    }
    void keyTable() {
        QFETCH(QKeyCombination, keys);
        QFETCH(Snapshots, calls);
        QFETCH(QStringList, requests);
        m_calls = calls;
        press(keys);
        // The whole list is compared, so an extra or repeated request fails as well as a missing
        // one.
        QCOMPARE(m_requests, requests);
    }

    // Held down, the window keys repeat; the call keys act once.
    void autoRepeat_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<Snapshots>("calls");
        QTest::addColumn<int>("requests");
        QTest::newRow("F6") << QKeyCombination(Qt::Key_F6) << Snapshots{} << 3;
        QTest::newRow("Shift+F6") << (Qt::SHIFT | Qt::Key_F6) << Snapshots{} << 3;
        // The voicemail key has no in-flight guard: only the repeat rule keeps it to one.
        QTest::newRow("voicemail") << (Qt::CTRL | Qt::SHIFT | Qt::Key_V)
                                   << Snapshots{call(u"a"_s, Snapshot::Active, true)} << 1;
    }
    void autoRepeat() {
        QFETCH(QKeyCombination, keys);
        QFETCH(Snapshots, calls);
        QFETCH(int, requests);
        m_calls = calls;
        shortcuts();
        // One real press followed by two repeats, as a held key produces: F6 must act on all
        // three, voicemail on the first only.
        for (bool repeat : {false, true, true}) {
            QKeyEvent event(QEvent::KeyPress, keys.key(), keys.keyboardModifiers(), QString(), repeat);
            // The event is built by hand because keyClick() cannot set the auto-repeat flag.
            // sendEvent() delivers it before returning, so the count below needs no wait.
            QCoreApplication::sendEvent(m_window.get(), &event);
        }
        QCOMPARE(m_requests.size(), requests);
    }

    // Which call a key acts on, whatever else is live.
    void target_data() {
        QTest::addColumn<int>("action"); // 0 accept, 1 decline, 2 hang up, 3 voicemail
        QTest::addColumn<Snapshots>("calls");
        QTest::addColumn<QStringList>("requests");
        // List order decides between ringing calls: r1 wins over r2, and the current active call
        // does not block the answer.
        QTest::newRow("accept first ringing")
            << 0 << Snapshots{call(u"a"_s, Snapshot::Active, true), call(u"r1"_s, Snapshot::Incoming),
                              call(u"r2"_s, Snapshot::Incoming)}
            << QStringList{u"accept:r1"_s};
        QTest::newRow("accept needs an id") << 0 << Snapshots{call(u""_s, Snapshot::Incoming)} << QStringList{};
        QTest::newRow("decline nothing ringing") << 1 << Snapshots{call(u"a"_s, Snapshot::Active, true)}
                                                 << QStringList{};
        // The current call wins over list order: h comes first but is not current, so o is ended.
        QTest::newRow("hang up current outgoing")
            << 2 << Snapshots{call(u"h"_s, Snapshot::Held), call(u"o"_s, Snapshot::Outgoing, true)}
            << QStringList{u"terminate:o"_s};
        // With no current call, a held call is ended only if it is the sole one; the next row adds
        // a ringing call and expects nothing.
        QTest::newRow("hang up lone held") << 2 << Snapshots{call(u"h"_s, Snapshot::Held)}
                                           << QStringList{u"terminate:h"_s};
        QTest::newRow("held beside ringing stays")
            << 2 << Snapshots{call(u"h"_s, Snapshot::Held), call(u"r"_s, Snapshot::Incoming)} << QStringList{};
        // Even the current flag does not make a ringing call a target for hanging up.
        QTest::newRow("ringing alone never hung up") << 2 << Snapshots{call(u"r"_s, Snapshot::Incoming, true)}
                                                     << QStringList{};
        // One request covers the conference and carries the id of its first member, c1, rather
        // than one request per member.
        QTest::newRow("local conference ends all")
            << 2 << Snapshots{call(u"c1"_s, Snapshot::Held, false, true), call(u"c2"_s, Snapshot::Active, false, true)}
            << QStringList{u"terminateAll:c1"_s};
        QTest::newRow("conference beside a ringing call")
            << 2 << Snapshots{call(u"c1"_s, Snapshot::Active, false, true), call(u"r"_s, Snapshot::Incoming)}
            << QStringList{};
        QTest::newRow("voicemail not connected") << 3 << Snapshots{call(u"o"_s, Snapshot::Outgoing, true)}
                                                 << QStringList{};
        QTest::newRow("voicemail in conference") << 3 << Snapshots{call(u"c"_s, Snapshot::Active, true, true)}
                                                 << QStringList{};
        // Two current calls leave the target ambiguous, so no message is dropped into either.
        QTest::newRow("voicemail two current")
            << 3 << Snapshots{call(u"a"_s, Snapshot::Active, true), call(u"b"_s, Snapshot::Active, true)}
            << QStringList{};
    }
    // Calls the handlers directly, so a failure here points to the choice of call and not to key
    // delivery.
    void target() {
        QFETCH(int, action);
        QFETCH(Snapshots, calls);
        QFETCH(QStringList, requests);
        m_calls = calls;
        auto object = shortcuts();
        switch (action) {
        case 0: object->onAcceptCallShortcut(); break;
        case 1: object->onDeclineCallShortcut(); break;
        case 2: object->onHangupCallShortcut(); break;
        default: object->onDropVoicemailShortcut(); break;
        }
        QCOMPARE(m_requests, requests);
    }

    // A second press on the same call, or the opposite answer, sends nothing while the first is in
    // flight; another call is still served, and a call that stopped ringing frees its key.
    void inFlightGuard() {
        auto object = shortcuts();
        m_calls = {call(u"r"_s, Snapshot::Incoming)};
        object->onAcceptCallShortcut();
        object->onAcceptCallShortcut();
        object->onDeclineCallShortcut();
        QCOMPARE(m_requests, QStringList{u"accept:r"_s});

        // r has been answered and s now rings. The decline goes to s, and the accept after it is
        // swallowed because s already has an answer in flight.
        m_calls = {call(u"r"_s, Snapshot::Active, true), call(u"s"_s, Snapshot::Incoming)};
        object->onDeclineCallShortcut();
        object->onAcceptCallShortcut();
        QCOMPARE(m_requests, (QStringList{u"accept:r"_s, u"decline:s"_s}));

        // r is current, so it is the target. Its earlier accept does not hold back the hang-up,
        // but the first hang-up holds back the second.
        object->onHangupCallShortcut();
        object->onHangupCallShortcut();
        QCOMPARE(m_requests.last(), u"terminate:r"_s);
        QCOMPARE(m_requests.count(u"terminate:r"_s), 1);
    }

    // Every key is released after the delay even while its call still rings or talks, so a
    // request the SDK lost can be sent again: the decline as well as the accept.
    void releaseAfterDelay_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<Snapshot>("target");
        QTest::addColumn<QString>("request");
        QTest::newRow("accept") << 0 << call(u"r"_s, Snapshot::Incoming) << u"accept:r"_s;
        QTest::newRow("decline") << 1 << call(u"r"_s, Snapshot::Incoming) << u"decline:r"_s;
        QTest::newRow("hang up") << 2 << call(u"a"_s, Snapshot::Active, true) << u"terminate:a"_s;
    }
    void releaseAfterDelay() {
        QFETCH(int, action);
        QFETCH(Snapshot, target);
        QFETCH(QString, request);
        auto object = shortcuts();
        // Set before the first request, so that its release uses the short delay and not the
        // default of 5000 ms.
        object->setInFlightReleaseMs(200);
        m_calls = {target};
        const auto fire = [&] {
            if (action == 0)
                object->onAcceptCallShortcut();
            else if (action == 1)
                object->onDeclineCallShortcut();
            else
                object->onHangupCallShortcut();
        };
        fire();
        fire();
        QCOMPARE(m_requests.count(request), 1);
        // Each poll presses again. Presses inside the 200 ms are swallowed, and the first one
        // after the release brings the count to 2; that request starts a new guard, so an
        // immediate further press does not make it 3.
        QTRY_VERIFY_WITH_TIMEOUT((fire(), m_requests.count(request) == 2), 10000);
    }

    // Zero and negative delays are ignored and leave the earlier value in place.
    void releaseDelayDefault() {
        auto object = shortcuts();
        QCOMPARE(object->inFlightReleaseMs(), 5000);
        object->setInFlightReleaseMs(0);
        QCOMPARE(object->inFlightReleaseMs(), 5000);
        object->setInFlightReleaseMs(-3);
        QCOMPARE(object->inFlightReleaseMs(), 5000);
    }

    // The same window keeps its object; an empty backend keeps the callables, a new one replaces
    // them and forgets the in-flight keys; another window gets a new object.
    void createForWindow() {
        auto first = shortcuts();
        m_calls = {call(u"r"_s, Snapshot::Incoming)};
        first->onAcceptCallShortcut();
        QCOMPARE(KeyboardShortcuts::create(m_window.get()), first);
        QVERIFY(first->backend().acceptCall);
        // The guard on r survived the create() without a backend, so this press adds nothing and
        // the count stays 1.
        first->onAcceptCallShortcut();
        QCOMPARE(m_requests.size(), 1);
        // Passing a backend clears the guard, so the same accept for r goes out again and the
        // count becomes 2.
        QCOMPARE(KeyboardShortcuts::create(m_window.get(), recordingBackend()), first);
        first->onAcceptCallShortcut();
        QCOMPARE(m_requests.size(), 2);

        QQuickWindow other;
        const auto second = KeyboardShortcuts::create(&other, {});
        QVERIFY(second != first);
        QCOMPARE(second->window(), &other);
        QCOMPARE(KeyboardShortcuts::getInstance(), second);
        // Detaches the shared object before the local window goes out of scope.
        KeyboardShortcuts::create(nullptr);
    }

    // A window gone: no key does anything, and nothing crashes.
    void windowGone() {
        // A second window on the heap, so it can be deleted while m_window stays active to receive
        // the key press below.
        auto *window = new QQuickWindow;
        auto object = KeyboardShortcuts::create(window, recordingBackend());
        QVERIFY(object->isListening());
        delete window;
        QVERIFY(!object->isListening());
        press(Qt::Key_F6);
        QVERIFY(m_requests.isEmpty());
        // create(nullptr) still returns an object, one that is simply not listening, so callers
        // can use the result without a null check.
        QVERIFY(!KeyboardShortcuts::create(nullptr)->isListening());
    }
};

// The tests show windows, so they need the GUI application object that this macro creates.
QTEST_MAIN(TestKeyboardShortcuts)
#include "tst_KeyboardShortcuts.moc"
