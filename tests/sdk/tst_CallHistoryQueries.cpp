// The history of one account and between two parties: which logs belong, the weak comparison
// of addresses, the whole history regardless of the listing limit, and an account's clearing
// leaving the other account's logs.
#include "sdk/Account.h"
#include "sdk/TestControl.h"

#include "tests/support/SimulatedCallBench.h"

#include <QTest>

using namespace tavrel;

namespace {
struct Bench : SimulatedCallBench {
    Bench() {
        auto params = core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:bob@example.org"));
        params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
        bob = core->createAccount(params);
        core->addAccount(bob);
        core->iterate();
        alice = core->getDefaultAccount();
        SimulatedCallParty::Script refuse;
        refuse.onInvite = SimulatedCallParty::OnInvite::Refuse;
        party("carol", refuse);
        party("dave", refuse);
    }
    // A refused call from the account, waited for until its log is in the history.
    std::string refusedCall(const std::shared_ptr<Account> &from, const std::string &to) {
        auto params = core->createCallParams(nullptr);
        params->setAccount(from);
        auto call = callTo(to, params);
        if (!call)
            return {};
        const std::string id = call->getCallLog()->getCallId();
        for (int turn = 0; turn < 200 && !core->findCallLogFromCallId(id); ++turn) {
            TestControl::advanceClock(core, 50);
            core->iterate();
        }
        return core->findCallLogFromCallId(id) ? id : std::string();
    }
    static QStringList ids(const std::list<std::shared_ptr<CallLog>> &logs) {
        QStringList out;
        for (const auto &log : logs)
            out << QString::fromStdString(log->getCallId());
        return out;
    }
    std::shared_ptr<Account> alice, bob;
};
} // namespace

class TestCallHistoryQueries : public QObject {
    Q_OBJECT

private slots:
    void perAccountAndBetweenParties() {
        Bench bench;
        QVERIFY(bench.alice && bench.alice != bench.bob);
        const auto a1 = QString::fromStdString(bench.refusedCall(bench.alice, "carol"));
        const auto b1 = QString::fromStdString(bench.refusedCall(bench.bob, "carol"));
        const auto a2 = QString::fromStdString(bench.refusedCall(bench.alice, "dave"));
        QVERIFY(!a1.isEmpty() && !b1.isEmpty() && !a2.isEmpty());
        // The listing limit does not cut an account's or a pair's history.
        bench.core->setMaxCallLogs(1);

        QCOMPARE(Bench::ids(bench.alice->getCallLogs()), (QStringList{a2, a1}));
        QCOMPARE(Bench::ids(bench.bob->getCallLogs()), QStringList{b1});

        // Weakly equal: a display name and a parameter do not make another party.
        const auto carol = Address::parse("\"Carol\" <sip:carol@sip.example.org;transport=tls>");
        QCOMPARE(Bench::ids(bench.core->getCallHistory(carol, Address::parse("sip:alice@example.org"))),
                 QStringList{a1});
        QCOMPARE(Bench::ids(bench.core->getCallHistory(carol, Address::parse("sip:bob@example.org"))),
                 QStringList{b1});
        QVERIFY(bench.core->getCallHistory(Address::parse("sip:carol@sip.example.org.au"),
                                           Address::parse("sip:alice@example.org"))
                    .empty());
        QVERIFY(bench.core->getCallHistory(nullptr, Address::parse("sip:alice@example.org")).empty());
        QVERIFY(bench.core->getCallHistory(carol, nullptr).empty());

        bench.alice->clearCallLogs();
        QVERIFY(bench.alice->getCallLogs().empty());
        bench.core->setMaxCallLogs(-1);
        QCOMPARE(Bench::ids(bench.core->getCallLogs()), QStringList{b1});
    }
};

QTEST_GUILESS_MAIN(TestCallHistoryQueries)
#include "tst_CallHistoryQueries.moc"
