// The calendar export: each file read back by an independent reader (Python's icalendar) gives
// the values typed, one event, times in UTC; nothing is written or opened without a start, and
// the desktop is asked to open only a file that was written.
#include "core/conference/ConferenceCalendarExport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using Snapshot = ConferenceCalendarExport::Snapshot;

namespace {
// Python's icalendar reads the file; the event's values come back as JSON.
const QString kReader = uR"(
import sys, json
from icalendar import Calendar
raw = open(sys.argv[1], 'rb').read()
cal = Calendar.from_ical(raw)
events = [c for c in cal.walk() if c.name == 'VEVENT']
ev = events[0]
def text(name):
    v = ev.get(name)
    return None if v is None else str(v)
def when(name):
    return ev.decoded(name).strftime('%Y-%m-%dT%H:%M:%S%z')
org = ev.get('organizer')
atts = ev.get('attendee', [])
if not isinstance(atts, list): atts = [atts]
print(json.dumps({
  'events': len(events), 'method': str(cal.get('method')), 'summary': text('summary'),
  'description': text('description'), 'location': text('location'), 'url': text('url'),
  'uid': text('uid'), 'status': text('status'), 'start': when('dtstart'), 'end': when('dtend'),
  'organizer': None if org is None else str(org), 'organizerName': None if org is None else org.params.get('CN'),
  'attendees': [str(a) for a in atts], 'attendeeNames': [a.params.get('CN') for a in atts]}))
)"_s;

// Runs kReader on the file; with -c, the path after the script arrives as sys.argv[1]. A reader
// that cannot start, takes over 30 seconds or exits with an error gives an empty object, so the
// callers' comparisons fail on missing values, and its error output is printed as a warning for
// diagnosis.
QJsonObject readBack(const QString &path) {
    QProcess child;
    child.start(u"/usr/bin/python3"_s, {u"-c"_s, kReader, path});
    if (!child.waitForFinished(30000) || child.exitCode() != 0) {
        qWarning().noquote() << child.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

// The base meeting that each test alters in one or two fields. It runs from 10:00 to 11:30 in
// Berlin, which is 09:00 to 10:30 UTC on that date, so a time written without conversion shows up
// as one hour off.
Snapshot meeting() {
    Snapshot m;
    m.start = QDateTime(QDate(2027, 3, 15), QTime(10, 0), QTimeZone("Europe/Berlin"));
    m.end = m.start.addSecs(90 * 60);
    m.uri = u"sip:conf-7@conf.example.org"_s;
    m.organizerAddress = u"sip:ann@example.org"_s;
    m.organizerName = u"Ann Lee"_s;
    m.subject = u"Weekly"_s;
    // Addresses and names are paired by index. The empty second address must produce no attendee,
    // and the third has an address but no name, so two attendees are expected from three entries.
    m.addresses = {u"sip:bob@example.org"_s, QString(), u"sip:carl@example.org"_s};
    m.displayNames = {u"Bob"_s, QString(), QString()};
    return m;
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Takes the desktop's place for file URLs: QDesktopServices calls the slot by its name, "open",
// with the URL as the one argument, and the list keeps what was asked for.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Most tests call write() on a file in m_dir and compare what readBack() returns with the
// Snapshot. Only opensOnlyAWrittenFile goes through exportAndOpen(), which uses the default path
// and the registered m_opener.
class TestConferenceCalendarExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Opener m_opener;

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QDesktopServices::setUrlHandler(u"file"_s, &m_opener, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"file"_s); }

    void readsBackAsTyped_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("organizerName");
        QTest::addColumn<QString>("expectedSubject");
        QTest::addColumn<QString>("expectedDescription");
        QTest::addColumn<QString>("expectedOrganizerName");
        QTest::newRow("plain") << u"Weekly"_s << u"Agenda"_s << u"Ann Lee"_s << u"Weekly"_s << u"Agenda"_s << u"Ann Lee"_s;
        QTest::newRow("separators and backslash")
            << u"a;b,c\\d: e"_s << u"one\ntwo; three, \\four"_s << u"Lee, Ann; \\x"_s << u"a;b,c\\d: e"_s
            << u"one\ntwo; three, \\four"_s << u"Lee, Ann; \\x"_s;
        // Double quotes stay in the subject and description but are dropped from the organizer's
        // name, which is written as the CN parameter: a quoted parameter value cannot contain a
        // double quote.
        QTest::newRow("quotes and colons")
            << u"say \"hi\": now"_s << u"\"quoted\""_s << u"Ann \"The\" Lee: boss"_s << u"say \"hi\": now"_s
            << u"\"quoted\""_s << u"Ann The Lee: boss"_s;
        // A lone CR vanishes without becoming a break, so "a\r\nb\rc" reads back as "a\nbc". The
        // name loses the LF as well and becomes "AnnLee".
        QTest::newRow("CR dropped, LF kept")
            << u"line\r\nbreak"_s << u"a\r\nb\rc"_s << u"Ann\r\nLee"_s << u"line\nbreak"_s << u"a\nbc"_s << u"AnnLee"_s;
        // Written raw, the CR LF would start a real ATTENDEE line; the attendee list compared in
        // the test body would then hold a third address.
        QTest::newRow("injected attendee stays text")
            << u"x\r\nATTENDEE:sip:evil@example.org"_s << QString() << u"A\r\nATTENDEE:sip:evil@example.org"_s
            << u"x\nATTENDEE:sip:evil@example.org"_s << QString() << u"AATTENDEE:sip:evil@example.org"_s;
        // The description is 200 two-octet letters, 400 octets, so it has to be folded several
        // times. The subject mixes characters of one, two and three octets, which makes a fold in
        // the middle of a character likely to show.
        QTest::newRow("non-ASCII, long enough to fold")
            << u"Réunion über 東京 — "_s.repeated(8) << u"ß"_s.repeated(200) << u"Zoë Çelik 山田"_s
            << u"Réunion über 東京 — "_s.repeated(8) << u"ß"_s.repeated(200) << u"Zoë Çelik 山田"_s;
        // The literal is split after \x01 and \x7f because a hex escape would otherwise swallow
        // the following c or d as another digit. Only the ESC character itself is removed, so the
        // "[0m" after it remains as plain text.
        QTest::newRow("other controls dropped") << u"a\tb\x01" "c\x7f" "d\u0085"_s << u"e\x1b[0mf"_s << u"g\x07h"_s << u"abcd"_s
                                                << u"e[0mf"_s << u"gh"_s;
    }
    void readsBackAsTyped() {
        QFETCH(QString, subject);
        QFETCH(QString, description);
        QFETCH(QString, organizerName);
        Snapshot m = meeting();
        m.subject = subject;
        m.description = description;
        m.organizerName = organizerName;
        // All rows write to the same name, so each write also replaces the previous row's file.
        const QString file = path("typed.ics");
        QCOMPARE(ConferenceCalendarExport::write(m, file), ConferenceCalendarExport::Result::Written);
        const QJsonObject read = readBack(file);
        QCOMPARE(read[u"events"_s].toInt(), 1);
        QFETCH(QString, expectedSubject);
        QCOMPARE(read[u"summary"_s].toString(), expectedSubject);
        QFETCH(QString, expectedDescription);
        QCOMPARE(read[u"description"_s].toString(), expectedDescription);
        QFETCH(QString, expectedOrganizerName);
        QCOMPARE(read[u"organizerName"_s].toString(), expectedOrganizerName);
        QCOMPARE(read[u"organizer"_s].toString(), u"sip:ann@example.org"_s);
        QCOMPARE(read[u"attendees"_s].toArray(),
                 QJsonArray({u"sip:bob@example.org"_s, u"sip:carl@example.org"_s}));
        // 10:00 in Berlin in March is 09:00 UTC.
        QCOMPARE(read[u"start"_s].toString(), u"2027-03-15T09:00:00+0000"_s);
        QCOMPARE(read[u"end"_s].toString(), u"2027-03-15T10:30:00+0000"_s);
        QCOMPARE(read[u"location"_s].toString(), u"sip:conf-7@conf.example.org"_s);
        QCOMPARE(read[u"url"_s].toString(), u"sip:conf-7@conf.example.org"_s);
        QCOMPARE(read[u"uid"_s].toString(), u"conf-7-at-conf.example.org"_s);
        QCOMPARE(read[u"method"_s].toString(), u"REQUEST"_s);
        QCOMPARE(read[u"status"_s].toString(), u"CONFIRMED"_s);

        // The lines themselves: CR LF only, at most 75 octets, each a whole UTF-8 text.
        const QByteArray bytes = fileBytes(file);
        QVERIFY(bytes.endsWith("\r\n"));
        // The final LF is cut off first, otherwise split() would return an empty last item that
        // fails the CR check. Each item still carries its CR, so a bare LF anywhere in the file is
        // caught here.
        const QList<QByteArray> lines = bytes.chopped(1).split('\n');
        for (const QByteArray &line : lines) {
            QVERIFY2(line.endsWith('\r'), line.constData());
            const QByteArray content = line.chopped(1);
            QVERIFY2(!content.contains('\r'), content.constData());
            QVERIFY2(content.size() <= 75, content.constData());
            // A fold inside a multi-octet character would decode to a replacement character, and
            // encoding that again would give different bytes.
            QCOMPARE(QString::fromUtf8(content).toUtf8(), content);
        }
    }

    // Without a conference address the UID is made from the start in UTC, 20270315090000, and the
    // organizer's address. Location and URL must be absent, which the reader reports as JSON null;
    // an empty object from a failed readBack() gives undefined values, and isNull() rejects those.
    void uidWithoutAddress() {
        Snapshot m = meeting();
        m.uri.clear();
        QCOMPARE(ConferenceCalendarExport::write(m, path("nouri.ics")), ConferenceCalendarExport::Result::Written);
        const QJsonObject read = readBack(path("nouri.ics"));
        QCOMPARE(read[u"uid"_s].toString(), u"20270315090000-ann-at-example.org"_s);
        QVERIFY(read[u"location"_s].isNull());
        QVERIFY(read[u"url"_s].isNull());
    }

    // The one flag has to change both the calendar's METHOD and the event's STATUS.
    void cancelledMeeting() {
        Snapshot m = meeting();
        m.cancelled = true;
        QCOMPARE(ConferenceCalendarExport::write(m, path("cancel.ics")), ConferenceCalendarExport::Result::Written);
        const QJsonObject read = readBack(path("cancel.ics"));
        QCOMPARE(read[u"method"_s].toString(), u"CANCEL"_s);
        QCOMPARE(read[u"status"_s].toString(), u"CANCELLED"_s);
    }

    void ownerOnlyAndReplaced() {
        const QString file = path("replaced.ics");
        Snapshot first = meeting();
        first.subject = u"First meeting"_s;
        QCOMPARE(ConferenceCalendarExport::write(first, file), ConferenceCalendarExport::Result::Written);
        // Opens the first file to other users, so the check below shows that the second write
        // restores owner-only access instead of keeping the existing permissions.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        Snapshot second = meeting();
        second.subject = u"Second"_s;
        QCOMPARE(ConferenceCalendarExport::write(second, file), ConferenceCalendarExport::Result::Written);
        // ReadUser and WriteUser describe the current user's own access and can be reported beside
        // the owner bits, so they are masked out before comparing.
        QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(!fileBytes(file).contains("First"));
    }

    // No start (or no end): nothing written, nothing opened; a failed write opens nothing; a
    // written one opens that file.
    void opensOnlyAWrittenFile() {
        const QString target = ConferenceCalendarExport::defaultPath();
        // A file left by an earlier run would make the exists() check below fail.
        QFile::remove(target);
        m_opener.opened.clear();
        Snapshot noStart = meeting();
        noStart.start = QDateTime();
        QCOMPARE(ConferenceCalendarExport::exportAndOpen(noStart), ConferenceCalendarExport::Result::NoValidTimes);
        Snapshot noEnd = meeting();
        noEnd.end = QDateTime();
        QCOMPARE(ConferenceCalendarExport::exportAndOpen(noEnd), ConferenceCalendarExport::Result::NoValidTimes);
        QVERIFY(!QFile::exists(target));
        QVERIFY(m_opener.opened.isEmpty());

        // A folder where the file goes: the write fails and nothing is opened.
        QVERIFY(QDir().mkpath(target));
        // mkpath() has put a directory at the target, so it cannot be opened as a file. It must be
        // removed afterwards for the last export to succeed, and rmdir() does so only if it is
        // still empty.
        QCOMPARE(ConferenceCalendarExport::exportAndOpen(meeting()), ConferenceCalendarExport::Result::WriteFailed);
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY(QDir().rmdir(target));

        QCOMPARE(ConferenceCalendarExport::exportAndOpen(meeting()), ConferenceCalendarExport::Result::Written);
        // Compared without waiting, so the request must be made before exportAndOpen() returns,
        // and exactly once.
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
        QCOMPARE(readBack(target)[u"summary"_s].toString(), u"Weekly"_s);
    }
};

QTEST_MAIN(TestConferenceCalendarExport)
#include "tst_ConferenceCalendarExport.moc"
