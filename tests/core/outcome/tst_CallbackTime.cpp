/*
 * Checks CallbackTime in three steps: whether a zone name is known, what label a zone gets on a
 * date, and what UTC moment a typed date and time becomes. Each function ending in _data fills a
 * table, and Qt Test runs the function of the same name once per row, fetching the columns by
 * name, so names and types must match in both. The rows share no state and can run in any order.
 * Conversion results carry a validity flag beside three texts, and the last test pins those texts
 * as empty when the flag is false.
 */
#include "core/outcome/CallbackTime.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Callback moments typed in the called party's zone. The expected moments are those of the
// zone database as published (New York: EST -05:00, EDT -04:00, changes on 2025-03-09 02:00 and
// 2025-11-02 02:00), not computed here; a label or UTC text off by the zone's offset, a gap or
// repeat resolved the other way, or seconds kept would each show.
class TestCallbackTime : public QObject {
    Q_OBJECT

private slots:
    void knownZone_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("known");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << u"   "_s << false;
        QTest::newRow("not in the database") << u"Mars/Olympus_Mons"_s << false;
        // A real zone apart from the blanks around it, so a lookup that trimmed its input would
        // wrongly answer true.
        QTest::newRow("padded") << u" Asia/Kathmandu "_s << false;
        QTest::newRow("Kathmandu") << u"Asia/Kathmandu"_s << true;
        QTest::newRow("New York") << u"America/New_York"_s << true;
    }
    void knownZone() {
        QFETCH(QString, zone);
        QFETCH(bool, known);
        QCOMPARE(CallbackTime::isKnownZone(zone), known);
    }

    // The label keeps the slash, turns underscores into blanks and takes its offset from the date,
    // so one zone has different labels in January and July.
    void label_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("label");
        const QDate january(2025, 1, 15);
        const QDate july(2025, 7, 15);
        QTest::newRow("New York, January") << u"America/New_York"_s << january << u"America/New York (UTC-05:00)"_s;
        QTest::newRow("New York, July") << u"America/New_York"_s << july << u"America/New York (UTC-04:00)"_s;
        QTest::newRow("half hour") << u"Asia/Kolkata"_s << january << u"Asia/Kolkata (UTC+05:30)"_s;
        // -03:30 is -12600 seconds: dividing gives -3 hours and -30 minutes, so the sign must be
        // written once and the minutes without it.
        QTest::newRow("negative half hour") << u"America/St_Johns"_s << january << u"America/St Johns (UTC-03:30)"_s;
        QTest::newRow("45 minutes") << u"Asia/Kathmandu"_s << july << u"Asia/Kathmandu (UTC+05:45)"_s;
        // Zero still gets a plus sign and both pairs of digits.
        QTest::newRow("zero offset") << u"Europe/London"_s << january << u"Europe/London (UTC+00:00)"_s;
        QTest::newRow("London, July") << u"Europe/London"_s << july << u"Europe/London (UTC+01:00)"_s;
        // The day the clocks go forward at 02:00: the offset in force at noon.
        QTest::newRow("change day") << u"America/New_York"_s << QDate(2025, 3, 9) << u"America/New York (UTC-04:00)"_s;
        // QString() equals any empty string in QCOMPARE, so these rows ask for no text, whether
        // null or merely empty.
        QTest::newRow("unknown zone") << u"Nowhere/Town"_s << january << QString();
        QTest::newRow("empty zone") << QString() << january << QString();
    }
    void label() {
        QFETCH(QString, zone);
        QFETCH(QDate, date);
        QFETCH(QString, label);
        QCOMPARE(CallbackTime::labelFor(zone, date), label);
    }

    // Without a valid date the label is today's: Kathmandu has had one offset for decades.
    void labelWithoutDateIsToday() {
        QCOMPARE(CallbackTime::labelFor(u"Asia/Kathmandu"_s, QDate()), u"Asia/Kathmandu (UTC+05:45)"_s);
        // A missing date doesn't bypass the zone check.
        QCOMPARE(CallbackTime::labelFor(u"Nowhere/Town"_s, QDate()), QString());
    }

    void convert_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("atUtc");
        // The label follows the day's noon, not the converted moment: the repeated hour converts
        // at -04:00, yet its label says UTC-05:00.
        QTest::addColumn<QString>("label");
        QTest::newRow("winter") << QDate(2025, 1, 15) << QTime(9, 30) << u"America/New_York"_s
                                << u"2025-01-15T14:30:00Z"_s << u"America/New York (UTC-05:00)"_s;
        // Cut, not rounded: 09:30:45.500 rounded to the minute would give 14:31Z.
        QTest::newRow("seconds dropped") << QDate(2025, 1, 15) << QTime(9, 30, 45, 500) << u"America/New_York"_s
                                         << u"2025-01-15T14:30:00Z"_s << u"America/New York (UTC-05:00)"_s;
        QTest::newRow("summer") << QDate(2025, 7, 4) << QTime(18, 0) << u"America/New_York"_s
                                << u"2025-07-04T22:00:00Z"_s << u"America/New York (UTC-04:00)"_s;
        // 02:30 does not exist that night: read with the offset before the change (-05:00), it
        // is the moment the clocks show 03:30.
        QTest::newRow("skipped hour") << QDate(2025, 3, 9) << QTime(2, 30) << u"America/New_York"_s
                                      << u"2025-03-09T07:30:00Z"_s << u"America/New York (UTC-04:00)"_s;
        // 03:00 at -04:00 is 07:00Z, half an hour before the skipped 02:30 above, so typed order
        // and UTC order can differ around the gap.
        QTest::newRow("just after the gap") << QDate(2025, 3, 9) << QTime(3, 0) << u"America/New_York"_s
                                            << u"2025-03-09T07:00:00Z"_s << u"America/New York (UTC-04:00)"_s;
        // 01:30 happens twice: the first, still at -04:00.
        QTest::newRow("repeated hour") << QDate(2025, 11, 2) << QTime(1, 30) << u"America/New_York"_s
                                       << u"2025-11-02T05:30:00Z"_s << u"America/New York (UTC-05:00)"_s;
        // 02:30 comes once that day, after the change, so -05:00 gives 07:30Z.
        QTest::newRow("after the repeat") << QDate(2025, 11, 2) << QTime(2, 30) << u"America/New_York"_s
                                          << u"2025-11-02T07:30:00Z"_s << u"America/New York (UTC-05:00)"_s;
        // 03:00 less 5:45 falls on the previous day at 21:15, so the UTC date must move too.
        QTest::newRow("day before in UTC") << QDate(2025, 1, 15) << QTime(3, 0) << u"Asia/Kathmandu"_s
                                           << u"2025-01-14T21:15:00Z"_s << u"Asia/Kathmandu (UTC+05:45)"_s;
        // Past moments convert like others, and midnight is a valid time, unlike the null QTime()
        // refused below.
        QTest::newRow("in the past") << QDate(2001, 2, 3) << QTime(0, 0) << u"Europe/London"_s
                                     << u"2001-02-03T00:00:00Z"_s << u"Europe/London (UTC+00:00)"_s;
    }
    void convert() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, zone);
        QFETCH(QString, atUtc);
        QFETCH(QString, label);
        const CallbackTime result = CallbackTime::convert(date, time, zone);
        // QVERIFY leaves the function on failure, so the texts are compared only for a valid
        // result.
        QVERIFY(result.valid);
        QCOMPARE(result.atUtc, atUtc);
        // The zone comes back exactly as given, underscore included, unlike in the label.
        QCOMPARE(result.timeZone, zone);
        QCOMPARE(result.label, label);
    }

    void invalidInput_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("zone");
        QTest::newRow("no date") << QDate() << QTime(9, 30) << u"America/New_York"_s;
        QTest::newRow("no time") << QDate(2025, 1, 15) << QTime() << u"America/New_York"_s;
        // QTime's constructor makes hour 25 an invalid time, not 01:00 on the next day.
        QTest::newRow("time out of range") << QDate(2025, 1, 15) << QTime(25, 0) << u"America/New_York"_s;
        QTest::newRow("empty zone") << QDate(2025, 1, 15) << QTime(9, 30) << QString();
        QTest::newRow("unknown zone") << QDate(2025, 1, 15) << QTime(9, 30) << u"Nowhere/Town"_s;
    }
    void invalidInput() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, zone);
        const CallbackTime result = CallbackTime::convert(date, time, zone);
        QVERIFY(!result.valid);
        QVERIFY(result.atUtc.isEmpty());
        // Holds even where the zone itself was good, as in the rows lacking a date or time: a
        // refused input leaves no partial result.
        QVERIFY(result.timeZone.isEmpty());
        QVERIFY(result.label.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCallbackTime)
#include "tst_CallbackTime.moc"
