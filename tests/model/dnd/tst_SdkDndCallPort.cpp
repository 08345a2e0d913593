// The do-not-disturb port on the simulated engine: the switch, keys, 486 only while a call
// rings, the own ringtone's refusals and its restart at the end of the file, and the router's
// queued declines dying with it.
#include "model/dnd/DndCallRouter.h"
#include "model/dnd/SdkDndCallPort.h"

#include "sdk/CallLog.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/WavFile.h"
#include "tests/support/SimulatedCallBench.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

namespace {
class RouterFeed : public tavrel::CoreListener {
public:
    void onCallStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &call, State state,
                            const std::string &) override {
        if (router)
            router->onCallStateChanged(call, state);
    }
    Dnd::DndCallRouter *router = nullptr;
};

class NoNotifier : public Dnd::IncomingCallNotifier {
public:
    void showIncomingCall(const std::shared_ptr<tavrel::Call> &) override { ++shown; }
    int shown = 0;
};
} // namespace

class TestSdkDndCallPort : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::shared_ptr<RouterFeed> m_feed;
    std::unique_ptr<SimulatedCallBench> m_bench;
    std::shared_ptr<tavrel::Core> core() const { return m_bench->core; }
    void turn(int64_t ms = 0) {
        tavrel::TestControl::advanceClock(core(), ms);
        core()->iterate();
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        QVERIFY(m_folder.isValid());
        m_feed = std::make_shared<RouterFeed>();
        m_bench = std::make_unique<SimulatedCallBench>(nullptr, m_feed);
        core()->getConfig()->setInt("ui", "do_not_disturb", 1);
        const QString ring = m_folder.filePath(u"ring.wav"_s);
        QVERIFY(tavrel::WavFile::writeSilence(ring.toStdString(), 500));
        core()->setRing(ring.toStdString());
    }
    void cleanup() {
        m_feed->router = nullptr;
        m_bench.reset();
    }

    void appDndEnabled_data() {
        QTest::addColumn<QString>("value"); // empty: not set
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unset") << QString() << false;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("2") << u"2"_s << true;
    }
    void appDndEnabled() {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        auto config = tavrel::Factory::get()->createConfig("");
        if (!value.isEmpty())
            config->setString("ui", "do_not_disturb", value.toStdString());
        QCOMPARE(Dnd::appDndEnabled(config), enabled);
        QVERIFY(!Dnd::appDndEnabled(nullptr));
    }

    // The key is the Call-ID; a ringing call is found, declined once with 486 and tagged; an
    // answered or outgoing one is not declined.
    void keysAndDeclines() {
        Dnd::SdkDndCallPort port(core());
        QCOMPARE(Dnd::callKey(nullptr), QString());
        auto gina = m_bench->party("gina");
        auto call = m_bench->callFrom(gina);
        QVERIFY(call);
        const QString key = Dnd::callKey(call);
        QCOMPARE(key, QString::fromStdString(call->getCallLog()->getCallId()));
        QCOMPARE(port.find(key), call);
        QVERIFY(port.isStillRinging(key));
        QCOMPARE(port.callerNumbers(key), QStringList{u"sip:gina@sip.example.org"_s});
        port.markDnd(key);
        QVERIFY(port.declineBusy(key));
        turn();
        QCOMPARE(gina->lastFinalResponse(), 486);
        QCOMPARE(QString::fromStdString(core()->getCallLogs().front()->getRefKey()), QString::fromLatin1(Dnd::kDndRefKey));
        QVERIFY(!port.declineBusy(key));

        auto hugo = m_bench->answeringParty("hugo");
        auto outgoing = m_bench->callTo("hugo");
        QVERIFY(!port.isStillRinging(Dnd::callKey(outgoing)));
        auto ida = m_bench->party("ida");
        auto answered = m_bench->callFrom(ida);
        QCOMPARE(answered->accept(), 0);
        turn();
        QVERIFY(!port.declineBusy(Dnd::callKey(answered)));
        QVERIFY(!port.isStillRinging(Dnd::callKey(answered)));
        QCOMPARE(port.find(u"no-such-call"_s), nullptr);
    }

    // The ringtone starts over at the end of its file, on a later turn of the loop; a player
    // stopped meanwhile is left alone.
    void ringtoneLoops() {
        Dnd::SdkDndCallPort port(core());
        auto call = m_bench->callFrom(m_bench->party("gina"));
        const QString key = Dnd::callKey(call);
        QVERIFY(port.startRingtone(key));
        QVERIFY(port.ringtonePlaying());
        for (int round = 0; round < 4; ++round) {
            turn(600); // past the end of the 500 ms file
            QVERIFY2(port.ringtonePlaying(), qPrintable(QString::number(round)));
        }
        // The end is reached, then the ringtone stops before the restart's turn.
        tavrel::TestControl::advanceClock(core(), 600);
        core()->iterate();
        port.stopRingtone();
        QCoreApplication::processEvents();
        QVERIFY(!port.ringtonePlaying());
        QVERIFY(!port.startRingtone(u"no-such-call"_s));
    }

    // Refusals: another call in progress (calls still ringing do not count), no ringtone file.
    void ringtoneRefused() {
        LogCapture logs;
        Dnd::SdkDndCallPort port(core());
        auto gina = m_bench->callFrom(m_bench->party("gina"));
        auto hugo = m_bench->callFrom(m_bench->party("hugo"));
        QVERIFY(port.startRingtone(Dnd::callKey(gina)));
        QVERIFY(port.startRingtone(Dnd::callKey(hugo))); // the other one only rings
        QCOMPARE(hugo->accept(), 0);
        turn();
        QVERIFY(!port.startRingtone(Dnd::callKey(gina)));
        QVERIFY(!port.ringtonePlaying()); // the earlier one was stopped first
        QCOMPARE(logs.count(QtInfoMsg, u"[DND] favorite calling during another call: notification only, no ringtone"_s), 1);
        core()->terminateAllCalls();
        turn();
        auto ida = m_bench->callFrom(m_bench->party("ida"));
        core()->setRing("");
        QVERIFY(!port.startRingtone(Dnd::callKey(ida)));
        QCOMPARE(logs.count(QtWarningMsg, u"[DND] no ringtone file configured"_s), 1);
        core()->setRing(m_folder.filePath(u"missing.wav"_s).toStdString());
        QVERIFY(!port.startRingtone(Dnd::callKey(ida)));
        QCOMPARE(logs.count(QtWarningMsg, u"[DND] could not play the ringtone"_s), 1);
    }

    void routerActions_data() {
        QTest::addColumn<bool>("dnd");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<bool>("autoAnswers");
        QTest::addColumn<bool>("askedAutoAnswer");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("finalResponse"); // what the caller got once the loop came round
        QTest::newRow("off, shown") << false << false << false << true << 1 << 0;
        QTest::newRow("off, auto-answered") << false << false << true << true << 0 << 200;
        QTest::newRow("favourite, shown") << true << true << false << true << 1 << 0;
        QTest::newRow("favourite, auto-answered") << true << true << true << true << 0 << 200;
        QTest::newRow("stranger, never asked") << true << false << true << false << 0 << 486;
    }
    // What reaches the notifier and the auto-answer, and what the caller hears; no line says
    // a notification was suppressed in any of these.
    void routerActions() {
        QFETCH(bool, dnd);
        QFETCH(bool, favorite);
        QFETCH(bool, autoAnswers);
        QFETCH(bool, askedAutoAnswer);
        QFETCH(int, shown);
        QFETCH(int, finalResponse);
        LogCapture logs;
        core()->getConfig()->setInt("ui", "do_not_disturb", dnd ? 1 : 0);
        if (favorite) {
            auto contact = core()->createFriend();
            contact->addPhoneNumber("020 7946 0001");
            contact->setStarred(true);
            core()->getDefaultFriendList()->addFriend(contact);
        }
        NoNotifier notifier;
        bool asked = false;
        Dnd::DndCallRouter router(core(), notifier, [&](const std::shared_ptr<tavrel::Call> &call) {
            asked = true;
            return autoAnswers && call->accept() == 0;
        });
        m_feed->router = &router;
        auto gina = m_bench->party("02079460001");
        m_bench->callFrom(gina);
        turn();
        turn();
        QCOMPARE(asked, askedAutoAnswer);
        QCOMPARE(notifier.shown, shown);
        QCOMPARE(gina->lastFinalResponse(), finalResponse);
        QCOMPARE(logs.count(QtInfoMsg, u"[DND] incoming-call notification suppressed"_s), 0);
        core()->terminateAllCalls();
        turn();
        m_feed->router = nullptr;
    }

    // A decline still queued when the router goes never runs; one whose turn comes declines.
    void queuedDeclineDiesWithTheRouter_data() {
        QTest::addColumn<bool>("destroyFirst");
        QTest::newRow("router destroyed") << true;
        QTest::newRow("router kept") << false;
    }
    void queuedDeclineDiesWithTheRouter() {
        QFETCH(bool, destroyFirst);
        NoNotifier notifier;
        auto router = std::make_unique<Dnd::DndCallRouter>(core(), notifier, nullptr);
        m_feed->router = router.get();
        auto gina = m_bench->party("gina");
        auto call = m_bench->callFrom(gina);
        QCOMPARE(call->getState(), State::IncomingReceived); // the decline waits for its turn
        if (destroyFirst) {
            m_feed->router = nullptr;
            router.reset();
        }
        turn();
        turn();
        QCOMPARE(gina->lastFinalResponse(), destroyFirst ? 0 : 486);
        QCOMPARE(notifier.shown, 0);
        m_feed->router = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestSdkDndCallPort)
#include "tst_SdkDndCallPort.moc"
