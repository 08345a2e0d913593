// Which history entries are not-connected attempts, why, and how they are counted per number
// and local day. The process runs in a fixed zone east of UTC (set in main).
#include "model/history/CallAttempts.h"

#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace CallHistory;

// Lets both enums be test data columns, since addColumn and QFETCH work through Qt's meta type
// system. The macro has to stay at global scope, outside any namespace.
Q_DECLARE_METATYPE(CallHistory::EndStatus)
Q_DECLARE_METATYPE(CallHistory::OutcomeReason)

namespace {
const QString kAlice = u"sip:alice@example.com"_s;

// Builds an entry that counts as an attempt as it stands. Tests then change one field, such as
// sipCode or connected, to get an entry that does not count.
Snapshot attempt(const QString &number, const QDateTime &start, const QString &local = kAlice) {
    Snapshot s;
    s.outgoing = true;
    s.status = EndStatus::Aborted;
    s.localAddress = local;
    s.number = number;
    s.start = start;
    return s;
}
} // namespace

class TestCallAttempts : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the call's facts first and the three expected results last. In no row are
    // notConnected and invalid both true, and a reason other than None comes only with
    // notConnected.
    void classify_data() {
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<EndStatus>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("notConnected");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<OutcomeReason>("reason");

        using E = EndStatus;
        using R = OutcomeReason;
        const QString plus = u"+33612345678"_s;
        // clang-format off
        QTest::newRow("486 busy")            << true  << false << false << E::Aborted  << 486 << 0 << plus << true  << false << R::Busy;
        QTest::newRow("600 busy")            << true  << false << false << E::Declined << 600 << 0 << plus << true  << false << R::Busy;
        // A well-formed number nobody answers to there is not an invalid number.
        QTest::newRow("404 not found")       << true  << false << false << E::Aborted  << 404 << 0 << plus << true  << false << R::NotFound;
        QTest::newRow("410 not found")       << true  << false << false << E::Aborted  << 410 << 0 << plus << true  << false << R::NotFound;
        // The same answer as two rows up, but "bob" is not a dialled number, so the entry is
        // neither an attempt nor an invalid number and has no reason.
        QTest::newRow("404 on a name")       << true  << false << false << E::Aborted  << 404 << 0 << u"bob"_s << false << false << R::None;
        QTest::newRow("503 unreachable")     << true  << false << false << E::Aborted  << 503 << 0 << plus << true  << false << R::Unreachable;
        // A listed code wins over the status: Declined alone would read as Rejected, as the 500
        // row shows, but 504 makes it Unreachable.
        QTest::newRow("504 beats declined")  << true  << false << false << E::Declined << 504 << 0 << plus << true  << false << R::Unreachable;
        QTest::newRow("604 invalid")         << true  << false << false << E::Declined << 604 << 0 << plus << false << true  << R::None;
        // Unlike an attempt, an invalid number needs no dialled digits: 484 sets the flag even for
        // a name.
        QTest::newRow("484 on a name")       << true  << false << false << E::Aborted  << 484 << 0 << u"bob"_s << false << true << R::None;
        // With a listed code even the status Other makes an attempt. The same status with code 0,
        // further down, gives nothing.
        QTest::newRow("408 no answer")       << true  << false << false << E::Other    << 408 << 0 << plus << true  << false << R::NoAnswer;
        QTest::newRow("480 no answer")       << true  << false << false << E::Other    << 480 << 0 << plus << true  << false << R::NoAnswer;
        QTest::newRow("603 rejected")        << true  << false << false << E::Aborted  << 603 << 0 << plus << true  << false << R::Rejected;
        QTest::newRow("487 beats declined")  << true  << false << false << E::Declined << 487 << 0 << plus << true  << false << R::Cancelled;
        // 500 has no reason of its own, so the status decides and Declined gives Rejected.
        QTest::newRow("500 falls to status") << true  << false << false << E::Declined << 500 << 0 << plus << true  << false << R::Rejected;
        // Without a code the status alone decides: Aborted reads as NoAnswer, EarlyAborted as
        // Cancelled. These two rows also show that # and * belong to a dialled number.
        QTest::newRow("aborted, hash")       << true  << false << false << E::Aborted  << 0   << 0 << u"123#"_s << true << false << R::NoAnswer;
        QTest::newRow("early aborted, star") << true  << false << false << E::EarlyAborted << 0 << 0 << u"*21"_s << true << false << R::Cancelled;
        QTest::newRow("letter in number")    << true  << false << false << E::Aborted  << 0   << 0 << u"12a3"_s << false << false << R::None;
        // A plus is accepted in front, as in the number most rows use, but not between digits.
        // Code 486 would otherwise make this a Busy attempt, so the None comes from the number.
        QTest::newRow("plus inside")         << true  << false << false << E::Aborted  << 486 << 0 << u"12+3"_s << false << false << R::None;
        QTest::newRow("empty number")        << true  << false << false << E::Aborted  << 486 << 0 << QString() << false << false << R::None;
        QTest::newRow("other status, 0")     << true  << false << false << E::Other    << 0   << 0 << plus << false << false << R::None;
        // From here on each row breaks one condition of an attempt while its code would give a
        // reason: a duration above 0, an incoming call, a conference, a connected call, a
        // completed one.
        QTest::newRow("lasted 1 s")          << true  << false << false << E::Aborted  << 486 << 1 << plus << false << false << R::None;
        QTest::newRow("incoming")            << false << false << false << E::Aborted  << 486 << 0 << plus << false << false << R::None;
        QTest::newRow("conference")          << true  << false << true  << E::Aborted  << 486 << 0 << plus << false << false << R::None;
        QTest::newRow("connected, 487")      << true  << true  << false << E::Aborted  << 487 << 0 << plus << false << false << R::None;
        QTest::newRow("connected, 404")      << true  << true  << false << E::Aborted  << 404 << 0 << plus << false << false << R::None;
        QTest::newRow("completed, 487")      << true  << false << false << E::Completed << 487 << 0 << plus << false << false << R::None;
        // clang-format on
    }
    void classify() {
        QFETCH(bool, outgoing);
        QFETCH(bool, connected);
        QFETCH(bool, conference);
        QFETCH(EndStatus, status);
        QFETCH(int, code);
        QFETCH(int, duration);
        QFETCH(QString, number);
        QFETCH(bool, notConnected);
        QFETCH(bool, invalid);
        QFETCH(OutcomeReason, reason);
        Snapshot s;
        s.outgoing = outgoing;
        s.connected = connected;
        s.conference = conference;
        s.status = status;
        s.sipCode = code;
        s.duration = duration;
        s.number = number;
        // The qualified name is needed: inside this class a plain classify would find the slot of
        // the same name and hide the function under test.
        const Classification c = CallHistory::classify(s);
        QCOMPARE(c.notConnected, notConnected);
        QCOMPARE(c.invalidNumber, invalid);
        QCOMPARE(c.outcomeReason, reason);
    }

    // The one reading of an answer that the call window and the history share, and its words.
    void reasonOfAnswerAndText_data() {
        // Here the number plays no part. Code and status are turned into a reason and the reason
        // into words, so 404 is "Not found" with no look at what was dialled.
        QTest::addColumn<int>("code");
        QTest::addColumn<EndStatus>("status");
        QTest::addColumn<QString>("text");
        using E = EndStatus;
        QTest::newRow("busy") << 486 << E::Aborted << u"Busy"_s;
        QTest::newRow("declined") << 603 << E::Declined << u"Rejected"_s;
        QTest::newRow("not found") << 404 << E::Aborted << u"Not found"_s;
        QTest::newRow("unavailable") << 480 << E::Aborted << u"No answer"_s;
        QTest::newRow("timeout") << 408 << E::Aborted << u"No answer"_s;
        QTest::newRow("unreachable") << 503 << E::Aborted << u"Unreachable"_s;
        // 403 is not among the codes with a reason of their own, so the text comes from Declined.
        QTest::newRow("code unlisted, declined") << 403 << E::Declined << u"Rejected"_s;
        // Nothing to go by, neither code nor telling status: the reason has an empty text.
        QTest::newRow("no code, other") << 0 << E::Other << QString();
    }
    void reasonOfAnswerAndText() {
        QFETCH(int, code);
        QFETCH(EndStatus, status);
        QFETCH(QString, text);
        QCOMPARE(reasonText(reasonOfAnswer(code, status)), text);
        // The second argument overrides the reason: even Busy reads as an invalid number once it
        // is true. This line and the next do not depend on the row.
        QCOMPARE(reasonText(OutcomeReason::Busy, true), u"Invalid number"_s);
        QVERIFY(isInvalidNumberCode(484) && isInvalidNumberCode(604) && !isInvalidNumberCode(404));
    }

    void countsPerNumberAccountAndLocalDay() {
        const QDate day(2026, 1, 9);
        const QDateTime morning(day, QTime(9, 0));
        // 00:30 in Paris on the 10th is still the 9th in UTC: it belongs to the 10th.
        const QDateTime afterLocalMidnight(day.addDays(1), QTime(0, 30));
        // Guards the test itself. Paris is one hour ahead in January, so 00:30 on the 10th is
        // 23:30 UTC on the 9th. Were the zone from main not in effect, this entry could not tell a
        // local day from a UTC day.
        QCOMPARE(afterLocalMidnight.toUTC().date(), day);

        Snapshot invalid = attempt(u"0601"_s, morning);
        invalid.sipCode = 484;
        Snapshot connected = attempt(u"0601"_s, morning);
        connected.connected = true;
        // The order matters, since perEntry answers by position. Entries of one group are
        // deliberately scattered over positions 0, 2 and 7, so the count cannot rest on
        // neighbours.
        const QList<Snapshot> entries{
            attempt(u"0601"_s, morning),
            attempt(u"0602"_s, morning),
            attempt(u"0601"_s, morning.addSecs(3600)),
            invalid,
            attempt(u"0601"_s, afterLocalMidnight),
            attempt(u"0601"_s, morning, u"sip:bob@example.com"_s),
            connected,
            attempt(u"0601"_s, morning.addSecs(7200)),
        };
        const AttemptCounts alice = countAttempts(entries, kAlice, day);
        // 0601 has three attempts by alice on the 9th, and each of them carries the 3. 0602 has 1,
        // the entry after midnight has 1 for its own day, and the invalid, connected and bob
        // entries have 0. The day passed in does not restrict these counts; it only selects the
        // days summed in today.
        QCOMPARE(alice.perEntry, (QList<int>{3, 1, 3, 0, 1, 0, 0, 3}));
        // The invalid number has no attempt count but is one of the day's failed calls, as the
        // "Not connected" list shows it.
        QCOMPARE(alice.today, 5);
        // Just the 00:30 entry falls on the 10th. Counted by UTC day it would be 0 here and 6 on
        // the 9th.
        QCOMPARE(countAttempts(entries, kAlice, day.addDays(1)).today, 1);

        const AttemptCounts bob = countAttempts(entries, u"sip:bob@example.com"_s, day);
        // Entries of other accounts keep their place with a 0, so the list stays as long as the
        // input.
        QCOMPARE(bob.perEntry, (QList<int>{0, 0, 0, 0, 0, 1, 0, 0}));
        QCOMPARE(bob.today, 1);

        // The account is compared exactly: another case is another account.
        QCOMPARE(countAttempts(entries, u"sip:Alice@example.com"_s, day).today, 0);
        // An empty account counts only entries without a local address.
        QCOMPARE(countAttempts({attempt(u"0601"_s, morning, QString())}, QString(), day).perEntry, QList<int>{1});

        const AttemptCounts none = countAttempts({}, kAlice, day);
        QVERIFY(none.perEntry.isEmpty());
        QCOMPARE(none.today, 0);
    }
};

// The zone has to be in place before any local time is converted, so it is set ahead of the test
// object and tzset makes the C library read it. Without it the midnight case would depend on the
// machine's own zone.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Paris");
    tzset();
    TestCallAttempts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CallAttempts.moc"
