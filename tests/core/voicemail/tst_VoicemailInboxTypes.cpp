// The inbox's reading of the platform's list (alternative keys, epoch seconds or milliseconds,
// ISO times with offsets, duplicates, counts), the page's cache form and its way back, the
// newest-first order, and the texts shown for a message.
#include "core/voicemail/VoicemailInboxTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace VoicemailInbox;

namespace {
// Single quotes stand for double quotes so that JSON bodies can be written without escapes. Every
// apostrophe is replaced, so a body can't hold one as text.
QByteArray json(const char *text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

// Each slot ending in _data fills a table for the slot named without that ending. Qt Test runs
// that slot once per row, and QFETCH reads the columns by name and type, so both must match what
// addColumn declared.
class TestVoicemailInboxTypes : public QObject {
    Q_OBJECT

private slots:
    void pages_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("transcription");
        // A key that is present wins even when its value is null, so the usable list under the
        // other key is not looked at. The invalid page still has defaults: no entries, nothing
        // unread, transcription on.
        QTest::newRow("items null hides voicemails") << json("{'items':null,'voicemails':[{'id':'a'}]}") << false
                                                     << QStringList() << 0 << true;
        QTest::newRow("voicemails") << json("{'voicemails':[{'id':'a'}]}") << true << QStringList{u"a"_s} << 1 << true;
        QTest::newRow("not an object") << json("[1]") << false << QStringList() << 0 << true;
        // The second "a" is dropped, as are a numeric id, an empty id and a bare number in place
        // of an object. A single blank is kept as an id, since ids are not trimmed. Unread is 1
        // because only the blank one is unheard; 2 would mean the dropped duplicate was counted.
        QTest::newRow("first id wins, bad ids skipped")
            << json("{'items':[{'id':'a','heard':true},{'id':'a'},{'id':42},{'id':''},{'id':' '},7]}") << true
            << QStringList{u"a"_s, u" "_s} << 1 << true;
        // Without an unreadCount the unheard entries are counted. The string 'true' is not a JSON
        // boolean, so "b" is still unheard: a and b make 2.
        QTest::newRow("unread counted") << json("{'items':[{'id':'a'},{'id':'b','heard':'true'},{'id':'c','heard':true}]}")
                                        << true << QStringList{u"a"_s, u"b"_s, u"c"_s} << 2 << true;
        // A negative number is clamped to 0 and does not fall back to counting, which would give 1
        // here.
        QTest::newRow("unread negative") << json("{'items':[{'id':'a'}],'unreadCount':-3}") << true << QStringList{u"a"_s} << 0
                                         << true;
        // A count of the wrong type is ignored, neither converted to 7 nor read as 0, so the one
        // unheard entry is counted.
        QTest::newRow("unread a string") << json("{'items':[{'id':'a'}],'unreadCount':'7'}") << true << QStringList{u"a"_s}
                                         << 1 << true;
        // A fraction is not rounded to 2 or 3.
        QTest::newRow("unread fraction") << json("{'items':[],'unreadCount':2.5}") << true << QStringList() << 0 << true;
        // Only a JSON false turns transcription off, as the next row shows. A string leaves the
        // default of true.
        QTest::newRow("transcription string") << json("{'items':[],'transcriptionEnabled':'false'}") << true
                                              << QStringList() << 0 << true;
        QTest::newRow("transcription off") << json("{'items':[],'transcriptionEnabled':false}") << true << QStringList()
                                           << 0 << false;
        // The number 1767348000 is 2026-01-02 10:00 UTC, ten hours after "mid". A time of 0 means
        // unknown, not 1970: read as 1970, "zero" would come before "none". Entries without a time
        // go last and keep the order they arrived in.
        QTest::newRow("newest first, unknown last")
            << json("{'items':[{'id':'old','receivedAt':'2026-01-01T10:00:00Z'},{'id':'none'},"
                    "{'id':'new','createdAt':1767348000},{'id':'zero','receivedAt':0},"
                    "{'id':'mid','receivedAt':'2026-01-02T00:00:00Z'}]}")
            << true << QStringList{u"new"_s, u"mid"_s, u"old"_s, u"none"_s, u"zero"_s} << 5 << true;
    }
    void pages() {
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(QStringList, ids);
        QFETCH(int, unread);
        QFETCH(bool, transcription);
        const Page page = parseList(body);
        QCOMPARE(page.valid, valid);
        QStringList got;
        for (const Entry &e : page.entries)
            got << e.id;
        QCOMPARE(got, ids);
        QCOMPARE(page.unread, unread);
        QCOMPARE(page.transcription, transcription);
    }

    void fields_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QDateTime>("received");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("transcript");
        // Equal to 1767600900 seconds since the epoch, so the seconds, milliseconds and offset
        // rows all describe this one moment. In the offset row 10:15 at +02:00 is 08:15 UTC, with
        // 250 ms on top.
        const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(8, 15, 0), Qt::UTC);
        QTest::newRow("seconds") << json("{'id':'a','receivedAt':1767600900}") << QString() << at << 0 << QString();
        QTest::newRow("milliseconds") << json("{'id':'a','receivedAt':1767600900000}") << QString() << at << 0 << QString();
        QTest::newRow("offset and ms") << json("{'id':'a','receivedAt':'2026-01-05T10:15:00.250+02:00'}") << QString()
                                       << at.addMSecs(250) << 0 << QString();
        QTest::newRow("not a date") << json("{'id':'a','receivedAt':'yesterday'}") << QString() << QDateTime() << 0
                                    << QString();
        QTest::newRow("from when no callerNumber") << json("{'id':'a','from':'+1555'}") << u"+1555"_s << QDateTime() << 0
                                                   << QString();
        // The fallback to "from" depends on callerNumber being absent, not on its being unusable.
        // A wrong type therefore gives an empty caller.
        QTest::newRow("callerNumber not a string hides from")
            << json("{'id':'a','callerNumber':5,'from':'+1555'}") << QString() << QDateTime() << 0 << QString();
        QTest::newRow("half rounds up") << json("{'id':'a','durationSeconds':12.5}") << QString() << QDateTime() << 13
                                        << QString();
        // The alternative key "duration" is read too, and 90000 seconds is cut to 86400, which is
        // 24 hours.
        QTest::newRow("capped") << json("{'id':'a','duration':90000}") << QString() << QDateTime() << 86400 << QString();
        QTest::newRow("string duration") << json("{'id':'a','durationSeconds':'30'}") << QString() << QDateTime() << 0
                                         << QString();
        QTest::newRow("negative duration") << json("{'id':'a','durationSeconds':-5}") << QString() << QDateTime() << 0
                                           << QString();
        // The doubled backslash leaves a JSON escape in the body, which the parser turns into a
        // real newline. The trim thus has to remove a newline as well as blanks.
        QTest::newRow("transcript trimmed") << json("{'id':'a','transcript':'  hi there \\n'}") << QString() << QDateTime()
                                            << 0 << u"hi there"_s;
    }
    void fields() {
        QFETCH(QByteArray, message);
        QFETCH(QString, caller);
        QFETCH(QDateTime, received);
        QFETCH(int, seconds);
        QFETCH(QString, transcript);
        const Page page = parseList("{\"items\":[" + message + "]}");
        // This must come before first(), which needs a list that is not empty. A failed QCOMPARE
        // leaves the function.
        QCOMPARE(page.entries.size(), 1);
        const Entry &e = page.entries.first();
        QCOMPARE(e.caller, caller);
        QCOMPARE(e.receivedAt, received);
        // QDateTime equality compares the moment, so a time kept at +02:00 would pass the
        // comparison above. The spec is checked separately to make sure times are converted to
        // UTC. An unknown time is a default QDateTime, which has no UTC spec.
        if (received.isValid())
            QCOMPARE(e.receivedAt.timeSpec(), Qt::UTC);
        QCOMPARE(e.durationSeconds, seconds);
        QCOMPARE(e.transcript, transcript);
    }

    // The cache form leaves out what is unknown and reads back to an equal page; a stored page
    // is clamped and not trimmed.
    void cacheForm() {
        Page page;
        page.valid = true;
        // Deliberately different from the number of unheard entries below, which is 1. Reading
        // back 3 shows that the stored count is used and not counted again.
        page.unread = 3;
        page.transcription = false;
        // One entry with every field set and one with nothing but its id, so that both the written
        // and the omitted keys make the round trip.
        page.entries << Entry{u"b"_s, u"+1555"_s, QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC), 5, true, u"hi"_s}
                     << Entry{u"a"_s, QString(), QDateTime(), 0, false, QString()};
        const QJsonObject written = pageToJson(page);
        const QJsonObject second = written.value(u"entries"_s).toArray().at(1).toObject();
        QVERIFY(!second.contains(u"at"_s));
        QVERIFY(!second.contains(u"text"_s));
        const Page back = pageFromJson(written);
        QVERIFY(back.valid);
        QCOMPARE(back.entries, page.entries);
        QCOMPARE(back.unread, 3);
        QVERIFY(!back.transcription);

        // One stored page covers several rules: 90000 seconds becomes 86400, the blanks around the
        // text stay, the second "x" and the empty id are dropped, and an unread count of -1
        // becomes 0.
        const Page stored = pageFromJson(QJsonDocument::fromJson(
            json("{'entries':[{'id':'x','secs':90000,'text':'  kept  '},{'id':'x'},{'id':''}],'unread':-1}")).object());
        QCOMPARE(stored.entries.size(), 1);
        QCOMPARE(stored.entries.first().durationSeconds, 86400);
        QCOMPARE(stored.entries.first().transcript, u"  kept  "_s);
        QCOMPARE(stored.unread, 0);
        // Entries that are not an array make the page invalid, not empty.
        QVERIFY(!pageFromJson(QJsonObject{{u"entries"_s, 1}}).valid);
    }

    void durations_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Minutes are padded only once there are hours: 61 gives 1:01, while 3600 gives 1:00:00. A
        // negative length reads as zero, and the longest length the parser lets through, 86400,
        // shows as 24 hours and does not wrap to 0.
        QTest::newRow("negative") << -5 << u"0:00"_s;
        QTest::newRow("59") << 59 << u"0:59"_s;
        QTest::newRow("61") << 61 << u"1:01"_s;
        QTest::newRow("3599") << 3599 << u"59:59"_s;
        QTest::newRow("3600") << 3600 << u"1:00:00"_s;
        QTest::newRow("86400") << 86400 << u"24:00:00"_s;
    }
    void durations() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(durationText(seconds), text);
    }

    void previews_data() {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("preview");
        // The first line with visible text is taken and trimmed; later lines are ignored.
        QTest::newRow("blank first line") << u"   \n  two words  \nthird"_s << u"two words"_s;
        // The limit of 120 characters includes the ellipsis, so a cut text keeps 119 letters. The
        // next row shows that exactly 120 letters are left whole.
        QTest::newRow("200 letters") << QString(200, u'x') << QString(119, u'x') + QChar(0x2026);
        QTest::newRow("120 letters") << QString(120, u'x') << QString(120, u'x');
        QTest::newRow("nothing") << u" \n \n"_s << QString();
    }
    void previews() {
        QFETCH(QString, transcript);
        QFETCH(QString, preview);
        QCOMPARE(previewLine(transcript), preview);
    }

    void numbers() {
        QCOMPARE(dialableNumber(u" +1 (555) 010-0201 "_s), u"+15550100201"_s);
        // Punctuation in the caller's number must not change what is shown, so both spellings are
        // compared with each other and not with a fixed format.
        QCOMPARE(displayNumber(u" +1 (555) 010-0201 "_s, u"US"_s), displayNumber(u"+15550100201"_s, u"US"_s));
        QCOMPARE(dialableNumber(u"..."_s), QString());
        const QString privateText = displayNumber(QString(), u"US"_s);
        QVERIFY(!privateText.isEmpty());
        // The word "anonymous" as a caller reads the same as no caller at all. The wording itself
        // is left open; it only has to be the same and not empty.
        QCOMPARE(displayNumber(u"anonymous"_s, u"US"_s), privateText);
    }

    // Shortly after midnight a message from ten minutes before reads as yesterday.
    void receivedTexts() {
        // A fixed locale keeps month names and time formats independent of the machine that runs
        // the test.
        const QLocale c(QLocale::English, QLocale::UnitedKingdom);
        // Local time, because "today" and "yesterday" are decided by the local calendar day. Five
        // minutes past midnight puts the day boundary between the first two cases: 600 seconds
        // back is 23:55 on 9 March, 240 seconds back is 00:01 on 10 March.
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 5), Qt::LocalTime);
        QCOMPARE(receivedText(now.addSecs(-600), now, c), u"Yesterday 23:55"_s);
        QCOMPARE(receivedText(now.addSecs(-240), now, c), u"Today 00:01"_s);
        // A time slightly ahead of the reference, as from a clock that runs fast, still gets a
        // normal text.
        QCOMPARE(receivedText(now.addSecs(60), now, c), u"Today 00:06"_s);
        // A day in the reference year is shown without its year; the same day a year earlier needs
        // it.
        QCOMPARE(receivedText(QDateTime(QDate(2026, 1, 3), QTime(12, 0), Qt::LocalTime), now, c), u"3 Jan"_s);
        QCOMPARE(receivedText(QDateTime(QDate(2025, 1, 3), QTime(12, 0), Qt::LocalTime), now, c), u"3 Jan 2025"_s);
        QVERIFY(receivedText(QDateTime(), now, c).isEmpty());
    }
};

// A core application is enough, as nothing here needs a GUI. The moc include after it is required
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestVoicemailInboxTypes)
#include "tst_VoicemailInboxTypes.moc"
