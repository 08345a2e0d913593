/*
 * Drives EdgeProbeRunner and EdgeInitialSelection through a ScriptedProber, whose probes stay in
 * flight until the test answers them, so the test chooses latencies and their order. The usual
 * pattern is to attach the QSignalSpy objects, start a run, feed three samples per edge and
 * compare the recorded signals with results(). Answers take effect synchronously, and most checks
 * therefore need no event loop. The deadline test and the "timer first" row are the two that wait
 * for a real timer; the others pass limits far longer than they take.
 */
#include "model/edge/EdgeInitialSelection.h"
#include "model/edge/EdgeProbeRunner.h"
#include "model/edge/IEdgeProber.h"
#include "tests/model/edge/ScriptedProber.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Latencies = QHash<QString, int>;

namespace {
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

// The host is lower-cased while the code keeps its case, so code "A" gives host "a.example.com";
// results are looked up by the code. A fallback of 0 means the edge has no second port.
Edge edge(const QString &code, quint16 port = 5061, quint16 fallback = 0) {
    Edge e;
    e.code = code;
    e.name = u"Name "_s + code;
    e.host = code.toLower() + u".example.com"_s;
    e.port = port;
    e.fallbackPort = fallback;
    e.pins = {kPin};
    return e;
}
} // namespace

// The probe runner's samples, medians, fallback port, deadline and re-entrant handlers, and
// the one-shot initial selection on top of it.
class TestEdgeProbeRunner : public QObject {
    Q_OBJECT

private slots:
    // With nothing to probe, start() itself emits started and then completed with an empty hash,
    // so everything can be checked right after the call and no edge is reported.
    void emptyList() {
        ScriptedProber prober;
        EdgeProbeRunner runner(&prober, 0, 3000);
        QSignalSpy started(&runner, &EdgeProbeRunner::started);
        QSignalSpy completed(&runner, &EdgeProbeRunner::completed);
        QSignalSpy edgeCompleted(&runner, &EdgeProbeRunner::edgeCompleted);
        runner.start({});
        QCOMPARE(started.count(), 1);
        QCOMPARE(completed.count(), 1);
        QVERIFY(completed.first().first().value<Latencies>().isEmpty());
        QCOMPARE(edgeCompleted.count(), 0);
        QVERIFY(!runner.running());
    }

    // Three good samples give the middle one: 20, 30, 40 yields 30. One failed sample fails the
    // whole edge instead of being sorted in or dropped: -1, 20, 25 has 20 in the middle, yet -1 is
    // expected. Any negative sample is reported as -1, so -5 never reaches a receiver.
    void median_data() {
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<int>("result");
        QTest::newRow("40 20 30") << QList<int>{40, 20, 30} << 30;
        QTest::newRow("20 -1 25") << QList<int>{20, -1, 25} << -1;
        QTest::newRow("-5 counts as failed") << QList<int>{10, 10, -5} << -1;
    }
    void median() {
        QFETCH(QList<int>, samples);
        QFETCH(int, result);
        ScriptedProber prober;
        EdgeProbeRunner runner(&prober, 0, 100000);
        QSignalSpy completed(&runner, &EdgeProbeRunner::completed);
        QSignalSpy edgeCompleted(&runner, &EdgeProbeRunner::edgeCompleted);
        runner.start({edge(u"A"_s)});
        // Each answer must bring up the next probe before answer() returns, and the size check
        // shows that attempts on one edge do not overlap.
        for (int sample : samples) {
            QCOMPARE(prober.inflight.size(), 1);
            QVERIFY(prober.answer(u"A"_s, sample));
        }
        QCOMPARE(edgeCompleted.count(), 1);
        QCOMPARE(edgeCompleted.first().at(1).toInt(), result);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.first().first().value<Latencies>().value(u"A"_s), result);
        QCOMPARE(runner.results().value(u"A"_s), result);
        // Request ids run 1, 2, 3 and the attempts follow each other.
        QCOMPARE(prober.all.size(), 3);
        QCOMPARE(prober.all[2].id, 3ull);
    }

    // A failed port is retried on the fallback port within the attempt; the fallback's answer
    // is the sample and the answered port is remembered.
    void fallbackPort() {
        ScriptedProber prober;
        EdgeProbeRunner runner(&prober, 0, 100000);
        QSignalSpy completed(&runner, &EdgeProbeRunner::completed);
        runner.start({edge(u"A"_s, 5061, 5071)});
        QCOMPARE(prober.inflight.first().edge.port, quint16(5061));
        QCOMPARE(prober.inflight.first().timeoutMs, 500);
        // Each attempt begins on the main port again, even after the fallback has answered, so
        // every round needs a failure first. The samples are 12, 13 and 14, hence the median of 13
        // below.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(prober.answer(u"A"_s, -1));
            QCOMPARE(prober.inflight.size(), 1);
            QCOMPARE(prober.inflight.first().edge.port, quint16(5071));
            // The retried edge carries no fallback of its own, so a failure there ends the
            // attempt.
            QCOMPARE(prober.inflight.first().edge.fallbackPort, quint16(0));
            QVERIFY(prober.inflight.first().timeoutMs > 0 && prober.inflight.first().timeoutMs <= 1000);
            QVERIFY(prober.answer(u"A"_s, 12 + i));
        }
        QCOMPARE(completed.count(), 1);
        QCOMPARE(runner.results().value(u"A"_s), 13);
        QCOMPARE(runner.answeredPorts().value(u"A"_s), quint16(5071));
    }

    // A fallback port equal to the port is never tried.
    void fallbackEqualsPort() {
        ScriptedProber prober;
        EdgeProbeRunner runner(&prober, 0, 100000);
        runner.start({edge(u"A"_s, 5061, 5061)});
        QVERIFY(prober.answer(u"A"_s, -1));
        QCOMPARE(prober.all.size(), 2);
        QCOMPARE(prober.all[1].edge.port, quint16(5061));
        // A port is remembered only when it answers; a failed probe leaves no entry.
        QVERIFY(runner.answeredPorts().isEmpty());
    }

    // The deadline reports every unfinished edge with -1 in list order and cancels the probes.
    void deadline() {
        ScriptedProber prober;
        EdgeProbeRunner runner(&prober, 0, 50);
        QSignalSpy completed(&runner, &EdgeProbeRunner::completed);
        QSignalSpy edgeCompleted(&runner, &EdgeProbeRunner::edgeCompleted);
        runner.start({edge(u"A"_s), edge(u"B"_s), edge(u"C"_s)});
        // B gets all three samples before the test first enters the event loop, while A and C stay
        // unanswered.
        for (int i = 0; i < 3; ++i)
            QVERIFY(prober.answer(u"B"_s, 5));
        QCOMPARE(edgeCompleted.count(), 1);
        QVERIFY(completed.wait(30000));
        // B was already reported, so the deadline adds two reports, A at index 1 and C at index 2,
        // and does not repeat B.
        QCOMPARE(edgeCompleted.count(), 3);
        QCOMPARE(edgeCompleted[1].at(0).toString(), u"A"_s);
        QCOMPARE(edgeCompleted[1].at(1).toInt(), -1);
        QCOMPARE(edgeCompleted[2].at(0).toString(), u"C"_s);
        const auto out = completed.first().first().value<Latencies>();
        QCOMPARE(out, (Latencies{{u"A"_s, -1}, {u"B"_s, 5}, {u"C"_s, -1}}));
        QVERIFY(prober.cancels > 0);
        QVERIFY(prober.inflight.isEmpty());
        // Results stay readable after the run.
        QCOMPARE(runner.results().value(u"B"_s), 5);
    }

    // A result of an earlier run is ignored even when its code is in the current run.
    void staleResult() {
        ScriptedProber prober;
        EdgeProbeRunner runner(&prober, 0, 100000);
        runner.start({edge(u"A"_s)});
        const quint64 oldId = prober.inflight.first().id;
        // The second start replaces the unfinished run. Request ids must go on counting across
        // runs, because the id is all that tells the old result for A from a current one.
        runner.start({edge(u"A"_s)});
        QSignalSpy edgeCompleted(&runner, &EdgeProbeRunner::edgeCompleted);
        // The signal is emitted directly, past answer(), so the live probe stays in flight. Three
        // results would be enough to complete the edge if they were accepted, and one accepted
        // result would already start another probe and raise inflight to 2.
        for (int i = 0; i < 3; ++i)
            emit prober.finished(u"A"_s, 1, oldId);
        QCOMPARE(edgeCompleted.count(), 0);
        QCOMPARE(prober.inflight.size(), 1);
        // A mismatching code under a live id is ignored too.
        emit prober.finished(u"B"_s, 1, prober.inflight.first().id);
        QCOMPARE(prober.inflight.size(), 1);
        QVERIFY(runner.running());
    }

    void cancelFromStarted() {
        ScriptedProber prober;
        EdgeProbeRunner runner(&prober, 0, 100000);
        QSignalSpy completed(&runner, &EdgeProbeRunner::completed);
        // The handler runs inside start(), so start() has to notice after emitting started that
        // the run is gone; otherwise it would launch probes for a cancelled run. A cancelled run
        // does not emit completed.
        connect(&runner, &EdgeProbeRunner::started, &runner, [&runner] { runner.cancel(); });
        runner.start({edge(u"A"_s)});
        QVERIFY(prober.all.isEmpty());
        QVERIFY(!runner.running());
        QCOMPARE(completed.count(), 0);
    }

    // One probe at a time, attempts interleaved in queue order.
    void maxParallelOne() {
        ScriptedProber prober;
        // The second argument limits how many probes are in flight. The other tests pass 0, under
        // which several edges are probed side by side.
        EdgeProbeRunner runner(&prober, 1, 100000);
        QSignalSpy completed(&runner, &EdgeProbeRunner::completed);
        runner.start({edge(u"A"_s), edge(u"B"_s), edge(u"C"_s)});
        QStringList order;
        while (!prober.inflight.isEmpty()) {
            QCOMPARE(prober.inflight.size(), 1);
            const QString code = prober.inflight.first().edge.code;
            order << code;
            prober.answer(code, 10);
        }
        // An edge's next attempt joins the back of the queue, so every edge has its first sample
        // before any edge gets its second.
        QCOMPARE(order, (QStringList{u"A"_s, u"B"_s, u"C"_s, u"A"_s, u"B"_s, u"C"_s, u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(completed.count(), 1);
    }

    void initialSelection_data() {
        QTest::addColumn<QList<int>>("latencies"); // for A, B; -2: never answers
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("selected");
        QTest::newRow("fastest") << QList<int>{30, 10} << 100000 << u"Name B"_s;
        QTest::newRow("none reachable") << QList<int>{-1, -1} << 100000 << u"Name A"_s;
        QTest::newRow("timer first") << QList<int>{-2, -2} << 20 << u"Name A"_s;
    }
    void initialSelection() {
        QFETCH(QList<int>, latencies);
        QFETCH(int, timeoutMs);
        QFETCH(QString, selected);
        ScriptedProber prober;
        EdgeInitialSelection selection(&prober, timeoutMs);
        QSignalSpy spy(&selection, &EdgeInitialSelection::selected);
        // The fallback name is the first edge's; with no answer it is chosen.
        selection.start({edge(u"A"_s), edge(u"B"_s)}, u"Name A"_s);
        // Each round gives one sample to A and then one to B, so three rounds complete both edges.
        // A latency of -2 is never passed on; the loop just leaves that probe open.
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 2; ++i)
                if (latencies[i] != -2)
                    prober.answer(i == 0 ? u"A"_s : u"B"_s, latencies[i]);
        // When the answers completed the run, the name has already been reported and wait() would
        // look for a second signal in vain. Only the timer row has to wait.
        if (spy.isEmpty())
            QVERIFY(spy.wait(30000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), selected);
        QVERIFY(!selection.active());
        // Cancelling a finished selection must not report again.
        selection.cancel();
        QCOMPARE(spy.count(), 1);
    }

    // A new start replaces the selection under way, which reports an empty name.
    void initialSelectionRestart() {
        ScriptedProber prober;
        EdgeInitialSelection selection(&prober, 100000);
        QSignalSpy spy(&selection, &EdgeInitialSelection::selected);
        selection.start({edge(u"A"_s)}, QString());
        selection.start({edge(u"B"_s)}, QString());
        // This single report belongs to the replaced selection and is emitted during the second
        // start(); the new one is still active and has reported nothing.
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.first().first().toString().isEmpty());
        QVERIFY(selection.active());
    }
};

QTEST_GUILESS_MAIN(TestEdgeProbeRunner)
#include "tst_EdgeProbeRunner.moc"
