// The UI facade's helpers for dates, times and durations, the shared-pointer factory and SDK
// strings; its other cases are in tst_UtilsText.cpp, tst_UtilsFiles.cpp, tst_UtilsCountries.cpp
// and tst_UtilsDesktop.cpp.
#include "tst_Utils.h"

// With dots the text is a clock up to the last second of a day and a rounded-off count of days,
// weeks, months or years from there on. Without dots it is a list of units.
void TestUtils::formatElapsedTime_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("dots");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << true << u"00:00"_s;
    QTest::newRow("59 s") << 59 << true << u"00:59"_s;
    QTest::newRow("last minute of the hour") << 3599 << true << u"59:59"_s;
    // The hour field appears at 3600 s; one second less still gives the two-field form.
    QTest::newRow("one hour shows hours") << 3600 << true << u"01:00:00"_s;
    QTest::newRow("ten hours") << 36000 << true << u"10:00:00"_s;
    QTest::newRow("last second of the day") << 86399 << true << u"23:59:59"_s;
    // From 86400 s on the clock gives way to words, with a form of its own for one.
    QTest::newRow("one day") << 86400 << true << u"one day"_s;
    QTest::newRow("two days") << 172800 << true << u"2 days"_s;
    QTest::newRow("one week") << 604800 << true << u"one week"_s;
    // A month counts as 30 days: 30 × 86400 = 2592000.
    QTest::newRow("one month") << 2592000 << true << u"one month"_s;
    // A year is twelve such months, 360 days: 12 × 2592000 = 31104000.
    QTest::newRow("one year") << 31104000 << true << u"one year"_s;
    QTest::newRow("two years") << 62208000 << true << u"2 years"_s;
    QTest::newRow("no dots, seconds") << 5 << false << u"5s"_s;
    QTest::newRow("no dots, zero") << 0 << false << u"0s"_s;
    QTest::newRow("no dots, whole minute") << 60 << false << u"1min 0s"_s;
    QTest::newRow("no dots, minute and seconds") << 65 << false << u"1min 5s"_s;
    // 3605 s is 1 h, 0 min and 5 s: a zero minute is left out, while the rows around it show that
    // zero seconds are kept.
    QTest::newRow("no dots, no minutes shown") << 3605 << false << u"1h 5s"_s;
    QTest::newRow("no dots, hour and minute") << 3660 << false << u"1h 1min 0s"_s;
}

void TestUtils::formatElapsedTime() {
    QFETCH(int, seconds);
    QFETCH(bool, dots);
    QFETCH(QString, text);
    QCOMPARE(Utils::formatElapsedTime(seconds, dots), text);
}

// An empty format leaves the choice of the date's form to formatDate, which depends on how far the
// day lies from today.
void TestUtils::formatDate_data() {
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<bool>("includeTime");
    QTest::addColumn<bool>("includeDateIfToday");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    const QDate today = QDate::currentDate();
    // A day of this year that is neither today nor yesterday.
    const QDate other(today.year(), std::abs(today.month() - 3) < 1 ? 9 : 3, 5);
    // The day is 5 September when run in March and 5 March otherwise, so the month's name has to
    // be looked up rather than written out.
    const QString month = QLocale().monthName(other.month());
    // An invalid date gives an empty text even though date and time are both asked for.
    QTest::newRow("invalid") << QDateTime() << true << true << QString() << QString();
    QTest::newRow("today") << QDateTime(today, QTime(14, 5)) << true << true << QString() << u"Today | 14:05"_s;
    // The flag drops the word for the day and leaves the time; it matters just for a date that is
    // today.
    QTest::newRow("today, time alone") << QDateTime(today, QTime(14, 5)) << true << false << QString() << u"14:05"_s;
    QTest::newRow("today, day alone") << QDateTime(today, QTime(14, 5)) << false << true << QString() << u"Today"_s;
    QTest::newRow("yesterday") << QDateTime(today.addDays(-1), QTime(9, 12)) << true << true << QString()
                               << u"Yesterday | 09:12"_s;
    // The year is left out of a date in the current year and written for an earlier one.
    QTest::newRow("this year") << QDateTime(other, QTime(10, 0)) << true << true << QString()
                               << u"05 %1 | 10:00"_s.arg(month);
    QTest::newRow("this year, day alone") << QDateTime(other, QTime(10, 0)) << false << true << QString()
                                          << u"05 %1"_s.arg(month);
    QTest::newRow("earlier year") << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << true << true << QString()
                                  << u"05 March 2024 | 10:00"_s;
    // The caller's format replaces the date part; the time is still added after the bar.
    QTest::newRow("caller's format") << QDateTime(QDate(2024, 3, 5), QTime(10, 0)) << true << true << u"dd/MM"_s
                                     << u"05/03 | 10:00"_s;
    // Shown at its own wall clock, not converted to the local zone.
    QTest::newRow("other zone keeps its wall clock")
        << QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone("America/New_York")) << true << true << QString()
        << u"05 March 2024 | 23:30"_s;
}

// In the last row a conversion to Paris would show: 23:30 in New York on 5 March 2024 is 05:30 on
// 6 March there, so both day and hour would be wrong.
void TestUtils::formatDate() {
    QFETCH(QDateTime, date);
    QFETCH(bool, includeTime);
    QFETCH(bool, includeDateIfToday);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(Utils::formatDate(date, includeTime, includeDateIfToday, format), text);
}

void TestUtils::formatDateElapsedTime_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    // The year is left out when it is the current one, and that is judged by the real clock, not
    // by the fixed now of the test. Eight days before 12 March is 4 March.
    const QString eighthDay = QDate::currentDate().year() == 2025 ? u"04 March"_s : u"04 March 2025"_s;
    QTest::newRow("seconds") << qint64(30) << u"30 s"_s;
    QTest::newRow("minutes") << qint64(5 * 60) << u"5 m"_s;
    // 12000 s is 3 h 20 min; just the largest unit is written.
    QTest::newRow("hours, minutes dropped") << qint64(3 * 3600 + 20 * 60) << u"3 h"_s;
    QTest::newRow("two days: weekday") << qint64(2 * 86400) << u"Monday"_s;
    // Seven days back is again a Wednesday, the same name as the fixed now; one day more switches
    // to the date.
    QTest::newRow("seven days: still the weekday") << qint64(7 * 86400) << u"Wednesday"_s;
    QTest::newRow("eight days: the date") << qint64(8 * 86400) << eighthDay;
}

// Against a fixed now, Wednesday 12 March 2025 at noon.
void TestUtils::formatDateElapsedTime() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    const QDateTime now = paris(2025, 3, 12, 12, 0);
    QCOMPARE(Utils::formatDateElapsedTime(now.addSecs(-secondsAgo), now), text);
}

// The same duration can read differently at another time of day: what counts is whether its end
// still falls on the current day.
void TestUtils::formatDuration_data() {
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds at noon") << 5000 << paris(2025, 3, 12, 12, 0) << u"00:05"_s;
    QTest::newRow("an hour at ten") << 3600000 << paris(2025, 3, 12, 10, 0) << u"01:00:00"_s;
    // 23:59:30 plus 60 s is 00:00:30 on the next day, so the text names the day instead of showing
    // 01:00.
    QTest::newRow("a minute past midnight") << 60000 << paris(2025, 3, 12, 23, 59, 30) << u"Tomorrow"_s;
    // 23:00 on the 12th plus 25 hours is midnight at the start of the 14th: two calendar days on,
    // though little more than one day of time.
    QTest::newRow("25 hours at 23:00") << 25 * 3600000 << paris(2025, 3, 12, 23, 0) << u"2 days"_s;
    QTest::newRow("zero") << 0 << paris(2025, 3, 12, 12, 0) << u"00:00"_s;
    QTest::newRow("past its end") << -5000 << paris(2025, 3, 12, 12, 0) << u"00:00"_s;
    // Two seconds past midnight minus five seconds falls on the day before. The negative duration
    // has to be caught first, or the day difference of -1 would decide the text.
    QTest::newRow("past its end after midnight") << -5000 << paris(2025, 3, 12, 0, 0, 2) << u"00:00"_s;
}

void TestUtils::formatDuration() {
    QFETCH(int, durationMs);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(Utils::formatDuration(durationMs, now), text);
}

void TestUtils::dateTexts() {
    const QDateTime other(QDate(2025, 3, 5), QTime(14, 5, 9));
    QCOMPARE(Utils::toDateTimeString(other), u"2025/03/05 14:05:09"_s);
    // Today: the time alone, whatever format is asked.
    const QDateTime today(QDate::currentDate(), QTime(8, 7, 6));
    // Asking for the year alone shows that the format is really ignored, as the result is still
    // the full time.
    QCOMPARE(Utils::toDateTimeString(today, u"yyyy"_s), u"08:07:06"_s);
    QCOMPARE(Utils::toTimeString(other), u"14:05:09"_s);
    QCOMPARE(Utils::toTimeString(other, u"hh:mm"_s), u"14:05"_s);
    QCOMPARE(Utils::formatTime(other), u"14:05"_s);
    QCOMPARE(Utils::toDateString(other), u"Wed 5 March 2025"_s);
    // The overload for a plain date has another default form than the one for a date-time: no
    // year, and a comma after the day.
    QCOMPARE(Utils::toDateString(other.date()), u"Wed 5, March"_s);
    QCOMPARE(Utils::toDateString(other.date(), u"d/M"_s), u"5/3"_s);
    QCOMPARE(Utils::toDateDayString(other), u"5"_s);
    QCOMPARE(Utils::toDateHourString(other), u"14:05"_s);
    QCOMPARE(Utils::toDateDayNameString(other), u"Wed"_s);
    QCOMPARE(Utils::toDateMonthString(other), u"March"_s);
    QCOMPARE(Utils::toDateMonthAndYearString(other), u"March 2025"_s);
    // A 24-hour clock in a locale that writes 12-hour times by default.
    QLocale::setDefault(QLocale(u"en_US"_s));
    QCOMPARE(Utils::toDateHourString(QDateTime(QDate(2025, 3, 5), QTime(21, 5))), u"21:05"_s);
    // The default locale is shared by the whole process, and other cases expect English names in
    // the British form, so it is put back.
    QLocale::setDefault(QLocale(u"en_GB"_s));
}

void TestUtils::secsTo_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("seconds");
    QTest::newRow("forward") << u"09:00"_s << u"10:30"_s << 5400;
    // An end before the start gives a negative count; it is not taken as a time on the next day,
    // which would be 82800.
    QTest::newRow("backward") << u"10:00"_s << u"09:00"_s << -3600;
    QTest::newRow("start not a time") << u"9h"_s << u"10:00"_s << 0;
    // An hour of 25 is out of range and fails to parse. The result 0 is also that of two equal
    // times, so a caller cannot tell the two apart.
    QTest::newRow("end not a time") << u"09:00"_s << u"25:00"_s << 0;
    QTest::newRow("empty") << QString() << QString() << 0;
}

void TestUtils::secsTo() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, seconds);
    QCOMPARE(Utils::secsTo(start, end), seconds);
}

void TestUtils::dateTests() {
    const QDate today = QDate::currentDate();
    QVERIFY(Utils::isCurrentDay(today));
    QVERIFY(!Utils::isCurrentDay(today.addDays(1)));
    QVERIFY(Utils::isCurrentMonth(today));
    // The same month a year ago does not count: the year is compared along with the month.
    QVERIFY(!Utils::isCurrentMonth(today.addYears(-1)));
    QVERIFY(Utils::isCurrentYear(today));
    QVERIFY(!Utils::isCurrentYear(today.addYears(1)));
    QVERIFY(Utils::datesAreEqual(QDate(2025, 3, 5), QDate(2025, 3, 5)));
    QVERIFY(!Utils::datesAreEqual(QDate(2025, 3, 5), QDate(2024, 3, 5)));
    QVERIFY(Utils::dateIsInMonth(QDate(2025, 1, 31), 1, 2025));
    QVERIFY(Utils::dateIsInMonth(QDate(2025, 12, 1), 12, 2025));
    // Months are numbered from 1, unlike in JavaScript, where they start at 0; December must not
    // be matched by 0.
    QVERIFY(!Utils::dateIsInMonth(QDate(2025, 12, 1), 0, 2025));
    QVERIFY(!Utils::dateIsInMonth(QDate(2025, 12, 1), 12, 2024));
    QCOMPARE(Utils::getYear(QDate(1999, 2, 3)), 1999);
    // Read in the date-time's own zone: far east of here the date may differ from ours.
    const QDateTime east = QDateTime::currentDateTime().toTimeZone(QTimeZone("Pacific/Kiritimati"));
    QVERIFY(Utils::isCurrentDay(east));
    QVERIFY(!Utils::isCurrentDay(east.addDays(-1)));
    // This zone is 25 hours behind the one above, so at any moment the two have different dates
    // and at least one differs from the local date. Comparing with the local date alone would
    // therefore fail for one of them.
    const QDateTime west = QDateTime::currentDateTime().toTimeZone(QTimeZone("Pacific/Pago_Pago"));
    QVERIFY(Utils::isCurrentDay(west));
}

void TestUtils::dateArithmetic() {
    // 22:00 in winter time is 21:00 UTC, and 23:00 the next day in summer time is 21:00 UTC again,
    // which makes the 24 hours below.
    const QDateTime start = paris(2025, 3, 29, 22, 0);
    // Across the spring change: 25 hours on the wall clock, 24 of real time, one calendar day.
    const QDateTime end = paris(2025, 3, 30, 23, 0);
    QCOMPARE(Utils::timeOffset(start, end), 24 * 3600);
    QCOMPARE(Utils::daysOffset(start, end), 1);
    QCOMPARE(Utils::daysOffset(end, start), -1);
    // Two minutes apart but on either side of midnight: dates are counted, not spans of 24 hours.
    QCOMPARE(Utils::daysOffset(paris(2025, 3, 12, 23, 59), paris(2025, 3, 13, 0, 1)), 1);
    QCOMPARE(Utils::timeOffset(QTime(10, 0), QTime(9, 0)), -3600);
    QCOMPARE(Utils::addSecs(start, 3600), paris(2025, 3, 29, 23, 0));
    QCOMPARE(Utils::addYears(start, 1).date(), QDate(2026, 3, 29));
    QVERIFY(Utils::getCurrentDateTimeUtc().timeSpec() == Qt::UTC);
    QCOMPARE(Utils::getCurrentDateTimeLocal().timeZone(), QTimeZone::systemTimeZone());
}

void TestUtils::createDateTime_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QDateTime>("utc");
    // The winter and summer rows give the UTC time for the full hour; the test adds the 30 minutes
    // to them. The two rows around the clock changes already include theirs.
    QTest::newRow("winter") << QDate(2025, 1, 15) << 10 << QDateTime(QDate(2025, 1, 15), QTime(9, 0), Qt::UTC);
    QTest::newRow("summer") << QDate(2025, 7, 15) << 10 << QDateTime(QDate(2025, 7, 15), QTime(8, 0), Qt::UTC);
    // 02:30 does not exist on 30 March: read with the offset before the change (+1).
    QTest::newRow("skipped hour") << QDate(2025, 3, 30) << 2 << QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC);
    // 02:30 comes twice on 26 October: the first, with the offset before the change (+2).
    QTest::newRow("repeated hour") << QDate(2025, 10, 26) << 2
                                   << QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC);
}

void TestUtils::createDateTime() {
    QFETCH(QDate, date);
    QFETCH(int, hour);
    QFETCH(QDateTime, utc);
    const QDateTime made = Utils::createDateTime(date, hour, 30);
    // For 10:30 in winter the expected time is 09:00 plus 30 minutes, so 09:30 UTC; in summer it
    // is 08:30. Rows with another hour are compared as they stand.
    QCOMPARE(made.toUTC(), utc.addSecs(hour == 10 ? 30 * 60 : 0));
    QCOMPARE(made.time().second(), 0);
    // The result carries the zone itself, not a bare offset, so later arithmetic on it still
    // follows the clock changes.
    QCOMPARE(made.timeZone(), QTimeZone::systemTimeZone());
    const QDateTime tokyo = Utils::createDateTime(QDate(2025, 1, 15), 10, 0, QTimeZone("Asia/Tokyo"));
    // Tokyo is nine hours ahead of UTC, so 10:00 there is 01:00. The given zone replaces the
    // system zone.
    QCOMPARE(tokyo.toUTC(), QDateTime(QDate(2025, 1, 15), QTime(1, 0), Qt::UTC));
}

void TestUtils::offsettedUtc() {
    const QDateTime summer = paris(2025, 7, 1, 14, 5);
    const QDateTime shifted = Utils::getOffsettedUTC(summer);
    QCOMPARE(shifted, summer); // the same instant
    QCOMPARE(shifted.timeSpec(), Qt::OffsetFromUTC);
    // Paris is two hours ahead in July: 2 × 3600.
    QCOMPARE(shifted.offsetFromUtc(), 7200);
    QCOMPARE(shifted.time(), QTime(14, 5));
    // In UTC this is still 23:30 on 31 December, so converting to plain UTC would lose the local
    // day.
    QCOMPARE(Utils::getOffsettedUTC(paris(2025, 1, 1, 0, 30)).date(), QDate(2025, 1, 1));
}

// The arguments go to the constructor as they are. The missing parent matters because the shared
// pointer owns the object, and a parent would delete it a second time.
void TestUtils::makeQObjectPtrForwardsArgumentsWithoutParent() {
    auto object = Utils::makeQObject_ptr<SafeObject>(QVariant(5));
    QVERIFY(object);
    QCOMPARE(object->getValue(), QVariant(5));
    QCOMPARE(object->parent(), nullptr);
}

void TestUtils::lastOwnerDefersDeletion() {
    auto object = Utils::makeQObject_ptr<QObject>();
    QPointer<QObject> alive(object.get());
    object.reset();
    // Deleted through the event loop, not in place.
    QVERIFY(alive);
    // The wait runs the event loop, which carries out the deferred deletion.
    QTRY_VERIFY(alive.isNull());
}

void TestUtils::releasedInAnotherThreadIsDeletedInItsOwn() {
    QThread worker;
    // The deferred deletion is served by the event loop of the object's own thread, so the worker
    // must be running.
    worker.start();
    auto object = Utils::makeQObject_ptr<QObject>();
    object->moveToThread(&worker);
    std::atomic<QThread *> deletedIn{nullptr};
    // Direct, so that the lambda runs in the thread that deletes. The receiver lives in the test
    // thread, and an automatic connection would queue the call and record that thread instead.
    connect(
        object.get(), &QObject::destroyed, this,
        [&deletedIn]() { deletedIn = QThread::currentThread(); }, Qt::DirectConnection);
    object.reset(); // the last owner lets go in the test thread
    QTRY_COMPARE(deletedIn.load(), &worker);
    // The loop is stopped after the deletion has been seen, and the thread has to end before its
    // QThread object is destroyed.
    worker.quit();
    QVERIFY(worker.wait(5000));
}

// The SDK takes UTF-8; a text outside Latin-1 must survive the round trip.
void TestUtils::sdkStringRoundTrip() {
    // The text has an accented Latin letter, Cyrillic, and an emoji that takes two UTF-16 units
    // and four bytes in UTF-8.
    const QString text = QStringLiteral("Zo\u00eb \u041c\u0430\u0448\u0430 \U0001F600");
    const std::string sdk = Utils::appStringToCoreString(text);
    // The bytes are checked on their own, since a round trip alone would also succeed with another
    // encoding used both ways.
    QCOMPARE(QByteArray::fromStdString(sdk), text.toUtf8());
    QCOMPARE(Utils::coreStringToAppString(sdk), text);
    QCOMPARE(Utils::coreStringToAppString(std::string()), QString());
}

int main(int argc, char *argv[]) {
    // A fixed zone with daylight saving time and a fixed English locale.
    qputenv("TZ", "Europe/Paris");
    // Makes the C library take up the new zone, before the application starts and a date is
    // formatted.
    tzset();
    QLocale::setDefault(QLocale(u"en_GB"_s));
    // Besides the GUI classes this supplies what the deferred deletions need: an event loop in the
    // main thread.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"ruruutils"_s);
    TestUtils test;
    return QTest::qExec(&test, argc, argv);
}
