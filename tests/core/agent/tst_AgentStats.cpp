/*
 * Runs platform replies through AgentStats::fromJson and compares the resulting fields with tables
 * of expected values. Each parsed value in the two big tables also goes through toJson and back,
 * so the reader has to accept what the writer produces. The remaining tests cover the talk time
 * text, the exact cache objects and the equality that those round trips rely on. The tests share
 * no state, so each one can run alone.
 */
#include "core/agent/AgentStats.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QJsonObject parse(const char *json) {
    // Text that is not valid JSON gives a null document here, whose object() is empty, so a typo
    // in a literal shows up as missing figures and not as a parse error.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

// The platform's statistics reply in its many shapes, and the cache form: a figure read wrong or
// a shape taken for another would put a false number on the agent's strip.
class TestAgentStats : public QObject {
    Q_OBJECT

private slots:
    // Every figure's reading rules, through fromJson as the strip gets them.
    void figures_data() {
        // In the expected columns -1 stands for a figure that is absent, and status 0 for one that
        // is not known; 1 is available, 2 wrap-up and 3 break. Column types must match the QFETCH
        // types below, which is why talk values carry the LL suffix.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("connected");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("withheld");
        QTest::addColumn<qint64>("talk");
        QTest::addColumn<int>("target");

        // Envelopes: only when the top level carries none of the figures.
        QTest::newRow("stats envelope") << QByteArray(R"({"stats": {"calls": 12}})") << 0 << 12 << -1 << -1 << false << -1LL << -1;
        // The outer 3 is a figure, so the envelope with 12 is never consulted.
        QTest::newRow("top level wins") << QByteArray(R"({"calls": 3, "stats": {"calls": 12}})") << 0 << 3 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("data envelope") << QByteArray(R"({"data": {"status": "available"}})") << 1 << -1 << -1 << -1 << false << -1LL << -1;
        // A "stats" that is no object does not end the search; "data" is still tried.
        QTest::newRow("stats not object") << QByteArray(R"({"stats": 5, "data": {"status": "available"}})") << 1 << -1 << -1 << -1 << false << -1LL << -1;
        // A null figure does not count as carried by the top level, so the envelope is opened and
        // gives 4.
        QTest::newRow("null key is absent") << QByteArray(R"({"calls": null, "stats": {"calls": 4}})") << 0 << 4 << -1 << -1 << false << -1LL << -1;
        // The rate is derived from the two counts: 3 of 9 is 33.3 percent, rounded to 33.
        QTest::newRow("alternative key") << QByteArray(R"({"calls_today": 9, "connected_calls": "3"})") << 0 << 9 << 3 << 33 << false << -1LL << -1;
        // Status texts.
        QTest::newRow("wrap-up") << QByteArray(R"({"status": "Wrap-Up"})") << 2 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("WRAP_UP") << QByteArray(R"({"availability": "WRAP_UP"})") << 2 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("on break") << QByteArray(R"({"status": "On Break"})") << 3 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("busy") << QByteArray(R"({"status": "busy"})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        // Status is read from text only; the number 1 is not taken for the enum value 1.
        QTest::newRow("status number") << QByteArray(R"({"status": 1})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        // Whole counts.
        QTest::newRow("calls string") << QByteArray(R"({"calls": "12"})") << 0 << 12 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("calls percent string") << QByteArray(R"({"calls": "12%"})") << 0 << 12 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("calls negative") << QByteArray(R"({"calls": -1})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        // One more than the largest int, so it must be refused before narrowing, where it could
        // wrap to a negative count.
        QTest::newRow("calls too large") << QByteArray(R"({"calls": 2147483648})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("calls bool") << QByteArray(R"({"calls": true})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("calls half") << QByteArray(R"({"calls": 2.5})") << 0 << 3 << -1 << -1 << false << -1LL << -1;
        // Connect rates: fractions and percentages.
        QTest::newRow("rate half") << QByteArray(R"({"connectRate": 0.5})") << 0 << -1 << -1 << 50 << false << -1LL << -1;
        // Exactly 1 still counts as a fraction and gives 100. The next row, 1.01, is already a
        // percentage and rounds to 1.
        QTest::newRow("rate one") << QByteArray(R"({"connectRate": 1})") << 0 << -1 << -1 << 100 << false << -1LL << -1;
        QTest::newRow("rate 1.01") << QByteArray(R"({"connectRate": 1.01})") << 0 << -1 << -1 << 1 << false << -1LL << -1;
        // A rate that is present but unusable sets the withheld flag, so it stays distinct from a
        // reply with no rate at all.
        QTest::newRow("rate 150") << QByteArray(R"({"connectRate": 150})") << 0 << -1 << -1 << -1 << true << -1LL << -1;
        QTest::newRow("rate 50%") << QByteArray(R"({"connect_rate": "50%"})") << 0 << -1 << -1 << 50 << false << -1LL << -1;
        // Text without a percent sign is accepted only as a fraction: "50" is refused here, while
        // "0.85" below gives 85.
        QTest::newRow("rate '50'") << QByteArray(R"({"connectRate": "50"})") << 0 << -1 << -1 << -1 << true << -1LL << -1;
        QTest::newRow("rate '0.85'") << QByteArray(R"({"connectionRate": "0.85"})") << 0 << -1 << -1 << 85 << false << -1LL << -1;
        // An explicit null blocks the derivation. Without the key, the same counts give 40 in the
        // next row.
        QTest::newRow("rate withheld") << QByteArray(R"({"connectRate": null, "calls": 10, "connected": 4})") << 0 << 10 << 4 << -1 << true << -1LL << -1;
        QTest::newRow("rate derived") << QByteArray(R"({"calls": 10, "connected": 4})") << 0 << 10 << 4 << 40 << false << -1LL << -1;
        // No calls means no rate: the derivation must not divide by zero, and nothing was withheld
        // either.
        QTest::newRow("rate no calls") << QByteArray(R"({"calls": 0, "connected": 0})") << 0 << 0 << 0 << -1 << false << -1LL << -1;
        // Talk time forms.
        QTest::newRow("talk h:m:s") << QByteArray(R"({"talkSec": "1:02:03"})") << 0 << -1 << -1 << -1 << false << 3723LL << -1;
        // Two parts are minutes and seconds: 2 * 60 + 3 = 123.
        QTest::newRow("talk m:s") << QByteArray(R"({"talkTime": "02:03"})") << 0 << -1 << -1 << -1 << false << 123LL << -1;
        QTest::newRow("talk a day h:m:s") << QByteArray(R"({"talkSec": "24:00:00"})") << 0 << -1 << -1 << -1 << false << 86400LL << -1;
        QTest::newRow("talk over a day h:m:s") << QByteArray(R"({"talkSec": "+49:9:4"})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        // Seventy-five minutes in the two-part form are refused, not carried over into 4500
        // seconds.
        QTest::newRow("talk 75:00") << QByteArray(R"({"talkSec": "75:00"})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("talk four parts") << QByteArray(R"({"talkSec": "1:2:3:4"})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("talk text 90") << QByteArray(R"({"talkSec": "90"})") << 0 << -1 << -1 << -1 << false << 90LL << -1;
        QTest::newRow("talk 90s") << QByteArray(R"({"talkSec": "90s"})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("talk abc") << QByteArray(R"({"talkSec": "abc"})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        // A number above 86400, the seconds of one day, is taken as milliseconds: 5400000 / 1000 =
        // 5400.
        QTest::newRow("talk ms") << QByteArray(R"({"talkTimeSeconds": 5400000})") << 0 << -1 << -1 << -1 << false << 5400LL << -1;
        QTest::newRow("talk day") << QByteArray(R"({"talkSec": 86400})") << 0 << -1 << -1 << -1 << false << 86400LL << -1;
        // The first value past the limit switches units: 86401 ms is 86 whole seconds.
        QTest::newRow("talk day+1") << QByteArray(R"({"talkSec": 86401})") << 0 << -1 << -1 << -1 << false << 86LL << -1;
        // Even as milliseconds this is 90000 seconds, longer than a day, so no talk time is kept.
        QTest::newRow("talk too long") << QByteArray(R"({"talkSec": 90000000})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        // Call targets.
        QTest::newRow("target") << QByteArray(R"({"target": 40})") << 0 << -1 << -1 << -1 << false << -1LL << 40;
        // A target of 0 counts as none, since progress is a division by it.
        QTest::newRow("target zero") << QByteArray(R"({"targetCalls": 0})") << 0 << -1 << -1 << -1 << false << -1LL << -1;
        QTest::newRow("target string") << QByteArray(R"({"callsTarget": "25"})") << 0 << -1 << -1 << -1 << false << -1LL << 25;
        // object() of an array document is empty, so every field keeps its default.
        QTest::newRow("not an object") << QByteArray("[1, 2]") << 0 << -1 << -1 << -1 << false << -1LL << -1;
    }
    void figures() {
        QFETCH(QByteArray, json);
        QFETCH(int, status);
        QFETCH(int, calls);
        QFETCH(int, connected);
        QFETCH(int, rate);
        QFETCH(bool, withheld);
        QFETCH(qint64, talk);
        QFETCH(int, target);
        const AgentStats s = AgentStats::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(int(s.status), status);
        QCOMPARE(s.callsToday, calls);
        QCOMPARE(s.connectedCalls, connected);
        QCOMPARE(s.connectRate, rate);
        QCOMPARE(s.connectRateWithheld, withheld);
        QCOMPARE(s.talkSeconds, talk);
        QCOMPARE(s.targetCalls, target);
        // Whatever shape came in, the cache form reads back to the same value.
        QCOMPARE(AgentStats::fromJson(s.toJson()), s);
    }

    // Progress targets: "calls" first, then the metrics by key; the label, the ratio and the
    // call target they carry.
    void targets_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("target");
        // 3600 of 14400 gives 0.25. The plain target of 40 is dropped because it counts calls and
        // the progress shown is talk time.
        QTest::newRow("talk metric, target key ignored")
            << QByteArray(R"({"target": 40, "targets": [{"progress": {"talkSec": {"value": 3600, "target": 14400}}}]})")
            << u"1h 00m of 4h 00m talk"_s << 0.25 << -1;
        QTest::newRow("calls before talk")
            << QByteArray(R"({"targets": [{"progress": {"talkSec": {"value": 3600, "target": 14400}, "calls": {"value": 12, "target": 40}}}]})")
            << u"12 of 40 calls"_s << 0.3 << 40;
        // The search for "calls" covers all elements before another metric is considered, so the
        // usable talk metric in the first element loses.
        QTest::newRow("calls in a later element")
            << QByteArray(R"({"targets": [{"progress": {"talkSec": {"value": 1, "target": 2}}}, {"progress": {"calls": {"value": 3, "target": 4}}}]})")
            << u"3 of 4 calls"_s << 0.75 << 4;
        // "alpha" sorts first but its target of 0 makes it unusable, so "zeta" is shown; an
        // unknown metric gets a label without a unit.
        QTest::newRow("keys ascending, failing one passed over")
            << QByteArray(R"({"targets": [{"progress": {"zeta": {"value": 1, "target": 2}, "alpha": {"value": 0, "target": 0}}}]})")
            << u"1 of 2"_s << 0.5 << -1;
        // The reply's own ratio is preferred over 1 / 2, then capped at 1.0; the label keeps the
        // raw figures.
        QTest::newRow("ratio above one")
            << QByteArray(R"({"targets": [{"progress": {"calls": {"value": 1, "target": 2, "ratio": 1.7}}}]})")
            << u"1 of 2 calls"_s << 1.0 << 2;
        QTest::newRow("negative ratio passed over")
            << QByteArray(R"({"targets": [{"progress": {"calls": {"value": 1, "target": 4, "ratio": -0.2}}}]})")
            << u"1 of 4 calls"_s << 0.25 << 4;
        // The computed 50 / 40 = 1.25 is capped as well, while the label still shows the
        // overshoot.
        QTest::newRow("over target")
            << QByteArray(R"({"targets": [{"progress": {"calls": {"value": 50, "target": 40}}}]})")
            << u"50 of 40 calls"_s << 1.0 << 40;
        // Shown as "6 of 4" yet lost by the cache, which has no name to keep it under.
        QTest::newRow("a metric without a name passed over")
            << QByteArray(R"({"targets": [{"progress": {"": {"value": 6, "target": 4}, "zeta": {"value": 1, "target": 2}}}]})")
            << u"1 of 2"_s << 0.5 << -1;
        // The calls target of 0 and the stray 7 are both skipped. With no label and a ratio of -1,
        // the plain target of 40 applies again.
        QTest::newRow("no usable metric falls back to target")
            << QByteArray(R"({"target": 40, "targets": [{"progress": {"calls": {"value": 1, "target": 0}}}, 7]})")
            << QString() << -1.0 << 40;
    }
    void targets() {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(double, ratio);
        QFETCH(int, target);
        const AgentStats s = AgentStats::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(s.progressLabel, label);
        QVERIFY2(qAbs(s.progressRatio - ratio) < 1e-9, qPrintable(QString::number(s.progressRatio)));
        QCOMPARE(s.targetCalls, target);
        QCOMPARE(AgentStats::fromJson(s.toJson()), s);
        // A value that has a progress label must not count as empty, even when it has no other
        // figure.
        QVERIFY(!s.isEmpty() || label.isEmpty());
    }

    void talkTimeLabel_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -5LL << u"0m"_s;
        QTest::newRow("zero") << 0LL << u"0m"_s;
        QTest::newRow("45") << 45LL << u"45s"_s;
        QTest::newRow("59") << 59LL << u"59s"_s;
        QTest::newRow("60") << 60LL << u"1m"_s;
        // Seconds are cut off, not rounded: 3599 stays at 59m and does not become an hour.
        QTest::newRow("3599") << 3599LL << u"59m"_s;
        QTest::newRow("3600") << 3600LL << u"1h 00m"_s;
        QTest::newRow("3725") << 3725LL << u"1h 02m"_s;
        QTest::newRow("7260") << 7260LL << u"2h 01m"_s;
        // Hours run on past 24 because the label has no day part.
        QTest::newRow("90000") << 90000LL << u"25h 00m"_s;
    }
    void talkTimeLabel() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(AgentStats::talkTimeLabel(seconds), text);
    }

    // The cache form of the edge values, and what counts as nothing to show.
    void cacheForm() {
        QCOMPARE(AgentStats().toJson(), QJsonObject());
        QVERIFY(AgentStats().isEmpty());
        // The withheld mark survives the cache as a null, yet alone it gives the strip nothing to
        // show.
        const AgentStats withheld = AgentStats::fromJson(parse(R"({"connectRate": null})"));
        QCOMPARE(withheld.toJson(), parse(R"({"connectRate": null})"));
        QVERIFY(withheld.isEmpty());
        const AgentStats full = AgentStats::fromJson(
            parse(R"({"status": "on_break", "calls": 7, "connected": 3, "connectRate": "85%", "talkSec": 61})"));
        // The status is written in its canonical form, "break" for "on_break". The rate is written
        // with its percent sign because a bare number would be ambiguous: 1 percent stored as 1
        // would read back as 100.
        QCOMPARE(full.toJson(), parse(R"({"status": "break", "calls": 7, "connected": 3, "connectRate": "85%", "talkSec": 61})"));
        QCOMPARE(AgentStats::statusCode(AgentStats::WrapUp), u"wrap_up"_s);
        // A value outside the enum gives an empty code.
        QCOMPARE(AgentStats::statusCode(AgentStats::Status(9)), QString());
    }

    // Two values differ in any field; ratios are equal within rounding only.
    void equality() {
        AgentStats a = AgentStats::fromJson(parse(R"({"targets": [{"progress": {"calls": {"value": 1, "target": 3}}}]})"));
        AgentStats b = a;
        QCOMPARE(a, b);
        // A third has no exact binary form, so a difference of 1e-15 has to pass as equal; 1e-6
        // below is a real change.
        b.progressRatio = a.progressRatio + 1e-15;
        QCOMPARE(a, b);
        b.progressRatio = a.progressRatio + 1e-6;
        QVERIFY(a != b);
        b = a;
        b.connectRateWithheld = true;
        QVERIFY(a != b);
        b = a;
        b.progressLabel += u' ';
        QVERIFY(a != b);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow the class, as
// Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestAgentStats)
#include "tst_AgentStats.moc"
