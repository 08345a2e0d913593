/*
 * Feeds edges and latencies by hand into a ServerPickerPolicy and reads back its choice, texts and
 * rows, so no real measurement takes part. The usual order is setEdges, beginScan, record,
 * finishScan, then the queries; several cases leave out the scan calls to look at one rule alone.
 * The later cases pass the policy to a ServerPickerDecision, which answers through a callback with
 * an edge code, or with an empty string for no edge. Cases that need a policy build their own, so
 * no state passes between them.
 */
#include "model/edge/ServerPickerDecision.h"
#include "model/edge/ServerPickerPolicy.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Latencies = QHash<QString, int>;

namespace {
// Base64 text of 32 equal bytes, 44 characters long. Edges that must be eligible carry it.
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

// The host follows from the code, so "a" gets a.example.com. With pinned false the only pin is
// "-", which makes the edge ineligible without keeping it out of the list.
Edge edge(const QString &code, const QString &name, bool pinned = true) {
    Edge e;
    e.code = code;
    e.name = name;
    e.host = code + u".example.com"_s;
    e.pins = {pinned ? kPin : u"-"_s};
    return e;
}
} // namespace

// The picker's selection, texts and rows, and the sign-in question with its offer.
class TestServerPickerPolicy : public QObject {
    Q_OBJECT

private slots:
    // A policy without edges still answers its queries. A running scan takes precedence in the
    // summary, even with an empty list.
    void noEdges() {
        ServerPickerPolicy policy;
        QVERIFY(policy.fastestCode().isEmpty());
        QVERIFY(policy.rows().isEmpty());
        QCOMPARE(policy.summary(), u"Automatic (fastest) · Server unavailable"_s);
        policy.beginScan();
        QCOMPARE(policy.summary(), u"Automatic (fastest) · Testing…"_s);
    }

    // Equal latencies: the earlier edge is the fastest and the rows keep list order.
    void ties() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s), edge(u"b"_s, u"Paris"_s)});
        // Recording b first shows that list order breaks the tie, not the order in which results
        // arrive.
        policy.record(u"b"_s, 40);
        policy.record(u"a"_s, 40);
        QCOMPARE(policy.fastestCode(), u"a"_s);
        const QVariantList rows = policy.rows();
        QCOMPARE(rows[0].toMap().value(u"code"_s).toString(), u"a"_s);
        QCOMPARE(rows[1].toMap().value(u"code"_s).toString(), u"b"_s);
        QVERIFY(rows[0].toMap().value(u"fastest"_s).toBool());
        QCOMPARE(policy.summary(), u"Automatic: Lyon · 40 ms"_s);
    }

    // An ineligible edge is measured and shown but not chosen: a has 10 ms against 90 ms, yet b is
    // the fastest. Pinning a returns false and leaves the mode automatic.
    void ineligibleNeverFastest() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s, false), edge(u"b"_s, u"Paris"_s)});
        policy.record(u"a"_s, 10);
        policy.record(u"b"_s, 90);
        QCOMPARE(policy.fastestCode(), u"b"_s);
        QVERIFY(!policy.pin(u"a"_s));
        QVERIFY(!policy.manual());
        // Reachable and green (10 is below 80) say nothing about whether the row may be chosen;
        // only eligible does.
        const QVariantMap row = policy.rows().first().toMap();
        QCOMPARE(row.value(u"code"_s).toString(), u"a"_s);
        QCOMPARE(row.value(u"state"_s).toString(), u"reachable"_s);
        QCOMPARE(row.value(u"quality"_s).toString(), u"green"_s);
        QVERIFY(!row.value(u"eligible"_s).toBool());
        QVERIFY(!row.value(u"fastest"_s).toBool());
    }

    // A negative latency is stored as -1, so -5 becomes -1, meaning unreachable. A result for a
    // code that is not in the list is dropped.
    void record() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s)});
        policy.record(u"a"_s, -5);
        policy.record(u"zz"_s, 5);
        QCOMPARE(policy.results(), (Latencies{{u"a"_s, -1}}));
        QCOMPARE(policy.description(u"a"_s), u"Lyon · Unreachable"_s);
        QCOMPARE(policy.description(u"zz"_s), u"Server unavailable"_s);
    }

    // Both ends of amber are inclusive: 79 is green, 80 and 200 are amber, 201 is red.
    void quality_data() {
        QTest::addColumn<int>("latency"); // -2: none while scanning
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("state");
        QTest::newRow("79") << 79 << u"green"_s << u"reachable"_s;
        QTest::newRow("80") << 80 << u"amber"_s << u"reachable"_s;
        QTest::newRow("200") << 200 << u"amber"_s << u"reachable"_s;
        QTest::newRow("201") << 201 << u"red"_s << u"reachable"_s;
        QTest::newRow("-1") << -1 << u"red"_s << u"unreachable"_s;
        QTest::newRow("scanning") << -2 << u"neutral"_s << u"testing"_s;
    }
    void quality() {
        QFETCH(int, latency);
        QFETCH(QString, quality);
        QFETCH(QString, state);
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s)});
        policy.beginScan();
        // The marker -2 must not reach record, which takes negative values as failures. Leaving
        // out finishScan as well keeps the row in its testing state.
        if (latency != -2) {
            policy.record(u"a"_s, latency);
            policy.finishScan();
        }
        const QVariantMap row = policy.rows().first().toMap();
        QCOMPARE(row.value(u"quality"_s).toString(), quality);
        QCOMPARE(row.value(u"state"_s).toString(), state);
        // An untested and an unreachable edge both report -1, so ping alone cannot tell them
        // apart.
        QCOMPARE(row.value(u"ping"_s).toInt(), latency == -2 ? -1 : latency);
    }

    // The city is the trimmed name without a single trailing letter: "  Madrid A " gives "Madrid".
    // A dot, a digit, an empty name or more than 60 letters gives the unavailable text instead of
    // a shortened name.
    void city_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("city");
        const QString unavailable = u"Server unavailable"_s;
        QTest::newRow("letter suffix") << u"  Madrid A "_s << u"Madrid"_s;
        QTest::newRow("two words") << u"New York"_s << u"New York"_s;
        QTest::newRow("hyphen") << u"Saint-Denis"_s << u"Saint-Denis"_s;
        QTest::newRow("apostrophe") << u"L'Aquila"_s << u"L'Aquila"_s;
        QTest::newRow("accents") << u"Bogotá B"_s << u"Bogotá"_s;
        QTest::newRow("dot") << u"St. Louis"_s << unavailable;
        QTest::newRow("digit") << u"Zone 5"_s << unavailable;
        QTest::newRow("empty") << QString() << unavailable;
        QTest::newRow("61 letters") << QString(61, u'a') << unavailable;
        QTest::newRow("60 letters") << QString(60, u'a') << QString(60, u'a');
    }
    void city() {
        QFETCH(QString, name);
        QFETCH(QString, city);
        QCOMPARE(ServerPickerPolicy::city(name), city);
    }

    void modes() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s), edge(u"b"_s, u"Paris"_s)});
        // The saved mode is matched with its case, so "Manual" leaves the policy automatic and the
        // code a is not taken over.
        policy.restore(u"Manual"_s, u"a"_s);
        QVERIFY(!policy.manual());
        QVERIFY(policy.pinnedCode().isEmpty());
        policy.restore(u"manual"_s, u"b"_s);
        QVERIFY(policy.manual());
        QCOMPARE(policy.pinnedCode(), u"b"_s);
        QString savedMode, savedCode;
        // The callback gets the mode and code to store and returns whether that worked; false sets
        // the error text.
        policy.persist([&](const QString &m, const QString &c) {
            savedMode = m;
            savedCode = c;
            return false;
        });
        QCOMPARE(policy.saveError(), u"Server choice could not be saved."_s);
        QCOMPARE(savedMode, u"manual"_s);
        // Going automatic drops the pinned code, so an empty code is saved. The successful save
        // also clears the earlier error.
        policy.automatic();
        policy.persist([&](const QString &m, const QString &c) {
            savedMode = m;
            savedCode = c;
            return true;
        });
        QVERIFY(policy.saveError().isEmpty());
        QCOMPARE(savedMode, u"automatic"_s);
        QVERIFY(savedCode.isEmpty());
    }

    // Manual mode with the pinned edge unreachable: the fastest edge is offered, an old
    // generation is not heard, the current one takes the offer.
    void offer() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s), edge(u"b"_s, u"Paris"_s)});
        QVERIFY(policy.pin(u"a"_s));
        policy.beginScan();
        // Edge a gets no result, and finishScan turns that into unreachable.
        policy.record(u"b"_s, 30);
        ServerPickerDecision decision;
        QStringList answers;
        QVERIFY(decision.begin(policy, [&](const QString &code) { answers << code; }));
        QVERIFY(decision.pending());
        QVERIFY(decision.offer().isEmpty()); // still scanning
        // A second begin is refused while a question is pending, and its callback is not kept:
        // "second" never shows up in answers.
        QVERIFY(!decision.begin(policy, [&](const QString &) { answers << u"second"_s; }));
        policy.finishScan();
        QVERIFY(policy.selectionCode().isEmpty());
        QCOMPARE(policy.fallbackCode(), u"b"_s);
        QCOMPARE(policy.summary(), u"Lyon · Unreachable"_s);
        // Finishing the scan changes the policy only. The decision has to be told separately
        // before it makes its offer.
        decision.scanFinished(policy);
        QCOMPARE(decision.offer(), u"b"_s);
        const quint64 generation = decision.generation();
        // The generation ties an answer to one question, so a late reply to an earlier question
        // has no effect.
        decision.accept(policy, generation - 1);
        QVERIFY(answers.isEmpty());
        decision.accept(policy, generation);
        QCOMPARE(answers, QStringList{u"b"_s});
        QVERIFY(!decision.pending());
        QVERIFY(decision.offer().isEmpty());
    }

    void dismiss() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s), edge(u"b"_s, u"Paris"_s)});
        QVERIFY(policy.pin(u"a"_s));
        policy.record(u"b"_s, 30);
        policy.finishScan();
        ServerPickerDecision decision;
        QStringList answers;
        QVERIFY(decision.begin(policy, [&](const QString &code) { answers << code; }));
        const quint64 generation = decision.generation();
        decision.dismiss(generation);
        QCOMPARE(answers, QStringList{QString()});
        // The first dismiss closed the question, so repeating it with the same generation must not
        // run the callback again.
        decision.dismiss(generation);
        QCOMPARE(answers.size(), 1);
    }

    // Automatic mode, not scanning, one reachable edge: answered before begin returns; and
    // the callback may begin the next decision.
    void immediateAnswer() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s)});
        policy.record(u"a"_s, 12);
        ServerPickerDecision decision;
        QStringList answers;
        bool reentered = false;
        QVERIFY(decision.begin(policy, [&](const QString &code) {
            answers << code;
            // This begin is accepted only because the outer question is already closed when its
            // callback runs; a pending one would refuse it.
            reentered = decision.begin(policy, [&](const QString &again) { answers << again; });
        }));
        QVERIFY(reentered);
        QCOMPARE(answers, (QStringList{u"a"_s, u"a"_s}));
        QVERIFY(!decision.pending());
    }

    // Nothing reachable and nothing to offer ends the decision with no edge.
    void nothingUsable() {
        ServerPickerPolicy policy;
        policy.setEdges({edge(u"a"_s, u"Lyon"_s)});
        policy.finishScan();
        ServerPickerDecision decision;
        QStringList answers;
        // True means that the question was taken, not that an edge was found; the empty answer
        // says that.
        QVERIFY(decision.begin(policy, [&](const QString &code) { answers << code; }));
        QCOMPARE(answers, QStringList{QString()});
    }
};

QTEST_GUILESS_MAIN(TestServerPickerPolicy)
#include "tst_ServerPickerPolicy.moc"
