// The core's turns as the application plans them: an idle core sleeps, what the network brings
// wakes it for the very next turn, a timer of its own gets a turn when it falls due, and a call
// keeps the steady pace. Turns are counted, never timed.
#include "model/core/CoreIterationScheduler.h"

#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

using namespace tavrel;

namespace {

// The turn in which the application heard each kind of event first, and every registration
// state with its turn.
class Heard : public CoreListener {
public:
    std::function<quint64()> turn;
    std::map<std::string, quint64> firstTurn;
    std::vector<std::pair<RegistrationState, quint64>> registrations;
    int nestedLoopMs = 0;
    quint64 turnsInNestedLoop = 0;
    bool nestedLoopDone = false;

    void onNetworkReachable(const std::shared_ptr<Core> &, bool reachable) override {
        mark(reachable ? "network back" : "network lost");
    }
    void onCallCreated(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &call) override {
        mark(call->getDir() == Call::Dir::Incoming ? "incoming call" : "outgoing call");
    }
    void onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &, Call::State state,
                            const std::string &) override {
        if (state == Call::State::OutgoingRinging)
            mark("ringing");
        if (state == Call::State::Released)
            mark("released");
    }
    void onMessageReceived(const std::shared_ptr<Core> &, const std::shared_ptr<ChatRoom> &,
                           const std::shared_ptr<ChatMessage> &) override {
        mark("message");
        if (nestedLoopMs > 0) {
            // A callback that waits in a local event loop, as a modal question would.
            const quint64 before = turn();
            QEventLoop loop;
            QTimer::singleShot(nestedLoopMs, &loop, &QEventLoop::quit);
            loop.exec();
            turnsInNestedLoop = turn() - before;
            nestedLoopDone = true;
        }
    }
    void onAccountRegistrationStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &,
                                           RegistrationState state, const std::string &) override {
        registrations.emplace_back(state, turn());
    }

private:
    void mark(const std::string &what) { firstTurn.try_emplace(what, turn()); }
};

// A started core of the simulated network with alice's line, turned by the scheduler on a
// thread of its own, as the application's SDK thread turns it.
class Rig {
public:
    explicit Rig(const SimulatedNetwork::RegistrarScript &script) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([&] {
            core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
            TestControl::network(core)->setScript("alice", script);
            scheduler = new CoreIterationScheduler(core);
            heard = std::make_shared<Heard>();
            heard->turn = [s = scheduler] { return s->iterations(); };
            core->addListener(heard);
            core->start();
            auto params = core->createAccountParams();
            params->setIdentityAddress(Address::parse("sip:alice@example.org"));
            params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
            account = core->createAccount(params);
            core->addAccount(account);
            scheduler->start();
        });
    }
    ~Rig() {
        run([&] {
            scheduler->stop();
            core->stop();
            core->iterate();
            delete scheduler;
            heard.reset();
            account.reset();
            core.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs the job on the core's thread, between two turns, and waits for it.
    template <typename Job>
    auto run(Job job) -> decltype(job()) {
        if constexpr (std::is_void_v<decltype(job())>) {
            QMetaObject::invokeMethod(&m_context, job, Qt::BlockingQueuedConnection);
        } else {
            decltype(job()) result{};
            QMetaObject::invokeMethod(&m_context, [&] { result = job(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }
    // Asleep: no turn planned within the next ten seconds (the line's refresh is an hour away;
    // a cancelled call's INVITE transaction is remembered for 32 s).
    bool asleep() {
        return run([&] {
            const qint64 planned = scheduler->plannedInMs();
            return planned < 0 || planned > 10000;
        });
    }
    int registers() {
        return run([&] { return int(TestControl::network(core)->registerRequests().size()); });
    }

    std::shared_ptr<Core> core;
    std::shared_ptr<Account> account;
    std::shared_ptr<Heard> heard;
    CoreIterationScheduler *scheduler = nullptr;

private:
    QThread m_thread;
    QObject m_context;
};

} // namespace

class TestCoreIterationScheduler : public QObject {
    Q_OBJECT

private slots:
    void eventWakesIdleCoreForItsNextTurn_data();
    void eventWakesIdleCoreForItsNextTurn();
    void timerGetsItsTurnWhenDue_data();
    void timerGetsItsTurnWhenDue();
    void callKeepsTheSteadyPace();
    void nestedLoopInCallbackDoesNotSpin();
    void afterTurnSeesEachTurn();
};

void TestCoreIterationScheduler::eventWakesIdleCoreForItsNextTurn_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("heardAs");
    QTest::newRow("instant message") << "message" << "message";
    QTest::newRow("incoming call") << "call" << "incoming call";
    QTest::newRow("network lost") << "network" << "network lost";
}

// Whatever the simulated network brings reaches the listeners in the first turn after it.
void TestCoreIterationScheduler::eventWakesIdleCoreForItsNextTurn() {
    QFETCH(QString, event);
    QFETCH(QString, heardAs);
    Rig rig({});
    QTRY_VERIFY(rig.run([&] { return rig.account->getState() == RegistrationState::Ok; }));
    QTRY_VERIFY(rig.asleep());

    const quint64 before = rig.run([&] {
        const quint64 turns = rig.scheduler->iterations();
        auto carol = TestControl::party(rig.core, "carol");
        if (event == u"message")
            carol->sendMessage("alice", "example.org", "hello");
        else if (event == u"call")
            carol->call("alice", "example.org");
        else
            TestControl::setNetworkReachable(rig.core, false);
        return turns;
    });
    const std::string what = heardAs.toStdString();
    QTRY_VERIFY(rig.run([&] { return rig.heard->firstTurn.count(what) == 1; }));
    QCOMPARE(rig.run([&] { return rig.heard->firstTurn.at(what); }), before + 1);
}

void TestCoreIterationScheduler::timerGetsItsTurnWhenDue_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("firstState");
    QTest::addColumn<int>("timerState");
    // Granted 1 s, the line is refreshed 1 s after the answer; a 503 with Retry-After 1 is tried
    // again 1 s after.
    QTest::newRow("registration refresh") << int(SimulatedNetwork::Answer::Accept) << int(RegistrationState::Ok)
                                          << int(RegistrationState::Refreshing);
    QTest::newRow("registration retry after 503") << int(SimulatedNetwork::Answer::Unavailable)
                                                  << int(RegistrationState::Failed) << int(RegistrationState::Progress);
}

// An idle core whose timer falls due in a second sleeps until then, and the timer's turn is the
// next one: no turn runs before it.
void TestCoreIterationScheduler::timerGetsItsTurnWhenDue() {
    QFETCH(int, answer);
    QFETCH(int, firstState);
    QFETCH(int, timerState);
    SimulatedNetwork::RegistrarScript script;
    script.answer = SimulatedNetwork::Answer(answer);
    script.grantedExpires = 1;
    script.retryAfter = 1;
    Rig rig(script);
    QTRY_VERIFY(rig.run([&] { return int(rig.account->getState()) == firstState; }));
    QCOMPARE(rig.registers(), 1);

    const auto before = rig.run([&] {
        return std::make_pair(rig.scheduler->plannedInMs(), rig.scheduler->iterations());
    });
    // Plain names, not a structured binding: the search below captures turns, which clang 14
    // cannot do with a binding.
    const auto planned = before.first;
    const auto turns = before.second;
    QVERIFY2(planned > 0 && planned <= 1000, qPrintable(QString::number(planned)));
    QTRY_VERIFY_WITH_TIMEOUT(rig.registers() >= 2, 10000);
    const auto registrations = rig.run([&] { return rig.heard->registrations; });
    const auto fired = std::find_if(registrations.begin(), registrations.end(), [&](const auto &change) {
        return change.second > turns && int(change.first) == timerState;
    });
    QVERIFY(fired != registrations.end());
    QCOMPARE(fired->second, turns + 1);
}

// While a call runs, a turn is never further away than the steady pace; once it is gone the
// core sleeps again.
void TestCoreIterationScheduler::callKeepsTheSteadyPace() {
    Rig rig({});
    QTRY_VERIFY(rig.run([&] { return rig.account->getState() == RegistrationState::Ok; }));
    QTRY_VERIFY(rig.asleep());
    const auto call = rig.run([&] {
        auto carol = TestControl::party(rig.core, "carol");
        return rig.core->inviteAddress(Address::parse(carol->uri()));
    });
    QVERIFY(call);
    QTRY_VERIFY(rig.run([&] { return rig.heard->firstTurn.count("ringing") == 1; }));
    for (int i = 0; i < 5; ++i) {
        const qint64 planned = rig.run([&] { return rig.scheduler->plannedInMs(); });
        QVERIFY2(planned >= 0 && planned <= Core::kBusyPaceMs, qPrintable(QString::number(planned)));
        QTest::qWait(7);
    }
    rig.run([&] { call->terminate(); });
    QTRY_VERIFY(rig.run([&] { return rig.heard->firstTurn.count("released") == 1 && rig.core->getCallsNb() == 0; }));
    QTRY_VERIFY2(rig.asleep(), qPrintable(QString::number(rig.run([&] { return rig.scheduler->plannedInMs(); }))));
}

// A turn asked for from a local event loop inside a callback does nothing (the nested iterate()
// returns at once); it comes at the steady pace, not over and over.
void TestCoreIterationScheduler::nestedLoopInCallbackDoesNotSpin() {
    Rig rig({});
    QTRY_VERIFY(rig.run([&] { return rig.account->getState() == RegistrationState::Ok; }));
    rig.run([&] {
        rig.heard->nestedLoopMs = 200;
        TestControl::party(rig.core, "carol")->sendMessage("alice", "example.org", "hello");
        // Queued work outside a turn while the callback waits, as the application's would be.
        QTimer::singleShot(50, rig.scheduler, [&rig] { rig.core->post([] {}); });
    });
    QTRY_VERIFY(rig.run([&] { return rig.heard->nestedLoopDone; }));
    // About ten at the pace over the 200 ms; thousands if each did nothing but ask again.
    QVERIFY2(rig.run([&] { return rig.heard->turnsInNestedLoop; }) < 100,
             qPrintable(QString::number(rig.run([&] { return rig.heard->turnsInNestedLoop; }))));
}

// What a turn changed is looked at after it instead of on a timer: the hook runs on the core's
// thread once for every turn, and sees what the turn's listeners heard in that same turn.
void TestCoreIterationScheduler::afterTurnSeesEachTurn() {
    Rig rig({});
    quint64 hooks = 0;
    quint64 messageSeenAfter = 0;
    bool onCoreThread = true;
    const quint64 from = rig.run([&] {
        rig.scheduler->setAfterTurn([&] {
            ++hooks;
            onCoreThread = onCoreThread && QThread::currentThread() == rig.scheduler->thread();
            if (messageSeenAfter == 0 && rig.heard->firstTurn.count("message") == 1)
                messageSeenAfter = rig.scheduler->iterations();
        });
        return rig.scheduler->iterations();
    });
    QTRY_VERIFY(rig.run([&] { return rig.account->getState() == RegistrationState::Ok; }));
    QTRY_VERIFY(rig.asleep());

    rig.run([&] { TestControl::party(rig.core, "carol")->sendMessage("alice", "example.org", "hello"); });
    QTRY_VERIFY(rig.run([&] { return messageSeenAfter != 0; }));
    QCOMPARE(messageSeenAfter, rig.run([&] { return rig.heard->firstTurn.at("message"); }));
    QCOMPARE(rig.run([&] { return hooks; }), rig.run([&] { return rig.scheduler->iterations(); }) - from);
    QVERIFY(rig.run([&] { return onCoreThread; }));
    rig.run([&] { rig.scheduler->setAfterTurn(nullptr); });
}

QTEST_GUILESS_MAIN(TestCoreIterationScheduler)
#include "tst_CoreIterationScheduler.moc"
