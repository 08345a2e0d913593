// A meeting's invitations on the simulated network: each participant's party receives one
// MESSAGE carrying the meeting as text/calendar, read back by Python's icalendar (REQUEST, or
// CANCEL for a cancelled meeting); the scheduler then lists exactly those that did not arrive.
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceParams.h"
#include "sdk/ConferenceScheduler.h"
#include "sdk/ConferenceSchedulerListener.h"
#include "sdk/Core.h"
#include "sdk/TestControl.h"
#include "tests/support/PythonIcalendar.h"
#include "tests/support/SimulatedCallBench.h"

#include <QJsonArray>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
// Records what the scheduler reports so that the test can compare it afterwards: the states in
// order of arrival, and one list of user names for each invitation report.
class SchedulerEvents : public ConferenceSchedulerListener {
public:
    void onStateChanged(const std::shared_ptr<ConferenceScheduler> &, ConferenceScheduler::State s) override {
        states << int(s);
    }
    void onInvitationsSent(const std::shared_ptr<ConferenceScheduler> &,
                           const std::list<std::shared_ptr<Address>> &failed) override {
        QStringList users;
        for (const auto &a : failed)
            users << QString::fromStdString(a->getUsername());
        // Sorting makes the comparison independent of the order in which deliveries fail, so the
        // expected lists must be alphabetical.
        users.sort();
        reports << users;
    }
    QList<int> states;
    QList<QStringList> reports;
};

// Returns copies of the MESSAGE requests that reached the party, leaving out its other SIP
// traffic.
std::vector<SipMessage> messagesTo(const std::shared_ptr<SimulatedCallParty> &party) {
    std::vector<SipMessage> seen;
    for (const auto &request : party->requests())
        if (request.method() == "MESSAGE")
            seen.push_back(request);
    return seen;
}

// Clock and loop move only when told to, and one exchange can take several passes. Four rounds
// move the clock by 40 in all; a scenario with more steps may need more.
void settle(const std::shared_ptr<Core> &core) {
    for (int i = 0; i < 4; ++i) {
        TestControl::advanceClock(core, 10);
        core->iterate();
    }
}
} // namespace

// Each row plays one meeting through the scheduler: set the info, wait until it is Ready, perhaps
// cancel, send, then compare the failure report with what the parties received.
class TestInvitationDelivery : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
};

void TestInvitationDelivery::outcomes_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("sendBeforeReady");
    QTest::addColumn<bool>("chatOff");
    // User names in alphabetical order, as SchedulerEvents sorts them.
    QTest::addColumn<QStringList>("failed");
    // An empty method means that no MESSAGE may go out at all.
    QTest::addColumn<QString>("method");
    // bob takes the MESSAGE, carol refuses it (480), nobody is dave (404); alice is the account.
    QTest::newRow("request: refused and unknown fail") << false << false << false
                                                       << QStringList{u"carol"_s, u"dave"_s} << u"REQUEST"_s;
    QTest::newRow("cancelled meeting: CANCEL") << true << false << false << QStringList{u"carol"_s, u"dave"_s}
                                               << u"CANCEL"_s;
    // Before the meeting is ready everyone is reported, alice included. In the other rows she is
    // not in the list, although she is a participant there too.
    QTest::newRow("not ready: nothing sent") << false << true << false
                                             << QStringList{u"alice"_s, u"bob"_s, u"carol"_s, u"dave"_s} << QString();
    QTest::newRow("chat off: nothing sent") << false << false << true << QStringList{u"bob"_s, u"carol"_s, u"dave"_s}
                                            << QString();
}

void TestInvitationDelivery::outcomes() {
    QFETCH(bool, cancel);
    QFETCH(bool, sendBeforeReady);
    QFETCH(bool, chatOff);
    QFETCH(QStringList, failed);
    QFETCH(QString, method);
    SimulatedCallBench bench;
    auto account = bench.core->getDefaultAccount();
    // The settings are changed on a clone, which takes effect once it is handed back to the
    // account.
    auto accountParams = account->getParams()->clone();
    accountParams->setConferenceFactoryUri("sip:conference-factory@focus.example.org");
    account->setParams(accountParams);
    auto bob = bench.party("bob");
    SimulatedCallParty::Script refusing;
    // Carol's party still receives the MESSAGE and only answers it with an error, so she counts
    // both as reached and as failed.
    refusing.messageAnswer = 480;
    auto carol = bench.party("carol", refusing);
    if (chatOff)
        bench.core->disableChat(Reason::NotAcceptable);

    auto scheduler = bench.core->createConferenceScheduler();
    auto events = std::make_shared<SchedulerEvents>();
    // Added before setInfo, so that no state change is missed.
    scheduler->addListener(events);
    auto info = ConferenceInfo::create();
    auto organizer = Address::parse("sip:alice@example.org");
    organizer->setDisplayName("Alice");
    info->setOrganizer(organizer);
    // Semicolon, comma, quotes, backslash and non-ASCII letters must survive escaping and UTF-8 on
    // the way to the Python reader.
    info->setSubject("Plan; Q3, \"draft\" \\ größer");
    info->setDescription("Line one\nline two: done");
    info->setDateTime(1900000000); // 2030-03-17T17:46:40Z
    info->setDuration(45);
    std::list<std::shared_ptr<ParticipantInfo>> participants;
    for (const char *address : {"sip:alice@example.org", "sip:bob@sip.example.org", "sip:carol@sip.example.org",
                                "sip:dave@sip.example.org"})
        participants.push_back(ParticipantInfo::create(Address::parse(address)));
    info->setParticipantInfos(participants);

    auto params = bench.core->createConferenceParams(nullptr);
    params->enableChat(true);
    params->enableGroup(false);
    params->setAccount(account);
    if (sendBeforeReady) {
        // Still being allocated.
        scheduler->setInfo(info);
        scheduler->sendInvitations(params);
        settle(bench.core);
    } else {
        scheduler->setInfo(info);
        settle(bench.core);
        if (cancel) {
            // Cancels the info the scheduler holds, not the local one. The scheduler must be back
            // in Ready afterwards, as the check below requires, before the CANCEL can be sent.
            scheduler->cancelConference(scheduler->getInfo());
            settle(bench.core);
        }
        QCOMPARE(events->states.last(), int(ConferenceScheduler::State::Ready));
        scheduler->sendInvitations(params);
        QVERIFY(events->reports.isEmpty()); // from the loop only
        settle(bench.core);
    }
    // Compares the whole list of reports, so a second report would fail as surely as a wrong name.
    QCOMPARE(events->reports, QList<QStringList>{failed});

    const auto toBob = messagesTo(bob);
    QCOMPARE(int(toBob.size()), method.isEmpty() ? 0 : 1);
    // One for carol as well: a refused message has still been delivered to her party.
    QCOMPARE(int(messagesTo(carol).size()), method.isEmpty() ? 0 : 1);
    // Nothing was sent in these rows, so there is no front() to take.
    if (method.isEmpty())
        return;
    const SipMessage &wire = toBob.front();
    QCOMPARE(QString::fromStdString(wire.header("Content-Type")),
             u"text/calendar;method=%1;charset=UTF-8"_s.arg(method));
    // The body is parsed by another implementation, so an error shared by the SDK's own writer and
    // reader cannot hide.
    const QJsonObject read = readWithPythonIcalendar(QByteArray::fromStdString(wire.body()));
    QCOMPARE(read.value("events").toInt(), 1);
    QCOMPARE(read.value("method").toString(), method);
    QCOMPARE(read.value("status").toString(), cancel ? u"CANCELLED"_s : u"CONFIRMED"_s);
    // Cancelling raises the sequence from 0 to 1, which lets a recipient tell it from the first
    // invitation.
    QCOMPARE(read.value("sequence").toString(), cancel ? u"1"_s : u"0"_s);
    QCOMPARE(read.value("summary").toString(), u"Plan; Q3, \"draft\" \\ größer"_s);
    QCOMPARE(read.value("description").toString(), u"Line one\nline two: done"_s);
    QCOMPARE(read.value("start").toString(), u"2030-03-17T17:46:40+0000"_s);
    // 45 minutes after 17:46:40.
    QCOMPARE(read.value("end").toString(), u"2030-03-17T18:31:40+0000"_s);
    QCOMPARE(read.value("organizer").toString(), u"sip:alice@example.org"_s);
    QCOMPARE(read.value("organizerName").toString(), u"Alice"_s);
    QCOMPARE(read.value("attendees").toArray().size(), 4);
    const QString meeting = QString::fromStdString(scheduler->getInfo()->getUri()->asStringUriOnly());
    QCOMPARE(read.value("url").toString(), meeting);
    // Also rules out that the comparison above passed on two empty strings.
    QVERIFY(meeting.startsWith(u"sip:conf-"_s));
}

QTEST_GUILESS_MAIN(TestInvitationDelivery)
#include "tst_InvitationDelivery.moc"
