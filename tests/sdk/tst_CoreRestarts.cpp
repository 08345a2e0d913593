// A core started and stopped shift after shift over the same profile, as an agent signs in and
// out all day: every shift's core, accounts and calls must be gone once the shift lets go of
// them. The leak checker at exit sees anything the weak references below would miss.
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "sdk/engine/SimulatedNetwork.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;

namespace {

// Counts what the shift's core reported.
class Events : public CoreListener {
public:
    void onGlobalStateChanged(const std::shared_ptr<Core> &, GlobalState state, const std::string &) override {
        lastState = state;
    }
    void onAuthenticationRequested(const std::shared_ptr<Core> &, const std::shared_ptr<AuthInfo> &,
                                   AuthMethod) override {
        ++challenges;
    }
    void onLastCallEnded(const std::shared_ptr<Core> &) override { ++callsEnded; }
    GlobalState lastState = GlobalState::Off;
    int challenges = 0;
    int callsEnded = 0;
};

enum class Ending {
    StoppedAndServed,    // stop(), then one more turn delivers its reports
    StoppedReportsQueued, // stop(), dropped with its reports still queued
    DroppedWhileOn,      // no stop at all
};

// The shift's objects, held weakly once the shift is over.
struct Traces {
    std::weak_ptr<Core> core;
    std::weak_ptr<Account> account;
    std::weak_ptr<Call> call;
    std::weak_ptr<Events> events;
};

constexpr int Shifts = 100;

} // namespace

class TestCoreRestarts : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // One shift: sign in against a registrar that challenges, one answered call, sign out.
    // Returns what is left of it; fails the test (and returns early) when a step goes wrong.
    void shift(const QString &profile, bool firstShift, Ending ending, Traces &traces) {
        auto config = Factory::get()->createConfig(profile.toStdString());
        auto core = Factory::get()->createCoreWithConfig(config, nullptr);
        QVERIFY(core);
        TestControl::useManualClock(core);
        SimulatedNetwork::RegistrarScript registrar;
        registrar.answer = SimulatedNetwork::Answer::Challenge;
        registrar.realm = "example.org";
        registrar.password = "s3cret";
        TestControl::network(core)->setScript("alice", registrar);
        auto events = std::make_shared<Events>();
        core->addListener(events);
        QCOMPARE(core->start(), 0);
        // The secret is never written to the profile: it is given again at every sign-in, before
        // the registrar's challenge is served.
        core->addAuthInfo(AuthInfo::create("alice", "", "s3cret", "", "example.org", "example.org"));
        // A stopped shift saved the account in the profile; a shift never stopped may not have.
        if (!firstShift && ending != Ending::DroppedWhileOn)
            QVERIFY(core->getDefaultAccount());
        if (!core->getDefaultAccount()) {
            auto params = core->createAccountParams();
            params->setIdentityAddress(Address::parse("sip:alice@example.org"));
            params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
            QCOMPARE(core->addAccount(core->createAccount(params)), 0);
        }
        const auto account = core->getDefaultAccount();
        QVERIFY(account);
        for (int turn = 0; turn < 10 && account->getState() != RegistrationState::Ok; ++turn)
            core->iterate();
        QCOMPARE(account->getState(), RegistrationState::Ok);

        auto party = TestControl::party(core, "bob", "example.org");
        SimulatedCallParty::Script answer;
        answer.onInvite = SimulatedCallParty::OnInvite::Answer;
        party->setScript(answer);
        auto call = core->inviteAddress(Address::parse("sip:bob@example.org"));
        QVERIFY(call);
        for (int turn = 0; turn < 10 && call->getState() != Call::State::StreamsRunning; ++turn)
            core->iterate();
        QCOMPARE(call->getState(), Call::State::StreamsRunning);
        QCOMPARE(call->terminate(), 0);
        for (int turn = 0; turn < 10 && core->getCallsNb() > 0; ++turn) {
            TestControl::advanceClock(core, 1000);
            core->iterate();
        }
        QCOMPARE(core->getCallsNb(), 0);

        switch (ending) {
        case Ending::StoppedAndServed:
            core->stop();
            core->iterate();
            QCOMPARE(events->lastState, GlobalState::Off);
            break;
        case Ending::StoppedReportsQueued:
            core->stop();
            break;
        case Ending::DroppedWhileOn:
            break;
        }
        QCOMPARE(events->callsEnded, 1);
        traces = {core, account, call, events};
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void shiftsLeaveNothingBehind_data() {
        QTest::addColumn<int>("ending");
        QTest::newRow("stopped and served") << int(Ending::StoppedAndServed);
        QTest::newRow("stopped, reports still queued") << int(Ending::StoppedReportsQueued);
        QTest::newRow("dropped while on") << int(Ending::DroppedWhileOn);
    }
    void shiftsLeaveNothingBehind() {
        QFETCH(int, ending);
        const QString profile = m_dir.filePath(QStringLiteral("tavrelrc-%1").arg(ending));
        for (int i = 0; i < Shifts; ++i) {
            Traces traces;
            shift(profile, i == 0, Ending(ending), traces);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("shift %1 failed").arg(i + 1)));
            QVERIFY2(traces.core.expired(), qPrintable(QStringLiteral("core of shift %1 kept alive").arg(i + 1)));
            QVERIFY2(traces.account.expired(), qPrintable(QStringLiteral("account of shift %1 kept alive").arg(i + 1)));
            QVERIFY2(traces.call.expired(), qPrintable(QStringLiteral("call of shift %1 kept alive").arg(i + 1)));
            QVERIFY2(traces.events.expired(), qPrintable(QStringLiteral("listener of shift %1 kept alive").arg(i + 1)));
        }
    }
};

QTEST_GUILESS_MAIN(TestCoreRestarts)
#include "tst_CoreRestarts.moc"
