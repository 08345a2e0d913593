// The reading of received meeting invitations: what a valid one gives, what the intake refuses,
// and invitations written by an independent iCalendar implementation (Python's icalendar).
#include "sdk/conference/IcalendarInvitation.h"

#include <QProcess>
#include <QTest>

using tavrel::ConferenceInfo;
using tavrel::IcalendarInvitation;

// Makes the enum known to Qt's metatype system, so that it can be a column of
// readsStateAndAddress_data and come back through QFETCH.
Q_DECLARE_METATYPE(ConferenceInfo::State)

namespace {
// One event around the given lines, CR LF ended, as a peer would send it.
std::string calendar(const QString &eventLines, const QString &method = QStringLiteral("REQUEST")) {
    // Everything is joined with bare LF and turned into CR LF once, at the return. Event lines
    // passed in must therefore use LF, since a CR LF would become CR CR LF. An escaped break, a
    // backslash followed by the letter n, is two ordinary characters and passes through unchanged.
    QString text = QStringLiteral("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n");
    // An empty method leaves the METHOD line out altogether, instead of writing one without a
    // value.
    if (!method.isEmpty())
        text += QStringLiteral("METHOD:%1\n").arg(method);
    // The given lines go in raw and without a final line break, which is added here. Because
    // nothing is checked, a row can also close this event and open another.
    text += QStringLiteral("BEGIN:VEVENT\nUID:m1@example.org\nDTSTAMP:20260101T000000Z\n") + eventLines
            + QStringLiteral("\nEND:VEVENT\nEND:VCALENDAR\n");
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

// 09:00 to 10:30 UTC, hence the 90 minutes expected of a valid reading.
const QString kTimes = QStringLiteral("DTSTART:20270315T090000Z\nDTEND:20270315T103000Z");

// Gives user0 to user(count-1), one line each, with no break after the last, as calendar()
// expects.
QString attendees(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("ATTENDEE:sip:user%1@example.org").arg(i);
    return lines.join(u'\n');
}

// Runs the script without a shell, so its quotes and line breaks need no escaping. A failure is
// only logged and whatever was printed is returned, so the caller has to check for empty output.
std::string python(const QString &script) {
    QProcess child;
    child.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    // False also when the interpreter could not be started, not just after the 30 seconds.
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        qWarning() << child.readAllStandardError();
    return child.readAllStandardOutput().toStdString();
}
} // namespace

// The tests hand a body to IcalendarInvitation::read and look at the two halves of its result:
// info is set for an accepted invitation, and refusal holds a text for a rejected one. The slots
// ending in _data supply the rows for the slot of the same name.
class TestIcalendarInvitation : public QObject {
    Q_OBJECT
private slots:
    void readsAValidInvitation() {
        // The doubled backslashes are C++ escapes: the calendar carries a backslash before the
        // comma and the semicolon, and two backslashes that must read back as one.
        const auto reading = IcalendarInvitation::read(calendar(
            kTimes + QStringLiteral("\nSUMMARY:Budget\\, Q3\\; final \\\\ check\nDESCRIPTION:Line one\\nLine two"
                                    "\nORGANIZER;CN=\"Ann Lee\":sip:ann@example.org"
                                    "\nATTENDEE;ROLE=REQ-PARTICIPANT;CN=Bob:sip:bob@example.org"
                                    "\nATTENDEE;ROLE=OPT-PARTICIPANT:sips:carl@example.org"
                                    "\nURL:sip:conf-1@conf.example.org\nLOCATION:Room 4")));
        // A failed check leaves the function here, so info is not dereferenced when empty, and the
        // refusal text appears in the test log.
        QVERIFY2(reading.info, reading.refusal.c_str());
        const auto &info = *reading.info;
        QCOMPARE(info.getSubject(), std::string("Budget, Q3; final \\ check"));
        QCOMPARE(info.getDescription(), std::string("Line one\nLine two"));
        QCOMPARE(qint64(info.getDateTime()), QDateTime(QDate(2027, 3, 15), QTime(9, 0), Qt::UTC).toSecsSinceEpoch());
        // In minutes, worked out from DTEND minus DTSTART, as the event has no DURATION.
        QCOMPARE(info.getDuration(), 90);
        QVERIFY(info.getOrganizer());
        QCOMPARE(info.getOrganizer()->asStringUriOnly(), std::string("sip:ann@example.org"));
        // The quotes around the CN parameter are syntax and do not belong to the name.
        QCOMPARE(info.getOrganizer()->getDisplayName(), std::string("Ann Lee"));
        const auto participants = info.getParticipantInfos();
        QCOMPARE(participants.size(), std::size_t(2));
        QCOMPARE(participants.front()->getAddress()->asStringUriOnly(), std::string("sip:bob@example.org"));
        // REQ-PARTICIPANT becomes Speaker, and OPT-PARTICIPANT below becomes Listener.
        QCOMPARE(participants.front()->getRole(), tavrel::Participant::Role::Speaker);
        QCOMPARE(participants.back()->getAddress()->asStringUriOnly(), std::string("sips:carl@example.org"));
        QCOMPARE(participants.back()->getRole(), tavrel::Participant::Role::Listener);
        QVERIFY(info.getUri());
        // The address comes from URL; the LOCATION beside it is plain text and does not get in the
        // way.
        QCOMPARE(info.getUri()->asStringUriOnly(), std::string("sip:conf-1@conf.example.org"));
        QCOMPARE(info.getState(), ConferenceInfo::State::New);
    }

    // The lines are added after kTimes. An empty uri means that the invitation is accepted but
    // carries no address to join.
    void readsStateAndAddress_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<ConferenceInfo::State>("state");
        QTest::addColumn<QString>("uri");
        QTest::newRow("request") << "REQUEST" << QString() << ConferenceInfo::State::New << "";
        QTest::newRow("no method") << "" << QString() << ConferenceInfo::State::New << "";
        QTest::newRow("sequence 2") << "REQUEST" << "SEQUENCE:2" << ConferenceInfo::State::Updated << "";
        // Cancellation wins over the sequence number: SEQUENCE:3 alone would point to Updated.
        QTest::newRow("cancel") << "CANCEL" << "SEQUENCE:3" << ConferenceInfo::State::Cancelled << "";
        // STATUS cancels the meeting even though the method is still REQUEST.
        QTest::newRow("status cancelled") << "REQUEST" << "STATUS:CANCELLED" << ConferenceInfo::State::Cancelled << "";
        QTest::newRow("location when no url") << "REQUEST" << "LOCATION:sip:c@conf.example.org"
                                              << ConferenceInfo::State::New << "sip:c@conf.example.org";
        // A web URL is passed over and does not stop the search, so the SIP address in LOCATION is
        // used.
        QTest::newRow("web url, sip location")
            << "REQUEST" << "URL:https://example.org/m\nLOCATION:sips:c@conf.example.org" << ConferenceInfo::State::New
            << "sips:c@conf.example.org";
        QTest::newRow("web location only") << "REQUEST" << "LOCATION:http://example.org/m" << ConferenceInfo::State::New
                                           << "";
    }
    void readsStateAndAddress() {
        QFETCH(QString, method);
        QFETCH(QString, lines);
        QFETCH(ConferenceInfo::State, state);
        QFETCH(QString, uri);
        // The separating break is added only when there are lines, otherwise the event would
        // contain a blank line.
        const auto reading = IcalendarInvitation::read(calendar(kTimes + (lines.isEmpty() ? QString() : u'\n' + lines), method));
        QVERIFY2(reading.info, reading.refusal.c_str());
        QCOMPARE(reading.info->getState(), state);
        // A missing address is mapped to an empty string to match the uri column.
        QCOMPARE(QString::fromStdString(reading.info->getUri() ? reading.info->getUri()->asStringUriOnly() : ""), uri);
    }

    void dropsControlCharacters() {
        // A bare CR, a bell and a C1 control inside the texts go; the description's breaks stay.
        std::string body = calendar(kTimes + QStringLiteral("\nSUMMARY:Plan@CR@ATTENDEE:sip:x@evil.org@BEL@"
                                                            "\nDESCRIPTION:a\\nb@C1@c"));
        // Swaps a readable mark for raw bytes once the calendar is built. The mark must be
        // present: find() would otherwise give npos and replace() would throw.
        auto put = [&body](const std::string &mark, const std::string &bytes) {
            body.replace(body.find(mark), mark.size(), bytes);
        };
        // If a lone CR counted as a line end, the rest of the summary would become an ATTENDEE
        // line of its own. The empty participant list checked at the end shows that it does not.
        put("@CR@", "\r");
        put("@BEL@", "\a");
        // U+0085 in UTF-8: two bytes that have to go together, or the text would be left with a
        // broken sequence.
        put("@C1@", "\xc2\x85");
        const auto reading = IcalendarInvitation::read(body);
        QVERIFY2(reading.info, reading.refusal.c_str());
        QCOMPARE(reading.info->getSubject(), std::string("PlanATTENDEE:sip:x@evil.org"));
        QCOMPARE(reading.info->getDescription(), std::string("a\nbc"));
        QVERIFY(reading.info->getParticipantInfos().empty());
    }

    void refuses_data() {
        QTest::addColumn<QByteArray>("body");
        // The column is a QByteArray and not a QString, so a NUL or bytes that are not UTF-8 reach
        // the reader unchanged.
        auto row = [](const char *name, const std::string &body) {
            QTest::newRow(name) << QByteArray::fromStdString(body);
        };
        row("empty", "");
        row("no calendar", "hello");
        row("oversized", calendar(kTimes + QStringLiteral("\nDESCRIPTION:") + QString(70 * 1024, u'x')));
        // The added lines close the helper's event and open a second one, which the helper's own
        // END:VEVENT then closes.
        row("two events", calendar(kTimes + QStringLiteral("\nEND:VEVENT\nBEGIN:VEVENT\nUID:2\n") + kTimes));
        row("two calendars", calendar(kTimes) + calendar(kTimes));
        row("no event", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n");
        // One more than the 200 that readsTheBoundsThemselves accepts.
        row("201 attendees", calendar(kTimes + u'\n' + attendees(201)));
        row("folded attendees past the bound", [] {
            std::string body = calendar(kTimes + u'\n' + attendees(201));
            // Folds each property name into ATTE, CR LF, space, NDEE. A search of the raw text for
            // ATTENDEE then finds nothing, so the bound holds only if lines are unfolded before
            // counting. A folded name takes 11 characters, so continuing at 12 lands behind it, on
            // the next attendee.
            for (std::size_t at = body.find("ATTENDEE"); at != std::string::npos; at = body.find("ATTENDEE", at + 12))
                body.insert(at + 4, "\r\n ");
            return body;
        }());
        row("subject 257", calendar(kTimes + QStringLiteral("\nSUMMARY:") + QString(257, u's')));
        row("description 4097", calendar(kTimes + QStringLiteral("\nDESCRIPTION:") + QString(4097, u'd')));
        // Organizer and attendees must be SIP addresses or the whole invitation is refused, unlike
        // a web URL or LOCATION, which is merely ignored.
        row("http organizer", calendar(kTimes + QStringLiteral("\nORGANIZER:http://evil.example.org/")));
        row("mailto organizer", calendar(kTimes + QStringLiteral("\nORGANIZER:mailto:ann@example.org")));
        row("two organizers", calendar(kTimes + QStringLiteral("\nORGANIZER:sip:a@example.org\nORGANIZER:sip:b@example.org")));
        row("http attendee", calendar(kTimes + QStringLiteral("\nATTENDEE:http://evil.example.org/")));
        row("tel attendee", calendar(kTimes + QStringLiteral("\nATTENDEE:tel:+4930123456")));
        row("no start", calendar(QStringLiteral("DTEND:20270315T103000Z")));
        // One second before the epoch, so the start would be -1.
        row("start before 1970", calendar(QStringLiteral("DTSTART:19691231T235959Z\nDTEND:19700101T010000Z")));
        row("start in 2100", calendar(QStringLiteral("DTSTART:21000101T000000Z\nDTEND:21000101T010000Z")));
        // The start is still in 2099 and only the end reaches 2100, so the upper bound has to be
        // checked for the end as well.
        row("end in 2100", calendar(QStringLiteral("DTSTART:20991231T230000Z\nDTEND:21000101T000000Z")));
        row("end before start", calendar(QStringLiteral("DTSTART:20270315T090000Z\nDTEND:20270315T080000Z")));
        row("bad date", calendar(QStringLiteral("DTSTART:20271345T250000Z\nDTEND:20270315T080000Z")));
        // A REPLY is an attendee's answer to an invitation, not an invitation.
        row("a reply", calendar(kTimes, QStringLiteral("REPLY")));
        row("not UTF-8", [] {
            std::string body = calendar(kTimes + QStringLiteral("\nSUMMARY:@"));
            body.replace(body.find('@'), 1, "\xff\xfe");
            return body;
        }());
        // The length is given because a plain literal would end at the NUL: 15 characters, CR LF
        // and the NUL make 18. substr(17) drops the same first line from the helper's calendar, so
        // the NUL stands at the start of the second line.
        row("a NUL", std::string("BEGIN:VCALENDAR\r\n\0", 18) + calendar(kTimes).substr(17));
    }
    void refuses() {
        QFETCH(QByteArray, body);
        const auto reading = IcalendarInvitation::read(body.toStdString());
        // Only the presence of a refusal is checked, not its wording, so a new row should break
        // one rule at a time.
        QVERIFY(!reading.info);
        QVERIFY(!reading.refusal.empty());
    }

    void readsTheBoundsThemselves() {
        // 256 times é is 512 bytes in UTF-8, so the subject's limit has to count characters and
        // not bytes. Description and attendees sit exactly on their limits too.
        const auto reading = IcalendarInvitation::read(calendar(
            kTimes + QStringLiteral("\nSUMMARY:") + QString(256, QChar(0x00e9)) + QStringLiteral("\nDESCRIPTION:")
            + QString(4096, u'd') + u'\n' + attendees(200)));
        QVERIFY2(reading.info, reading.refusal.c_str());
        QCOMPARE(reading.info->getParticipantInfos().size(), std::size_t(200));
    }

    // Written by Python's icalendar: a zone's local start, folded long lines, escaped texts.
    void readsAnIndependentWriter() {
        // In the raw string the backslashes belong to Python, where the doubled one in the summary
        // stands for a single backslash.
        const std::string body = python(QStringLiteral(R"(
import sys, datetime, pytz
from icalendar import Calendar, Event, vCalAddress, Timezone, TimezoneStandard, TimezoneDaylight
cal = Calendar()
cal.add('prodid', '-//Other//EN'); cal.add('version', '2.0'); cal.add('method', 'REQUEST')
tz = Timezone(); tz.add('tzid', 'Europe/Berlin')
std = TimezoneStandard(); std.add('dtstart', datetime.datetime(1970, 10, 25, 3, 0)); std.add('tzoffsetfrom', datetime.timedelta(hours=2)); std.add('tzoffsetto', datetime.timedelta(hours=1)); std.add('rrule', {'freq': 'yearly', 'bymonth': 10, 'byday': '-1su'})
dst = TimezoneDaylight(); dst.add('dtstart', datetime.datetime(1970, 3, 29, 2, 0)); dst.add('tzoffsetfrom', datetime.timedelta(hours=1)); dst.add('tzoffsetto', datetime.timedelta(hours=2)); dst.add('rrule', {'freq': 'yearly', 'bymonth': 3, 'byday': '-1su'})
tz.add_component(std); tz.add_component(dst); cal.add_component(tz)
ev = Event()
ev.add('uid', 'x@example.org'); ev.add('dtstamp', datetime.datetime(2026, 1, 1, tzinfo=datetime.timezone.utc))
ev.add('dtstart', pytz.timezone('Europe/Berlin').localize(datetime.datetime(2027, 7, 1, 10, 0)))
ev.add('duration', datetime.timedelta(minutes=45))
ev.add('summary', 'Über; a, b \\ c ' + 'x' * 120)
org = vCalAddress('sip:ann@example.org'); org.params['cn'] = 'Ann, "A" Lee'; ev['organizer'] = org
ev.add('attendee', 'sip:bob@example.org')
cal.add_component(ev)
sys.stdout.write(cal.to_ical().decode())
)"));
        // Catches a missing interpreter or module here, before it could look like a refused
        // invitation.
        QVERIFY(!body.empty());
        const auto reading = IcalendarInvitation::read(body);
        QVERIFY2(reading.info, reading.refusal.c_str());
        // The 120 x's push the line past the folding width, so this also shows that unfolding
        // leaves no gap or break behind.
        QCOMPARE(QString::fromStdString(reading.info->getSubject()),
                 QStringLiteral("Über; a, b \\ c ") + QString(120, u'x'));
        // 10:00 in Berlin in summer is 08:00 UTC.
        QCOMPARE(qint64(reading.info->getDateTime()), QDateTime(QDate(2027, 7, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch());
        // This event has a DURATION in place of a DTEND.
        QCOMPARE(reading.info->getDuration(), 45);
        QCOMPARE(reading.info->getOrganizer()->asStringUriOnly(), std::string("sip:ann@example.org"));
        QCOMPARE(reading.info->getParticipantInfos().size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestIcalendarInvitation)
#include "tst_IcalendarInvitation.moc"
