/*
 * Checks how a destination's local time is judged against a calling window, and how window times
 * are read from text. Most cases pick a local time in New York, turn it into a UTC instant and
 * expect evaluate() to find the same local time again, together with a badge colour and a verdict.
 * The process itself runs in another time zone, so a result that used the machine's clock settings
 * would not fit the expected one.
 */
#include "tool/predial/CallingHours.h"

#include <QtTest>
#include <ctime>

using namespace Qt::StringLiterals;

// Lets the test table carry the two enums as column types, so addColumn() and QFETCH can use them
// by name.
Q_DECLARE_METATYPE(CallingHours::Badge)
Q_DECLARE_METATYPE(CallingHours::Verdict)

// The destination's local time against a calling window: an edge minute on the wrong side, a
// window past midnight read as empty, or a daylight-saving slip would let a call through at
// night or refuse one in the afternoon.
class TestCallingHours : public QObject {
    Q_OBJECT

    // The instant at which it is that local time on 2025-03-12 at the destination.
    static QDateTime at(const QString &local, const QTimeZone &zone) {
        // Handed over in UTC, so evaluate() has to do the conversion itself: 08:59:59 in New York
        // on that day becomes 12:59:59 UTC.
        return QDateTime(QDate(2025, 3, 12), QTime::fromString(local, u"HH:mm:ss"_s), zone).toUTC();
    }

private slots:
    void evaluate_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // Matters only outside the window, where true gives OutsideConfirm and false gives
        // OutsideBlock.
        QTest::addColumn<bool>("allowOverride");
        QTest::addColumn<QString>("local");
        QTest::addColumn<CallingHours::Badge>("badge");
        QTest::addColumn<CallingHours::Verdict>("verdict");
        using B = CallingHours::Badge;
        using V = CallingHours::Verdict;
        // A window from 09:00 to 17:00 with a band of 30 minutes at each end: 09:00 to 09:29 is
        // amber, 09:30 to 16:29 green, 16:30 to 16:59 amber. The start belongs to the window, the
        // end does not.
        const auto day = [](const char *name, const QString &local, B badge, V verdict) {
            QTest::newRow(name) << u"09:00"_s << u"17:00"_s << true << local << badge << verdict;
        };
        day("before opening", u"08:59:59"_s, B::Red, V::OutsideConfirm);
        day("opening minute", u"09:00:00"_s, B::Amber, V::NoObjection);
        day("end of the opening band", u"09:29:00"_s, B::Amber, V::NoObjection);
        day("after the opening band", u"09:30:00"_s, B::Green, V::NoObjection);
        // Cut down to 16:29, which is 31 minutes before closing and so still green; rounding up to
        // 16:30 would turn it amber.
        day("seconds ignored", u"16:29:59"_s, B::Green, V::NoObjection);
        day("closing band", u"16:30:00"_s, B::Amber, V::NoObjection);
        day("last minute", u"16:59:00"_s, B::Amber, V::NoObjection);
        day("closing minute is outside", u"17:00:00"_s, B::Red, V::OutsideConfirm);
        // The start is later than the end, so the window runs through midnight: a time is inside
        // when it is at or after 20:00 or before 08:00.
        const auto night = [](const char *name, const QString &local, B badge, V verdict) {
            QTest::newRow(name) << u"20:00"_s << u"08:00"_s << true << local << badge << verdict;
        };
        night("past midnight, before", u"19:59:00"_s, B::Red, V::OutsideConfirm);
        night("past midnight, opening band", u"20:10:00"_s, B::Amber, V::NoObjection);
        night("past midnight, middle", u"23:00:00"_s, B::Green, V::NoObjection);
        night("past midnight, after midnight", u"03:00:00"_s, B::Green, V::NoObjection);
        night("past midnight, closing band", u"07:45:00"_s, B::Amber, V::NoObjection);
        night("past midnight, close", u"08:00:00"_s, B::Red, V::OutsideConfirm);
        // In 45 minutes the opening band covers 10:00 to 10:29 and the closing band 10:15 to
        // 10:44, so no minute is left for green. At 10:22 both apply.
        QTest::newRow("short window: bands overlap, start") << u"10:00"_s << u"10:45"_s << true << u"10:00:00"_s << B::Amber << V::NoObjection;
        QTest::newRow("short window: bands overlap, middle") << u"10:00"_s << u"10:45"_s << true << u"10:22:00"_s << B::Amber << V::NoObjection;
        QTest::newRow("short window: bands overlap, end") << u"10:00"_s << u"10:45"_s << true << u"10:44:00"_s << B::Amber << V::NoObjection;
        QTest::newRow("outside, no override") << u"09:00"_s << u"17:00"_s << false << u"20:00:00"_s << B::Red << V::OutsideBlock;
        QTest::newRow("inside, no override") << u"09:00"_s << u"17:00"_s << false << u"12:00:00"_s << B::Green << V::NoObjection;
        // Equal times mean neither an empty window nor a full day. There is nothing to judge by,
        // so the call meets no objection even with the override off.
        QTest::newRow("equal ends are no window") << u"09:00"_s << u"09:00"_s << false << u"20:00:00"_s << B::Unknown << V::NoObjection;
        QTest::newRow("missing end") << u"09:00"_s << QString() << false << u"20:00:00"_s << B::Unknown << V::NoObjection;
    }
    void evaluate() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, allowOverride);
        QFETCH(QString, local);
        QFETCH(CallingHours::Badge, badge);
        QFETCH(CallingHours::Verdict, verdict);
        const QTimeZone zone("America/New_York");
        const CallingHours::Window window{CallingHours::parseClock(start), CallingHours::parseClock(end), allowOverride};
        const CallingHours::Evaluation e = CallingHours::evaluate(at(local, zone), zone, window);
        // True also for the rows without a usable window: it tells whether the local time could be
        // worked out, not whether there was a window to compare it with.
        QVERIFY(e.known);
        // The reported local time keeps its seconds, though the judgement leaves them out.
        QCOMPARE(e.localTime.time().toString(u"HH:mm:ss"_s), local);
        QCOMPARE(e.badge, badge);
        QCOMPARE(e.verdict, verdict);
    }

    // The window is judged in the destination's zone, with its own daylight-saving rules:
    // 14:30 UTC is 10:30 in New York on 12 March 2025 (already summer time there) but 09:30 a
    // week earlier.
    void destinationZoneAndDaylightSaving() {
        const QTimeZone zone("America/New_York");
        // Opening at 10:00 puts the two local times, 10:30 and 09:30, on opposite sides, so a
        // fixed offset would get one of them wrong.
        const CallingHours::Window window{QTime(10, 0), QTime(18, 0), false};
        const QDateTime summer(QDate(2025, 3, 12), QTime(14, 30), Qt::UTC);
        const QDateTime winter(QDate(2025, 3, 5), QTime(14, 30), Qt::UTC);
        QCOMPARE(CallingHours::evaluate(summer, zone, window).verdict, CallingHours::Verdict::NoObjection);
        QCOMPARE(CallingHours::evaluate(winter, zone, window).verdict, CallingHours::Verdict::OutsideBlock);
        QCOMPARE(CallingHours::evaluate(winter, zone, window).localTime.time(), QTime(9, 30));
    }

    void invalidZoneOrInstant() {
        const CallingHours::Window window{QTime(9, 0), QTime(17, 0), false};
        // Chosen so that a silent fallback shows: 03:00 UTC is noon in Tokyo, the zone of this
        // process, and would be green, while judging it as UTC would be red. Only Unknown is
        // accepted.
        const QDateTime now(QDate(2025, 3, 12), QTime(3, 0), Qt::UTC);
        for (const CallingHours::Evaluation &e :
             {CallingHours::evaluate(now, QTimeZone(), window),
              CallingHours::evaluate(QDateTime(), QTimeZone("Europe/Paris"), window)}) {
            QVERIFY(!e.known);
            QVERIFY(!e.localTime.isValid());
            QCOMPARE(e.badge, CallingHours::Badge::Unknown);
            QCOMPARE(e.verdict, CallingHours::Verdict::NoObjection);
        }
    }

    void parseClock_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("one-digit hour") << u"9:00"_s << QTime(9, 0);
        QTest::newRow("two-digit hour") << u"09:00"_s << QTime(9, 0);
        // Blanks around the text are dropped and the hour may have one digit. The minute needs
        // two, and "24:00" is refused rather than read as midnight.
        QTest::newRow("blank-padded") << u"  9:00 "_s << QTime(9, 0);
        QTest::newRow("midnight hour") << u"0:05"_s << QTime(0, 5);
        QTest::newRow("last minute") << u"23:59"_s << QTime(23, 59);
        QTest::newRow("24:00") << u"24:00"_s << QTime();
        QTest::newRow("one-digit minute") << u"9:5"_s << QTime();
        QTest::newRow("seconds") << u"09:00:00"_s << QTime();
        QTest::newRow("letter h") << u"9h00"_s << QTime();
        QTest::newRow("dot") << u"9.00"_s << QTime();
        QTest::newRow("empty") << QString() << QTime();
    }
    void parseClock() {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QCOMPARE(CallingHours::parseClock(text), time);
    }

    void badgeName() {
        QCOMPARE(CallingHours::badgeName(CallingHours::Badge::Green), u"green"_s);
        QCOMPARE(CallingHours::badgeName(CallingHours::Badge::Amber), u"amber"_s);
        QCOMPARE(CallingHours::badgeName(CallingHours::Badge::Red), u"red"_s);
        QCOMPARE(CallingHours::badgeName(CallingHours::Badge::Unknown), u"unknown"_s);
        // A value outside the enumerators must still give a usable name.
        QCOMPARE(CallingHours::badgeName(CallingHours::Badge(7)), u"unknown"_s);
    }
};

int main(int argc, char **argv) {
    // Tokyo is far from the zones used in the tests. tzset() makes the C library take up the new
    // value, and both come before any date is computed.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    QCoreApplication app(argc, argv);
    TestCallingHours test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CallingHours.moc"
