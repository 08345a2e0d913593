/*
 * Feeds hand-written JSON bodies to PreDialContext::parse and checks the optional it returns, then
 * the flag and value held for each field. Whole bodies, good fields, malformed fields and limit
 * values each have their own test, and most bodies are built by json(), which wraps a list of
 * members in braces. The last tests cover the PreDialFields helpers that turn an instant into the
 * text of a card. Those depend on the process's zone and locale, so main fixes both before any
 * test runs.
 */
#include "tool/predial/PreDialContext.h"

#include <QtTest>
#include <ctime>

using namespace Qt::StringLiterals;

// The platform's reply read field by field: a field of the wrong type or form must stay absent
// without taking the others with it, and only an unusable body yields nothing.
class TestPreDialContext : public QObject {
    Q_OBJECT

    static QByteArray json(const QString &members) { return (u"{"_s + members + u"}"_s).toUtf8(); }

private slots:
    // Two expectations are kept apart: a body can be readable and still hold nothing of use, as
    // "{}" does. A row that is not readable must expect false in both columns, since wholeBody()
    // has no context to ask then.
    void wholeBody_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable"); // a context at all: an object within the size
        QTest::addColumn<bool>("anyPresent");
        // json() adds its closing brace straight after the open quote of "pad", so that brace
        // becomes the first character of the pad text. The x's fill the room left, less 2 bytes
        // for the final quote and brace, which makes the body exactly MaxBodyBytes long and still
        // valid JSON.
        QByteArray padded = json(u"\"bestTime\":\"mornings\",\"pad\":\""_s);
        padded += QByteArray(PreDialContext::MaxBodyBytes - padded.size() - 2, 'x') + "\"}";
        QCOMPARE(padded.size(), PreDialContext::MaxBodyBytes);
        QTest::newRow("65536 bytes") << padded << true << true;
        // A space after the opening brace is legal JSON, so only the size can make this body
        // unreadable. The insert works on a copy and leaves the row above at its length.
        QTest::newRow("65537 bytes") << QByteArray(padded).insert(1, ' ') << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("null") << QByteArray("null") << false << false;
        // Valid JSON with a usable object inside, but the top level is not an object, and parse
        // does not look into it.
        QTest::newRow("array") << QByteArray("[{\"dnc\":true}]") << false << false;
        QTest::newRow("truncated") << QByteArray("{\"dnc\":tr") << false << false;
        QTest::newRow("a proxy's page") << QByteArray("<html><body>Gateway Timeout</body></html>") << false << false;
        QTest::newRow("empty object") << QByteArray("{}") << true << false;
        QTest::newRow("only bestTime") << json(u"\"bestTime\":\"after 6pm\""_s) << true << true;
        // Each member fails in its own way: a text where a boolean is needed, a line type outside
        // the accepted words, and a name the parser does not know. The body stays readable with no
        // field present.
        QTest::newRow("nothing usable") << json(u"\"dnc\":\"true\",\"lineType\":\"cell\",\"other\":1"_s) << true << false;
    }
    void wholeBody() {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        QFETCH(bool, anyPresent);
        const std::optional<PreDialContext> context = PreDialContext::parse(body);
        QCOMPARE(context.has_value(), readable);
        // The left operand guards the right: without a context the expression is false and
        // anyPresent() is not called.
        QCOMPARE(context && context->anyPresent(), anyPresent);
    }

    void fields() {
        // Dereferenced unchecked, so the body must stay a valid object. The values are untidy but
        // acceptable: blanks and capitals around words, a time with an offset, a count written as
        // 2.0, an hour of one digit, an outcome of 250 characters.
        const PreDialContext c = *PreDialContext::parse(json(
            u"\"lineType\":\"  MOBILE \",\"dnc\":false,\"outgoingHealth\":\"Fair\",\"bestTime\":\" evenings \","
            u"\"history\":{\"lastCallAt\":\"2025-03-01T14:05:00+02:00\",\"callbackAt\":\"2025-03-02T09:00:00.250Z\","
            u"\"attemptsToday\":2.0,\"lastOutcome\":\"%1\"},"
            u"\"callingHours\":{\"start\":\"8:00\",\"end\":\"20:00\"}"_s.arg(QString(250, u'o'))));
        QVERIFY(c.lineType.present);
        QCOMPARE(c.lineType.value, u"mobile"_s);
        QVERIFY(c.dnc.present);
        QCOMPARE(c.dnc.value, false);
        QCOMPARE(c.outgoingHealth.value, u"fair"_s);
        QCOMPARE(c.bestTime.value, u"evenings"_s);
        // 14:05 at +02:00 is 12:05 UTC. QDateTime compares instants, whatever their zones, so the
        // time spec needs the separate check that follows.
        QCOMPARE(c.lastCallAt.value, QDateTime(QDate(2025, 3, 1), QTime(12, 5), Qt::UTC));
        QCOMPARE(c.lastCallAt.value.timeSpec(), Qt::UTC);
        QCOMPARE(c.callbackAt.value, QDateTime(QDate(2025, 3, 2), QTime(9, 0, 0, 250), Qt::UTC));
        QCOMPARE(c.attemptsToday.value, 2);
        // The 250 characters are cut to 200; a long outcome is shortened and not dropped.
        QCOMPARE(c.lastOutcome.value, QString(200, u'o'));
        QVERIFY(c.callingHours.present);
        QCOMPARE(c.callingHours.value.start, QTime(8, 0));
        QCOMPARE(c.callingHours.value.end, QTime(20, 0));
        // The body gives no allowOverride, and a missing one counts as true.
        QVERIFY(c.callingHours.value.allowOverride);
    }

    // One malformed value per row: that field is absent, the sibling "dnc" still counts.
    void malformedField_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("field");
        QTest::newRow("lineType not accepted") << u"\"lineType\":\"cell\""_s << u"lineType"_s;
        QTest::newRow("lineType number") << u"\"lineType\":1"_s << u"lineType"_s;
        // The count sits in an object inside an array, so "history" has the wrong type and nothing
        // is read from it.
        QTest::newRow("history array") << u"\"history\":[{\"attemptsToday\":1}]"_s << u"attempts"_s;
        QTest::newRow("lastCallAt word") << u"\"history\":{\"lastCallAt\":\"yesterday\"}"_s << u"lastCall"_s;
        QTest::newRow("lastCallAt number") << u"\"history\":{\"lastCallAt\":1740837900}"_s << u"lastCall"_s;
        // Only whole numbers count: 2.5 is refused here, while fields() expects 2.0 to give 2.
        QTest::newRow("attempts fraction") << u"\"history\":{\"attemptsToday\":2.5}"_s << u"attempts"_s;
        QTest::newRow("attempts negative") << u"\"history\":{\"attemptsToday\":-1}"_s << u"attempts"_s;
        // One above the highest count accepted; boundaryValues() holds the other side, 10000.
        QTest::newRow("attempts too many") << u"\"history\":{\"attemptsToday\":10001}"_s << u"attempts"_s;
        QTest::newRow("attempts as text") << u"\"history\":{\"attemptsToday\":\"2\"}"_s << u"attempts"_s;
        QTest::newRow("lastOutcome blanks") << u"\"history\":{\"lastOutcome\":\"   \"}"_s << u"lastOutcome"_s;
        QTest::newRow("health not accepted") << u"\"outgoingHealth\":\"excellent\""_s << u"health"_s;
        // A window that starts when it ends is not taken as empty or as the whole day: the field
        // is absent.
        QTest::newRow("hours equal ends") << u"\"callingHours\":{\"start\":\"08:00\",\"end\":\"08:00\"}"_s << u"hours"_s;
        // Hours of the day run from 0 to 23, so 24:00 is no time, and one bad end drops both.
        QTest::newRow("hours 24:00") << u"\"callingHours\":{\"start\":\"24:00\",\"end\":\"08:00\"}"_s << u"hours"_s;
        QTest::newRow("hours as number") << u"\"callingHours\":{\"start\":800,\"end\":\"20:00\"}"_s << u"hours"_s;
    }
    void malformedField() {
        QFETCH(QString, member);
        QFETCH(QString, field);
        // The row's member goes first and "dnc" after it, so a parser that gave up at the
        // malformed value would miss "dnc" and fail the next check.
        const PreDialContext c = *PreDialContext::parse(json(member + u",\"dnc\":true"_s));
        QVERIFY(c.dnc.present && c.dnc.value);
        const QHash<QString, bool> present = {
            {u"lineType"_s, c.lineType.present},     {u"lastCall"_s, c.lastCallAt.present},
            {u"lastOutcome"_s, c.lastOutcome.present}, {u"attempts"_s, c.attemptsToday.present},
            {u"callback"_s, c.callbackAt.present},   {u"bestTime"_s, c.bestTime.present},
            {u"health"_s, c.outgoingHealth.present}, {u"hours"_s, c.callingHours.present}};
        // value() gives false for a key the hash lacks, so without this check a misspelt field
        // name in a row would pass as an absent field.
        QVERIFY(present.contains(field));
        QVERIFY2(!present.value(field), qPrintable(field));
    }

    void boundaryValues() {
        QCOMPARE(PreDialContext::parse(json(u"\"history\":{\"attemptsToday\":0}"_s))->attemptsToday.present, true);
        QCOMPARE(PreDialContext::parse(json(u"\"history\":{\"attemptsToday\":10000}"_s))->attemptsToday.value, 10000);
        // Neither the text "true" nor null is read as a boolean. Absent differs from false here:
        // false says the number is not listed, absent says nothing.
        QCOMPARE(PreDialContext::parse(json(u"\"dnc\":\"true\""_s))->dnc.present, false);
        QCOMPARE(PreDialContext::parse(json(u"\"dnc\":null"_s))->dnc.present, false);
        const auto noOverride = *PreDialContext::parse(
            json(u"\"callingHours\":{\"start\":\"8:00\",\"end\":\"20:00\",\"allowOverride\":false}"_s));
        QCOMPARE(noOverride.callingHours.value.allowOverride, false);
        // An allowOverride that is not a boolean falls back to the default, true, and does not
        // cost the field its two hours.
        const auto textOverride = *PreDialContext::parse(
            json(u"\"callingHours\":{\"start\":\"8:00\",\"end\":\"20:00\",\"allowOverride\":\"no\"}"_s));
        QCOMPARE(textOverride.callingHours.value.allowOverride, true);
        // "unknown" is itself an accepted line type, unlike "cell" in the malformed rows.
        QCOMPARE(PreDialContext::parse(json(u"\"lineType\":\"unknown\""_s))->lineType.value, u"unknown"_s);
    }

    void fieldKeysAndStamp() {
        // Lists compare element by element, so the order of the keys is checked as well as their
        // names.
        QCOMPARE(PreDialFields::fieldKeys(),
                 (QStringList{u"lineType"_s, u"lastCall"_s, u"lastOutcome"_s, u"attempts"_s, u"callback"_s, u"dnc"_s,
                              u"bestTime"_s, u"health"_s, u"hours"_s}));
        // The machine's zone is Europe/Paris (UTC+1 in March): the stamp is local time.
        QCOMPARE(PreDialFields::shortStamp(QDateTime(QDate(2025, 3, 1), QTime(12, 5), Qt::UTC)),
                 u"1 Mar, 13:05"_s);
        QVERIFY(PreDialFields::shortStamp(QDateTime()).isEmpty());
    }

    // A time on the card reads in the zone it names: the destination's when known (its own
    // daylight saving applied), else the machine's, said as such; never a bare clock.
    void zonedStamp_data() {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // 19:00 UTC less 5 hours in winter, and in the next row 18:00 UTC less 4 in summer, both
        // read 14:00. A fixed offset would get one of the two wrong.
        QTest::newRow("New York in winter") << QDateTime(QDate(2027, 1, 5), QTime(19, 0), Qt::UTC) << u"America/New_York"_s
                                            << u"New York"_s << u"5 Jan, 14:00 New York time"_s;
        QTest::newRow("New York in summer") << QDateTime(QDate(2026, 7, 5), QTime(18, 0), Qt::UTC) << u"America/New_York"_s
                                            << u"New York"_s << u"5 Jul, 14:00 New York time"_s;
        // 02:23 UTC on the 31st is 21:23 on the 30th in New York, so the date must be taken after
        // the conversion, not before.
        QTest::newRow("the day before there") << QDateTime(QDate(2026, 12, 31), QTime(2, 23), Qt::UTC) << u"America/New_York"_s
                                              << u"New York"_s << u"30 Dec, 21:23 New York time"_s;
        QTest::newRow("zone unknown") << QDateTime(QDate(2025, 3, 1), QTime(12, 5), Qt::UTC) << QString() << QString()
                                      << u"1 Mar, 13:05 your time"_s;
        QTest::newRow("no instant") << QDateTime() << u"America/New_York"_s << u"New York"_s << QString();
    }
    void zonedStamp() {
        QFETCH(QDateTime, instant);
        QFETCH(QString, zone);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QCOMPARE(PreDialFields::zonedStamp(instant, QTimeZone(zone.toUtf8()), name), text);
    }
};

// Written out in place of a QTest main macro because the environment must be set before the
// application object exists and before any local time is computed. tzset() makes the C library
// read the new TZ, and the C locale keeps month names such as "Mar" the same on every machine.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Paris");
    qputenv("LC_ALL", "C");
    tzset();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    TestPreDialContext test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PreDialContext.moc"
