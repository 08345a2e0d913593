/*
 * Feeds an EdgeSelector hand-made edges and latencies and checks the order, candidate or lookup
 * that comes back; no network is involved. The selector keeps state between calls: setEdges comes
 * first, setResults then supplies milliseconds by edge code, and nextAfterFailure also depends on
 * the failures reported earlier. The free functions chooseEdge, pickSignInEdge and edgeChoices
 * take their list as an argument and need no selector. Tests with a _data partner run once per
 * row.
 */
#include "model/edge/EdgeSelector.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Latencies = QHash<QString, int>;

namespace {
// Base64 of 32 bytes, a form the selector accepts as a pin. Tests that need an edge without a
// usable pin put "-" in its place.
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

// An empty host is replaced by one built from the code, so "P" gets p.example.com. A test that
// wants an edge with no host must therefore clear the field afterwards.
Edge edge(const QString &code, const QString &host = {}, quint16 port = 5061, quint16 fallback = 0) {
    Edge e;
    e.code = code;
    e.name = u"Name "_s + code;
    e.host = host.isEmpty() ? code.toLower() + u".example.com"_s : host;
    e.port = port;
    e.fallbackPort = fallback;
    e.pins = {kPin};
    return e;
}

// Flattens a ranking to strings such as "D:20", so that one comparison checks order and latency
// together.
QStringList codes(const QList<RankedEdge> &ranked) {
    QStringList list;
    for (const RankedEdge &r : ranked)
        list << u"%1:%2"_s.arg(r.edge.code).arg(r.latencyMs);
    return list;
}
} // namespace

// Ranking, the move-worthy candidate, the failover walk and the choice functions.
class TestEdgeSelector : public QObject {
    Q_OBJECT

private slots:
    // Measured edges come first, fastest leading; A and C tie at 50 and keep their list order. An
    // edge with no result, or with any negative one such as -7, is reported as -1 and goes last.
    // With nothing measured there is a ranking but no fastest edge.
    void rank_data() {
        QTest::addColumn<Latencies>("results");
        QTest::addColumn<QStringList>("ranked");
        QTest::addColumn<QString>("fastest");
        QTest::newRow("mixed") << Latencies{{u"A"_s, 50}, {u"B"_s, -1}, {u"C"_s, 50}, {u"D"_s, 20}}
                               << QStringList{u"D:20"_s, u"A:50"_s, u"C:50"_s, u"B:-1"_s} << u"D"_s;
        QTest::newRow("no results") << Latencies()
                                    << QStringList{u"A:-1"_s, u"B:-1"_s, u"C:-1"_s, u"D:-1"_s} << QString();
        QTest::newRow("missing and negative") << Latencies{{u"C"_s, 10}, {u"A"_s, -7}}
                                              << QStringList{u"C:10"_s, u"A:-1"_s, u"B:-1"_s, u"D:-1"_s} << u"C"_s;
    }
    void rank() {
        QFETCH(Latencies, results);
        QFETCH(QStringList, ranked);
        QFETCH(QString, fastest);
        EdgeSelector selector;
        selector.setEdges({edge(u"A"_s), edge(u"B"_s), edge(u"C"_s), edge(u"D"_s)});
        selector.setResults(results);
        QCOMPARE(codes(selector.rank()), ranked);
        const auto best = selector.fastest();
        QCOMPARE(best ? best->edge.code : QString(), fastest);
    }

    // Unusable edges are never ranked, but the lookups still find them.
    void unusableEdges() {
        Edge noPin = edge(u"P"_s);
        noPin.pins = {u"-"_s};
        Edge disabled = edge(u"X"_s);
        disabled.enabled = false;
        Edge noPort = edge(u"Z"_s, {}, 0);
        Edge noHost = edge(u"H"_s);
        noHost.host.clear();
        EdgeSelector selector;
        selector.setEdges({noPin, disabled, noPort, noHost, edge(u"A"_s)});
        // The four unusable edges get 1 ms against 90 for A, so any of them that slipped through
        // the filter would take first place.
        selector.setResults({{u"P"_s, 1}, {u"X"_s, 1}, {u"Z"_s, 1}, {u"H"_s, 1}, {u"A"_s, 90}});
        QCOMPARE(codes(selector.rank()), QStringList{u"A:90"_s});
        QCOMPARE(selector.automaticCandidate(QString())->edge.code, u"A"_s);
        QVERIFY(selector.findByCode(u"P"_s));
        QVERIFY(selector.findByName(u"Name X"_s));
        QVERIFY(selector.findByEndpoint(u"p.example.com"_s, 5061));
        QCOMPARE(selector.nextAfterFailure(QString())->code, u"A"_s);
    }

    void automaticCandidate_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("currentMs"); // -2: no result
        QTest::addColumn<int>("bestMs");
        QTest::addColumn<bool>("move");
        // These two rows fix the boundary: against a current edge at 100 ms, a gain of 21 ms is
        // worth a move and a gain of 20 ms is not.
        QTest::newRow("79 against 100") << u"CUR"_s << 100 << 79 << true;
        QTest::newRow("80 against 100") << u"CUR"_s << 100 << 80 << false;
        // Without a current edge the margin does not apply, and the fastest edge is the candidate.
        QTest::newRow("no current") << QString() << 100 << 95 << true;
        // A current edge without a valid latency gives nothing to compare with, so no move is
        // proposed even though NEW answers in 10 ms.
        QTest::newRow("current unreachable") << u"CUR"_s << -1 << 10 << false;
        QTest::newRow("current unmeasured") << u"CUR"_s << -2 << 10 << false;
        QTest::newRow("current is fastest") << u"CUR"_s << 10 << 20 << false;
    }
    void automaticCandidate() {
        QFETCH(QString, current);
        QFETCH(int, currentMs);
        QFETCH(int, bestMs);
        QFETCH(bool, move);
        EdgeSelector selector;
        selector.setEdges({edge(u"CUR"_s), edge(u"NEW"_s)});
        Latencies results{{u"NEW"_s, bestMs}};
        // Leaving CUR out of the results is a different case from storing -1 for it, so each has
        // its own row.
        if (currentMs != -2)
            results.insert(u"CUR"_s, currentMs);
        selector.setResults(results);
        const auto candidate = selector.automaticCandidate(current);
        QCOMPARE(candidate.has_value(), move);
        if (move)
            QCOMPARE(candidate->edge.code, u"NEW"_s);
    }

    void failoverWalk() {
        EdgeSelector selector;
        selector.setEdges({edge(u"A"_s), edge(u"B"_s), edge(u"C"_s)});
        selector.setResults({{u"A"_s, 10}, {u"B"_s, 20}, {u"C"_s, 30}});
        QCOMPARE(selector.nextAfterFailure(u"A"_s)->code, u"B"_s);
        QCOMPARE(selector.nextAfterFailure(u"B"_s)->code, u"C"_s);
        // A, B and C have all been reported as failed by now, so the walk ends with no edge
        // instead of starting over.
        QVERIFY(!selector.nextAfterFailure(u"C"_s));
        selector.markSuccess();
        QCOMPARE(selector.nextAfterFailure(QString())->code, u"A"_s);
        // Only the code passed in is marked as tried, not the edge returned. An unknown code marks
        // nothing, so A is offered again.
        QCOMPARE(selector.nextAfterFailure(u"unknown"_s)->code, u"A"_s);
        // New results re-order what is left without forgetting what was tried.
        QCOMPARE(selector.nextAfterFailure(u"A"_s)->code, u"B"_s);
        selector.setResults({{u"C"_s, 5}, {u"B"_s, 20}});
        QCOMPARE(selector.nextAfterFailure(QString())->code, u"C"_s);
        // Setting even the same list starts afresh. A is offered again although it had failed, and
        // it comes ahead of C, so the earlier latencies (C at 5) are dropped too.
        selector.setEdges(selector.edges());
        QCOMPARE(selector.nextAfterFailure(QString())->code, u"A"_s);
    }

    void find() {
        EdgeSelector selector;
        // Both edges have the same host apart from letter case, so only the port can tell them
        // apart.
        selector.setEdges({edge(u"A"_s, u"Edge.Example.com"_s, 5061, 0), edge(u"B"_s, u"edge.example.com"_s, 5070, 5071)});
        QCOMPARE(selector.findByHostPort(u"EDGE.example.COM"_s, 5061)->code, u"A"_s);
        // findByHostPort looks at the main port only, while findByEndpoint also accepts the
        // fallback port.
        QVERIFY(!selector.findByHostPort(u"edge.example.com"_s, 5071));
        QCOMPARE(selector.findByEndpoint(u"edge.example.com"_s, 5071)->code, u"B"_s);
        // A fallback port of 0 means there is none, so port 0 must not match edge A.
        QVERIFY(!selector.findByEndpoint(u"edge.example.com"_s, 0));
        QVERIFY(!selector.findByCode(u"a"_s));
    }

    void chooseEdge_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("by name") << u"Name B"_s << u"B"_s;
        QTest::newRow("name without pin") << u"Name P"_s << u"A"_s;
        QTest::newRow("unknown name") << u"Nowhere"_s << u"A"_s;
        QTest::newRow("empty name") << QString() << u"A"_s;
    }
    void chooseEdge() {
        QFETCH(QString, name);
        QFETCH(QString, chosen);
        Edge noPin = edge(u"P"_s);
        noPin.pins = {u"-"_s};
        // The leading :: is needed because the test method of the same name hides the free
        // function. P stands first in the list, so falling back to A shows that edges without a
        // pin are skipped.
        QCOMPARE(::chooseEdge({noPin, edge(u"A"_s), edge(u"B"_s)}, name)->code, chosen);
    }

    void pickAndChoices() {
        Edge noPin = edge(u"P"_s);
        noPin.pins = {u"-"_s};
        // This edge does carry a name, "Name U"; what sets it apart is its port of 0.
        Edge unnamed = edge(u"U"_s, {}, 0);
        const QList<Edge> edges{noPin, edge(u"A"_s), edge(u"B"_s), unnamed};
        QVERIFY(!::chooseEdge({}, QString()));
        // The preferred edge needs only enabled and a pin; a port of 0 is not tested here.
        QCOMPARE(pickSignInEdge(edges, u"Name U"_s, u"Name B"_s)->code, u"U"_s);
        QCOMPARE(pickSignInEdge(edges, QString(), u"Name B"_s)->code, u"B"_s);
        // The preferred edge has no pin and the second name is empty, so the first usable edge in
        // the list is taken.
        QCOMPARE(pickSignInEdge(edges, u"Name P"_s, QString())->code, u"A"_s);

        // The choices list every edge in the given order, and P stays selected although
        // pickSignInEdge passes over it.
        EdgeChoices choices = edgeChoices(edges, u"Name P"_s, u"Name B"_s);
        QCOMPARE(choices.names, (QList<QString>{u"Name P"_s, u"Name A"_s, u"Name B"_s, u"Name U"_s}));
        QCOMPARE(choices.selected, u"Name P"_s);
        // A first name that is not in the list gives way to the second.
        choices = edgeChoices(edges, u"Gone"_s, u"Name B"_s);
        QCOMPARE(choices.selected, u"Name B"_s);
        choices = edgeChoices({noPin}, QString(), QString());
        QVERIFY(choices.selected.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEdgeSelector)
#include "tst_EdgeSelector.moc"
