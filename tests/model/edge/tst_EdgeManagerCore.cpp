#include "model/edge/EdgeManagerCore.h"
#include "model/edge/IEdgeApplier.h"
#include "model/edge/IEdgeProber.h"
#include "tests/model/edge/ScriptedProber.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

Edge edge(const QString &code, quint16 fallback = 0) {
    Edge e;
    e.code = code;
    e.name = u"Name "_s + code;
    e.host = code + u".example.com"_s;
    e.port = 5061;
    e.fallbackPort = fallback;
    e.pins = {kPin};
    return e;
}

// Where the default account is, and the moves made to it.
class FakeApplier : public IEdgeApplier {
public:
    std::optional<EdgeEndpoint> endpoint;
    QList<Edge> applies;
    bool refuse = false;
    bool apply(const Edge &e) override {
        if (refuse)
            return false;
        applies << e;
        endpoint = EdgeEndpoint{e.host, e.port, true};
        return true;
    }
    std::optional<EdgeEndpoint> applied() const override { return endpoint; }
    void placeOn(const QString &host, quint16 port) { endpoint = EdgeEndpoint{host, port, true}; }
};

struct Fixture {
    EdgeClock clock{EdgeClock::Mode::Manual};
    ScriptedProber scan;
    ScriptedProber adoption;
    FakeApplier applier;
    EdgeManagerCore manager;

    explicit Fixture(int retryMs = 10000)
        : manager(&scan, &applier, &adoption, 1800000, 30000, 30000, retryMs, nullptr, &clock) {}

    // Answers every scan probe with the edge's latency (missing: -1) until the scan ends.
    void completeScan(const QHash<QString, int> &latencies) {
        while (!scan.inflight.isEmpty()) {
            const QString code = scan.inflight.first().edge.code;
            scan.answer(code, latencies.value(code, -1));
        }
    }
    void failTransport() { manager.onRegistrationFailed(EdgeManagerCore::Transport, false, false); }
};
} // namespace

// The edge manager's timelines on a manual clock: failover, watchdog and retries, move
// budget, optimisation, the manual switch, and nothing moving while a call is up.
class TestEdgeManagerCore : public QObject {
    Q_OBJECT

private slots:
    // An account on no listed edge is moved at start: the first candidate is probed, then applied.
    void adoptsAtStartWhenOffList() {
        Fixture f;
        f.applier.placeOn(u"unknown.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s)});
        QSignalSpy adopting(&f.manager, &EdgeManagerCore::edgeAdopting);
        QSignalSpy adopted(&f.manager, &EdgeManagerCore::edgeAdopted);
        f.manager.start();
        QCOMPARE(f.adoption.inflight.size(), 1);
        QCOMPARE(f.adoption.inflight.first().edge.code, u"a"_s);
        QCOMPARE(f.adoption.inflight.first().timeoutMs, 3000);
        // The scan waits for the candidate.
        QVERIFY(f.scan.inflight.isEmpty());
        QVERIFY(f.adoption.answer(u"a"_s, 15));
        QCOMPARE(adopting.count(), 1);
        QCOMPARE(adopted.count(), 1);
        QCOMPARE(f.applier.applies.size(), 1);
        QCOMPARE(f.manager.currentEdgeName(), u"Name a"_s);
        QVERIFY(f.manager.encrypted());
    }

    void staysOnListedEdge() {
        Fixture f;
        f.applier.placeOn(u"b.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s)});
        f.manager.start();
        QVERIFY(f.adoption.all.isEmpty());
        QCOMPARE(f.scan.inflight.size(), 2);
        QCOMPARE(f.manager.currentEdgeName(), u"Name b"_s);
    }

    // Failures within the window: two do not move, a third within 30 s of the first does;
    // three spread over more than 30 s do not.
    void failureThreshold_data() {
        QTest::addColumn<QList<int>>("gapsMs"); // before each failure
        QTest::addColumn<bool>("moves");
        QTest::newRow("two") << QList<int>{0, 5000} << false;
        QTest::newRow("three within 30 s") << QList<int>{0, 5000, 25000} << true;
        QTest::newRow("three over 30 s") << QList<int>{0, 15000, 15001} << false;
    }
    void failureThreshold() {
        QFETCH(QList<int>, gapsMs);
        QFETCH(bool, moves);
        // No retry falls into the window: only the test's own failures count.
        Fixture f(1000000);
        f.applier.placeOn(u"a.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s)});
        f.manager.start();
        f.completeScan({{u"a"_s, 50}, {u"b"_s, 45}});
        for (int gap : gapsMs) {
            f.clock.advance(gap);
            f.failTransport();
        }
        QCOMPARE(!f.adoption.inflight.isEmpty(), moves);
        if (moves)
            QCOMPARE(f.adoption.inflight.first().edge.code, u"b"_s);
    }

    // With no registration event after a move: the watchdog counts at 30 s, the retry timer
    // at 40 s and 50 s (each followed by a re-registration request); the third failure marks
    // the endpoint tried and probes the next candidate.
    void watchdogTimeline() {
        Fixture f;
        f.applier.placeOn(u"unknown.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s)});
        f.manager.start();
        QVERIFY(f.adoption.answer(u"a"_s, 10));
        QCOMPARE(f.applier.applies.size(), 1);
        QSignalSpy refresh(&f.manager, &EdgeManagerCore::registerRefreshRequested);
        f.clock.advance(29999);
        QCOMPARE(refresh.count(), 0);
        f.clock.advance(1); // 30 s: watchdog, first failure, retry armed
        QCOMPARE(refresh.count(), 0);
        QVERIFY(f.adoption.inflight.isEmpty());
        f.clock.advance(10000); // 40 s
        QCOMPARE(refresh.count(), 1);
        QVERIFY(f.adoption.inflight.isEmpty());
        f.clock.advance(10000); // 50 s: third failure
        QCOMPARE(refresh.count(), 2);
        QCOMPARE(f.adoption.inflight.size(), 1);
        QCOMPARE(f.adoption.inflight.first().edge.code, u"b"_s);
    }

    // On an edge's main port with a fallback port listed, the first candidate is the same edge
    // on its fallback port, keyed by code, "#" and port.
    void fallbackPortFirst() {
        Fixture f;
        f.applier.placeOn(u"a.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s, 5071), edge(u"b"_s)});
        f.manager.start();
        f.completeScan({{u"a"_s, 50}, {u"b"_s, 10}});
        for (int i = 0; i < 3; ++i)
            f.failTransport();
        QCOMPARE(f.adoption.inflight.size(), 1);
        const Edge candidate = f.adoption.inflight.first().edge;
        QCOMPARE(candidate.code, u"a"_s);
        QCOMPARE(candidate.port, quint16(5071));
        QCOMPARE(f.manager.candidateKey(candidate), u"a#5071"_s);
        // It fails; the ranked edges come next.
        QVERIFY(f.adoption.answer(u"a"_s, -1));
        QCOMPARE(f.adoption.inflight.first().edge.code, u"b"_s);
    }

    // A ranked candidate on the applied host (any case) and port is skipped; when nothing is
    // left the round is exhausted and restarts 30 s later.
    void exhaustionAndRoundRestart() {
        Fixture f;
        Edge sameHost = edge(u"x"_s);
        sameHost.host = u"A.EXAMPLE.COM"_s;
        f.applier.placeOn(u"a.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), sameHost});
        f.manager.start();
        f.completeScan({{u"a"_s, 20}, {u"x"_s, 20}});
        QSignalSpy exhausted(&f.manager, &EdgeManagerCore::failoverExhausted);
        for (int i = 0; i < 3; ++i)
            f.failTransport();
        QCOMPARE(exhausted.count(), 1);
        QVERIFY(f.adoption.all.isEmpty());
        f.clock.advance(30000);
        // The account is on a listed edge again untried: the next threshold starts a round.
        QCOMPARE(exhausted.count(), 1);
    }

    // A fourth automatic move within 30 s of the first is refused; a successful registration
    // in between resets the budget.
    void moveBudget_data() {
        QTest::addColumn<bool>("registeredBetween");
        QTest::newRow("no registration") << false;
        QTest::newRow("registered in between") << true;
    }
    void moveBudget() {
        QFETCH(bool, registeredBetween);
        Fixture f;
        f.applier.placeOn(u"a.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s), edge(u"c"_s), edge(u"d"_s), edge(u"e"_s)});
        f.manager.setAutomaticSelection(false);
        f.manager.start();
        f.completeScan({});
        for (int move = 0; move < 4; ++move) {
            for (int i = 0; i < 3; ++i)
                f.failTransport();
            if (move < 3 || registeredBetween) {
                QCOMPARE(f.adoption.inflight.size(), 1);
                f.adoption.answer(f.adoption.inflight.first().edge.code, 10);
                if (registeredBetween && move == 2)
                    f.manager.onRegistrationOk();
            } else {
                QVERIFY(f.adoption.inflight.isEmpty());
            }
            f.clock.advance(100);
        }
        QCOMPARE(f.applier.applies.size(), registeredBetween ? 4 : 3);
    }

    // A failure during a call is counted but moves nothing; when the call ends the threshold
    // is evaluated again without a new failure.
    void failureDuringCall() {
        Fixture f;
        f.applier.placeOn(u"a.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s)});
        f.manager.start();
        f.completeScan({{u"a"_s, 20}, {u"b"_s, 30}});
        f.failTransport();
        f.failTransport();
        f.manager.setCallActive(true);
        f.failTransport();
        f.clock.advance(60000);
        QVERIFY(f.adoption.all.isEmpty());
        QVERIFY(f.applier.applies.isEmpty());
        f.manager.setCallActive(false);
        // 60 s later the window holds nothing: no move.
        QVERIFY(f.adoption.all.isEmpty());

        f.failTransport();
        f.failTransport();
        f.manager.setCallActive(true);
        f.failTransport();
        f.manager.setCallActive(false);
        QCOMPARE(f.adoption.inflight.size(), 1);
    }

    // A call that starts during an optimisation probe cancels it; a failover probe that
    // answers during a call puts its candidate back, and adoption begins when the call ends.
    void callDuringProbes() {
        Fixture f;
        f.applier.placeOn(u"a.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s)});
        f.manager.start();
        f.completeScan({{u"a"_s, 100}, {u"b"_s, 50}});
        QCOMPARE(f.adoption.inflight.size(), 1); // optimisation candidate b
        f.manager.setCallActive(true);
        QVERIFY(f.adoption.inflight.isEmpty());
        f.manager.setCallActive(false);
        // The deferred scan runs when the call ends.
        QCOMPARE(f.scan.inflight.size(), 2);
        f.completeScan({{u"a"_s, 100}, {u"b"_s, 200}});

        for (int i = 0; i < 3; ++i)
            f.failTransport();
        QCOMPARE(f.adoption.inflight.size(), 1);
        f.manager.setCallActive(true);
        QSignalSpy adopting(&f.manager, &EdgeManagerCore::edgeAdopting);
        QVERIFY(f.adoption.answer(u"b"_s, 10));
        QCOMPARE(adopting.count(), 0);
        QVERIFY(f.applier.applies.isEmpty());
        f.manager.setCallActive(false);
        QCOMPARE(f.adoption.inflight.size(), 1);
        QCOMPARE(f.adoption.inflight.first().edge.code, u"b"_s);
        QVERIFY(f.adoption.answer(u"b"_s, 10));
        QCOMPARE(f.applier.applies.size(), 1);
    }

    // Optimisation moves only to an edge more than 20 % faster.
    void optimisation_data() {
        QTest::addColumn<int>("otherMs");
        QTest::addColumn<bool>("moves");
        QTest::newRow("79 against 100") << 79 << true;
        QTest::newRow("80 against 100") << 80 << false;
    }
    void optimisation() {
        QFETCH(int, otherMs);
        QFETCH(bool, moves);
        Fixture f;
        f.applier.placeOn(u"a.example.com"_s, 5061);
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s)});
        f.manager.start();
        f.completeScan({{u"a"_s, 100}, {u"b"_s, otherMs}});
        QCOMPARE(f.adoption.inflight.size(), moves ? 1 : 0);
        if (moves) {
            QVERIFY(f.adoption.answer(u"b"_s, otherMs));
            QCOMPARE(f.applier.applies.size(), 1);
            QCOMPARE(f.applier.applies.first().code, u"b"_s);
        }
    }

    void switchTo() {
        Fixture f;
        f.applier.placeOn(u"a.example.com"_s, 5061);
        Edge unpinned = edge(u"c"_s);
        unpinned.pins = {u"-"_s};
        f.manager.setEdges({edge(u"a"_s), edge(u"b"_s), unpinned});
        f.manager.start();
        f.completeScan({{u"a"_s, 20}, {u"b"_s, 30}});
        QSignalSpy adopting(&f.manager, &EdgeManagerCore::edgeAdopting);
        QSignalSpy refresh(&f.manager, &EdgeManagerCore::registerRefreshRequested);
        // The current edge: only automatic selection goes off.
        QVERIFY(f.manager.switchTo(u"Name a"_s));
        QVERIFY(!f.manager.automaticSelection());
        QCOMPARE(adopting.count(), 0);
        QVERIFY(!f.manager.switchTo(u"Name c"_s));
        QVERIFY(!f.manager.switchTo(u"Nowhere"_s));
        f.manager.setCallActive(true);
        QVERIFY(!f.manager.switchTo(u"Name b"_s));
        QCOMPARE(adopting.count(), 0);
        f.manager.setCallActive(false);
        QVERIFY(f.manager.switchTo(u"Name b"_s));
        QCOMPARE(adopting.count(), 1);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(f.manager.currentEdgeName(), u"Name b"_s);
        // A receiver of edgeAdopting that starts a call abandons the switch.
        connect(&f.manager, &EdgeManagerCore::edgeAdopting, &f.manager, [&f] { f.manager.setCallActive(true); });
        QSignalSpy abandoned(&f.manager, &EdgeManagerCore::adoptionAbandoned);
        QVERIFY(!f.manager.switchTo(u"Name a"_s));
        QCOMPARE(abandoned.count(), 1);
        QCOMPARE(f.manager.currentEdgeName(), u"Name b"_s);
    }

    void valuesForTheUi() {
        Fixture f;
        f.applier.placeOn(u"a.example.com"_s, 5071);
        f.manager.setEdges({edge(u"a"_s, 5071), edge(u"b"_s)});
        QSignalSpy changed(&f.manager, &EdgeManagerCore::rankingChanged);
        f.manager.setEdges({edge(u"a"_s, 5071), edge(u"b"_s)});
        QCOMPARE(changed.count(), 0);
        const QVariantList before = f.manager.ranking();
        QCOMPARE(before.size(), 2);
        QCOMPARE(before[0].toMap().value(u"name"_s).toString(), u"Name a"_s);
        QCOMPARE(before[0].toMap().value(u"latencyMs"_s).toInt(), -1);
        QVERIFY(!before[0].toMap().value(u"reachable"_s).toBool());
        QCOMPARE(f.manager.currentLatencyMs(), -1);
        f.manager.setAutomaticSelection(false);
        f.manager.start();
        // Edge a answers on its main port only: the account, on its fallback port, has no figure.
        f.completeScan({{u"a"_s, 40}, {u"b"_s, 30}});
        QCOMPARE(f.manager.currentEdgeName(), u"Name a"_s);
        QCOMPARE(f.manager.currentLatencyMs(), -1);
        QCOMPARE(f.manager.suggestedEdgeName(), u"Name b"_s);
        QCOMPARE(f.manager.suggestedLatencyMs(), 30);
        f.applier.placeOn(u"a.example.com"_s, 5061);
        QCOMPARE(f.manager.currentLatencyMs(), 40);
    }
};

QTEST_GUILESS_MAIN(TestEdgeManagerCore)
#include "tst_EdgeManagerCore.moc"
