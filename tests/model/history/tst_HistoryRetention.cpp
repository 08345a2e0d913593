// The retention sweep: which entries expire for each setting, the one-second boundary, live
// calls, failing deletions, re-entry; and its driver over a real SDK core with simulated calls.
#include "model/history/HistoryRetention.h"

#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// Times are in whole seconds, and the sweep gets kNow as its clock, so no result depends on the
// day the test runs.
constexpr qint64 kDay = 86400;
constexpr qint64 kNow = 1'800'000'000;
} // namespace

class TestHistoryRetention : public QObject {
    Q_OBJECT

private:
    // Gives a started core or null. No thread drives it, so whoever uses it has to call iterate
    // for anything to happen.
    std::shared_ptr<tavrel::Core> startedCore() {
        auto core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        if (core->start() != 0)
            return nullptr;
        core->iterate();
        return core;
    }
    std::shared_ptr<tavrel::Call> answeredCall(const std::shared_ptr<tavrel::Core> &core, const std::string &user) {
        auto party = tavrel::TestControl::party(core, user, "example.com");
        tavrel::SimulatedCallParty::Script script;
        script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
        party->setScript(script);
        auto call = core->inviteAddress(core->interpretUrl("sip:" + user + "@example.com", false));
        // The wait itself drives the core by iterating in its condition. A null call skips the
        // wait and is returned as null; a call that is not up in time gives null as well.
        if (call && !QTest::qWaitFor([&] {
                core->iterate();
                return call->getState() == tavrel::Call::State::StreamsRunning;
            }))
            return nullptr;
        return call;
    }

private slots:
    // Entries at the boundary of each setting, judged against one fixed clock.
    void days_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QList<qint64>>("starts");
        QTest::addColumn<QList<bool>>("removed");
        QTest::addColumn<bool>("skipped");
        // Five starts: one second past a day, exactly a day, one second past 7 days, one second
        // past 30 days, and a negative one. An entry expires when it is older than the limit, so
        // the one aged exactly a day stays under the 1-day setting. The negative start is kept
        // under every setting, although it would be the oldest.
        const QList<qint64> around{kNow - kDay - 1, kNow - kDay, kNow - 7 * kDay - 1, kNow - 30 * kDay - 1, -5};
        QTest::newRow("0 keeps all") << 0 << kNow << around << QList<bool>(5, false) << true;
        // A number of days that is not offered is treated like 0, not rounded to a neighbour: 14
        // removes nothing, not even the entry older than 30 days.
        QTest::newRow("14 is no setting") << 14 << kNow << around << QList<bool>(5, false) << true;
        QTest::newRow("-1 is no setting") << -1 << kNow << around << QList<bool>(5, false) << true;
        QTest::newRow("1 day, one second past") << 1 << kNow << around << QList<bool>{true, false, true, true, false}
                                                << false;
        QTest::newRow("7 days") << 7 << kNow << around << QList<bool>{false, false, true, true, false} << false;
        QTest::newRow("30 days") << 30 << kNow << around << QList<bool>{false, false, false, true, false} << false;
        // The clock stands at 2591999, one second short of 30 days, so the limit would be -1 and
        // even a start of 0 is not past it. The sweep still counts as run, not as skipped.
        QTest::newRow("30 days, clock too early")
            << 30 << qint64(30 * kDay - 1) << QList<qint64>{0, 1} << QList<bool>{false, false} << false;
    }
    void days() {
        QFETCH(int, days);
        QFETCH(qint64, now);
        QFETCH(QList<qint64>, starts);
        QFETCH(QList<bool>, removed);
        QFETCH(bool, skipped);
        QList<bool> calls(starts.size(), false);
        int listed = 0;
        HistoryRetention retention;
        const auto result = retention.sweep(
            days,
            [&] {
                ++listed;
                std::vector<HistoryRetention::Entry> entries;
                // Each entry holds its start, whether it is live, and its removal. The removal
                // records the position and returns true for success; i is captured by value
                // because the loop is over by the time it is called.
                for (qsizetype i = 0; i < starts.size(); ++i)
                    entries.push_back({starts.at(i), false, [&calls, i] { return calls[i] = true; }});
                return entries;
            },
            [now] { return now; });
        QCOMPARE(calls, removed);
        QCOMPARE(result.removed, int(removed.count(true)));
        QCOMPARE(result.failed, 0);
        QCOMPARE(result.skipped, skipped);
        // A skipped sweep must not even list the history; one that runs lists it once.
        QCOMPARE(listed, skipped ? 0 : 1);
        QVERIFY(!retention.running());
    }

    // A live entry stays; a refused, throwing or missing removal fails that entry only.
    void failuresAndLiveEntries() {
        const qint64 old = kNow - 40 * kDay;
        QStringList asked;
        HistoryRetention retention;
        const auto result = retention.sweep(
            1,
            [&] {
                // Every entry is 40 days old under a 1-day setting, so age spares none of them.
                // The fourth has an empty removal. The throwing lambda states its bool result
                // because it has no return to deduce it from.
                return std::vector<HistoryRetention::Entry>{
                    {old, true, [&] { asked << u"live"_s; return true; }},
                    {old, false, [&] { asked << u"refused"_s; return false; }},
                    {old, false, [&]() -> bool { asked << u"throws"_s; throw std::runtime_error("x"); }},
                    {old, false, {}},
                    {old, false, [&] { asked << u"last"_s; return true; }},
                };
            },
            [] { return kNow; });
        // The live entry is never asked, and "last" shows that the sweep goes on after each
        // failure. The three failures are the refusal, the exception and the empty removal.
        QCOMPARE(asked, (QStringList{u"refused"_s, u"throws"_s, u"last"_s}));
        QCOMPARE(result.removed, 1);
        QCOMPARE(result.failed, 3);
        QVERIFY(!result.skipped);
    }

    void throwingSourceOrClock() {
        HistoryRetention retention;
        auto result = retention.sweep(
            1, []() -> std::vector<HistoryRetention::Entry> { throw std::runtime_error("x"); }, [] { return kNow; });
        // A source that throws is one failure of the whole sweep; the exception does not reach the
        // caller.
        QCOMPARE(result.failed, 1);
        QVERIFY(!result.skipped);
        bool listed = false;
        // The same object sweeps again, so the first failure must not have left it marked as
        // running. Here the clock throws and the source is never called: the time is read before
        // the history is listed.
        result = retention.sweep(
            1, [&] { listed = true; return std::vector<HistoryRetention::Entry>{}; },
            []() -> qint64 { throw std::runtime_error("x"); });
        QCOMPARE(result.failed, 1);
        QVERIFY(!listed);
        QVERIFY(!retention.running());
    }

    // A removal that starts another sweep gets a skipped one, and the outer sweep goes on.
    void reentryIsSkipped() {
        HistoryRetention retention;
        HistoryRetention::Result inner;
        bool innerListed = false;
        const auto innerSource = [&] {
            innerListed = true;
            return std::vector<HistoryRetention::Entry>{};
        };
        const auto result = retention.sweep(
            1,
            [&] {
                // The entry's removal calls sweep on the very object that is sweeping. Its start
                // of 0 is removed as an old entry, so zero is a valid time where a negative one is
                // not.
                return std::vector<HistoryRetention::Entry>{{0, false, [&] {
                                                                 inner = retention.sweep(1, innerSource,
                                                                                         [] { return kNow; });
                                                                 return true;
                                                             }}};
            },
            [] { return kNow; });
        // The inner sweep ends without listing anything, and the outer one still counts its
        // removal. After it the object is free again.
        QVERIFY(inner.skipped);
        QVERIFY(!innerListed);
        QCOMPARE(result.removed, 1);
        QVERIFY(!retention.running());
    }

    // Over a real core: an old ended call goes, an old call still up stays, and the core's
    // call-log limit is restored.
    void driverOverTheCore() {
        auto core = startedCore();
        QVERIFY(core);
        core->setMaxCallLogs(1);
        auto ended = answeredCall(core, "ended");
        QVERIFY(ended);
        const std::string endedId = ended->getCallLog()->getCallId();
        ended->terminate();
        // The log has to be listed and the call gone before the second call starts; otherwise the
        // entry could still count as live.
        QVERIFY(QTest::qWaitFor([&] {
            core->iterate();
            return core->getCalls().empty() && core->findCallLogFromCallId(endedId);
        }));
        auto up = answeredCall(core, "up");
        QVERIFY(up);
        const std::string upId = up->getCallLog()->getCallId();
        // Both logs are moved to 40 days ago, past the 30-day setting, so the call being up is the
        // one thing that can spare the second.
        QVERIFY(tavrel::TestControl::setCallLogStartDate(core, endedId, time_t(kNow - 40 * kDay)));
        QVERIFY(tavrel::TestControl::setCallLogStartDate(core, upId, time_t(kNow - 40 * kDay)));

        HistoryRetention retention;
        const auto result = sweepCallHistory(retention, core, 30, kNow);
        // The call still up is neither removed nor failed; it is passed over, and it keeps
        // running.
        QCOMPARE(result.removed, 1);
        QCOMPARE(result.failed, 0);
        QVERIFY(!core->findCallLogFromCallId(endedId));
        QVERIFY(core->findCallLogFromCallId(upId) || up->getCallLog());
        QCOMPARE(up->getState(), tavrel::Call::State::StreamsRunning);
        QCOMPARE(core->getMaxCallLogs(), 1);
        core->terminateAllCalls();
        QVERIFY(QTest::qWaitFor([&] {
            core->iterate();
            return core->getCalls().empty();
        }));
        core->stop();
        core->iterate();
    }

    // A core that was created but never started gives one failure, no removal and no skip, and its
    // limit of 5 logs is untouched. A null core is reported the same way instead of being
    // dereferenced.
    void coreNotOn() {
        HistoryRetention retention;
        auto core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        core->setMaxCallLogs(5);
        auto result = sweepCallHistory(retention, core, 1, kNow);
        QCOMPARE(result.failed, 1);
        QCOMPARE(result.removed, 0);
        QVERIFY(!result.skipped);
        QCOMPARE(core->getMaxCallLogs(), 5);
        result = sweepCallHistory(retention, nullptr, 1, kNow);
        QCOMPARE(result.failed, 1);
    }
};

QTEST_GUILESS_MAIN(TestHistoryRetention)
#include "tst_HistoryRetention.moc"
