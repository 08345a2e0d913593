// Meeting invitations on the real engine through kamailio over TLS, sipp the independent peer:
// sipp plays the conference factory that answers the allocation, then the invited parties, who
// receive the meeting inline as text/calendar (read back with Python's icalendar), one of them
// refusing; sipp then sends invitations of its own: the valid one is answered 200, stored and
// reported, the hostile ones (too many attendees, an http: address, a second event smuggled in
// through the summary's line break, dates past 2100) are answered 400 and kept nowhere. With chat
// off, invitations still go and come while the core lets them through without chat (meetings
// on), kept as meetings only, while any other MESSAGE is declined (603); with neither, nothing
// goes and every MESSAGE is declined. A body past the 64 KiB limit cannot travel in one UDP
// datagram: the simulated tests cover that one.
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceParams.h"
#include "sdk/ConferenceScheduler.h"
#include "sdk/ConferenceSchedulerListener.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/Factory.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/PythonIcalendar.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// Both arguments go into the XML as they are, unescaped: name has to be free of quotes, ampersands
// and angle brackets, and steps has to be well-formed scenario elements, each ending its own line.
QString scenario(const QString &name, const QString &steps) {
    return u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\""_s + name + u"\">\n"_s + steps +
           u"</scenario>\n"_s;
}

// The [last_...] keywords make sipp copy those headers from the request it has just received, so
// the answer fits the transaction. extra sits among the headers, so each of its lines must end
// with a line break; body follows the blank line, and sipp counts its bytes for [len].
QString answer(const QString &status, const QString &extra = {}, const QString &body = {}) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status +
           u"\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"_s +
           extra + u"Content-Length: [len]\n\n"_s + body + u"]]></send>\n"_s;
}

// The factory's focus: its answer's Contact, with isfocus, names the meeting; the INVITE leaves.
QString factorySteps() {
    // The Contact user conf1 and sipp's own port make up the address that
    // invitationsReachTheParties() later expects as the meeting's URI; changing one means changing
    // the other. The scenario ends only after the BYE is answered, so the factory's sipp keeps
    // running until the core has left the focus.
    return uR"(  <recv request="INVITE"/>
  <send retrans="500"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_Record-Route:]
[last_CSeq:]
Contact: <sip:conf1@[local_ip]:[local_port];transport=udp>;isfocus
Content-Type: application/sdp
Content-Length: [len]

v=0
o=focus 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
m=audio 9 RTP/AVP 0
a=rtpmap:0 PCMU/8000
]]></send>
  <recv request="ACK"/>
  <recv request="BYE"/>
)"_s + answer(u"200 OK"_s);
}

// An invited party: takes one MESSAGE of the meeting's calendar and answers it with status.
QString partySteps(const QString &status) {
    // check_it="true" fails the call when a pattern is not found, so a wrong Content-Type or a
    // body without a calendar shows up in finishedWithSuccess(). The Reference element is needed
    // because sipp rejects a scenario that assigns variables and never uses them.
    return uR"(  <recv request="MESSAGE">
    <action>
      <ereg regexp="^ *text/calendar;method=REQUEST" search_in="hdr" header="Content-Type:" check_it="true" assign_to="type"/>
      <ereg regexp="BEGIN:VCALENDAR" search_in="body" check_it="true" assign_to="calendar"/>
    </action>
  </recv>
  <Reference variables="type,calendar"/>
)"_s + answer(status);
}

// A MESSAGE of "bob" to alice through kamailio, which challenges it first; the final answer
// expected of alice is code.
QString challengedMessage(int cseq, const QString &body, int code,
                          const QString &type = u"text/calendar;method=REQUEST;charset=UTF-8"_s) {
    // The text is a template used twice. %2 stands directly before Content-Type, so an empty value
    // leaves no blank line, which would end the headers early, and a filled one has to bring its
    // own line break. The body sits in a CDATA section and is read by sipp for [keywords], so it
    // must hold neither "]]>" nor square brackets.
    const QString request = uR"(  <send retrans="500"><![CDATA[
MESSAGE sip:alice@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@127.0.0.1>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@127.0.0.1>
Call-ID: [call_id]
CSeq: %1 MESSAGE
Max-Forwards: 70
%2Content-Type: %4
Content-Length: [len]

%3]]></send>
)"_s;
    // With cseq 1 the first MESSAGE goes out as CSeq 1 without credentials, auth="true" keeps the
    // challenge of the 407, and the second goes out as CSeq 2 with the [authentication] line
    // filled from it. Passing the last three values in a single arg() call puts them in at one
    // pass, so a percent sign and digit inside body are not taken for a place marker. A final
    // answer other than code fails the scenario.
    return request.arg(cseq).arg(QString(), body, type) + u"  <recv response=\"407\" auth=\"true\"/>\n"_s +
           request.arg(cseq + 1).arg(u"[authentication username=bob password=%1]\n"_s.arg(RealLineWorld::bobPassword()), body, type) +
           u"  <recv response=\"%1\"/>\n"_s.arg(code);
}

// lines holds whole properties, each with its line break; without the last one END:VEVENT would
// join the property before it and the event would never close.
QString invitation(const QString &uid, const QString &lines) {
    return u"BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//sipp//EN\nMETHOD:REQUEST\nBEGIN:VEVENT\nUID:"_s + uid + u"\n"_s + lines +
           u"END:VEVENT\nEND:VCALENDAR\n"_s;
}

// The rows of receivedInvitations_data() replace the DTSTART, DTEND and SUMMARY texts of this
// event by exact match, so a change of wording here has to be made there too. extra comes after
// the URL, still inside the event.
QString meetingEvent(const QString &uri, const QString &extra = {}) {
    return u"DTSTAMP:20270301T080000Z\nDTSTART:20270315T090000Z\nDTEND:20270315T100000Z\nSUMMARY:Quarterly review\n"
           "ORGANIZER;CN=Bob:sip:bob@127.0.0.1\nATTENDEE:sip:alice@127.0.0.1\nURL:"_s +
           uri + u"\n"_s + extra;
}

// The calendar a party received, as its sipp message file holds it.
QByteArray calendarIn(const QString &messages) {
    // The first calendar in the trace is taken, so a repeated MESSAGE further down does not
    // matter.
    const qsizetype begin = messages.indexOf(u"BEGIN:VCALENDAR"_s);
    // When no calendar begins, begin is -1 and this search is meaningless; the check below covers
    // both and returns an empty array, which the reader of the calendar then gets.
    const qsizetype end = messages.indexOf(u"END:VCALENDAR"_s, begin);
    if (begin < 0 || end < 0)
        return {};
    // 13 is the length of END:VCALENDAR, so the cut includes the end line itself but not its line
    // break; the CRLF that iCalendar wants after each line is put back by hand.
    return messages.mid(begin, end - begin + 13).toUtf8() + "\r\n";
}

// Keeps what the scheduler reports, for the test to compare afterwards. Each onInvitationsSent()
// adds one entry to reports, even when nobody failed: an empty list inside reports means all went
// well, an empty reports means no answer yet. That difference is what the test waits on.
struct SchedulerEvents : ConferenceSchedulerListener {
    void onStateChanged(const std::shared_ptr<ConferenceScheduler> &, ConferenceScheduler::State state) override {
        states.push_back(state);
    }
    void onInvitationsSent(const std::shared_ptr<ConferenceScheduler> &,
                           const std::list<std::shared_ptr<Address>> &failedInvitations) override {
        QStringList users;
        for (const auto &address : failedInvitations)
            users << QString::fromStdString(address->getUsername());
        reports << users;
    }
    std::vector<ConferenceScheduler::State> states;
    QList<QStringList> reports;
};

// Each received meeting adds its subject, so comparing the whole list shows a meeting reported
// twice as well as one not reported.
struct MeetingEvents : CoreListener {
    void onConferenceInfoReceived(const std::shared_ptr<Core> &, const std::shared_ptr<const ConferenceInfo> &info) override {
        subjects << QString::fromStdString(info->getSubject());
    }
    QStringList subjects;
};

// How the core stands towards MESSAGEs: chat on; chat off with meeting invitations let
// through (meetings on); chat off alone.
enum class Chat { On, OffMeetingsOn, Off };

// With chat on the core stays as it was started. Otherwise Reason::Declined is what the 603 in the
// test rows corresponds to, and the second call is made in both chat-off cases, so the setting is
// explicit either way: true for OffMeetingsOn, false for Off.
void apply(Core &core, Chat chat) {
    if (chat == Chat::On)
        return;
    core.disableChat(Reason::Declined);
    core.enableMeetingInvitationsWithoutChat(chat == Chat::OffMeetingsOn);
}

} // namespace
// Lets QTest carry Chat through addColumn and QFETCH. The macro specialises a Qt template and
// therefore has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Chat)

class TestLibreMeetingInvitations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void invitationsReachTheParties_data();
    void invitationsReachTheParties();
    void receivedInvitations_data();
    void receivedInvitations();

private:
    // Drives the core one step before it looks, so that a QTRY loop calling it also moves the
    // registration forward; looking at the state alone would wait for something nobody advances.
    bool registered() {
        m_core->iterate();
        return m_account && m_account->getState() == RegistrationState::Ok;
    }
    // Gives each row and each sipp a directory of its own, so that traces do not mix. The row's
    // name is hashed because names such as "chat off, meetings on: valid" hold spaces and colons;
    // the result looks like receivedInvitations-<number>-sender.
    QString folder(const QString &name) const {
        const QString path = m_folder.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                             QString::number(qHash(QString::fromLatin1(QTest::currentDataTag()))) + u'-' + name;
        QDir().mkpath(path);
        return path;
    }

    // One directory serves the whole run and goes away with the test object, while the members
    // below are set up again by init() for each row.
    QTemporaryDir m_folder;
    std::unique_ptr<RealLineWorld> m_world;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Account> m_account;
};

// The order matters: the core is started with the certificate file of the world, so the world has
// to be up first, and the line can only be added to a started core. Each row begins with alice
// registered, without which kamailio would have nowhere to deliver a MESSAGE for her.
void TestLibreMeetingInvitations::init() {
    QVERIFY(m_folder.isValid());
    m_world = std::make_unique<RealLineWorld>();
    QVERIFY2(m_world->start(folder(u"world"_s)), qPrintable(m_world->error()));
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = m_journal->startedCore(m_world->certificates().caFile());
    QVERIFY(m_core);
    m_account = m_world->addLine(*m_core);
    QVERIFY(m_account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 30000);
}

// The account is released before the core is stopped, and the core is stopped while kamailio still
// runs. The server's report has to be printed before m_world is reset, since it is read from that
// object.
void TestLibreMeetingInvitations::cleanup() {
    m_account.reset();
    if (m_journal)
        m_journal->stop(m_core);
    if (QTest::currentTestFailed() && m_world)
        qWarning().noquote() << m_world->kamailio().report();
    m_world.reset();
}

void TestLibreMeetingInvitations::invitationsReachTheParties_data() {
    QTest::addColumn<Chat>("chat");
    QTest::newRow("chat on") << Chat::On;
    QTest::newRow("chat off, meetings on") << Chat::OffMeetingsOn;
    QTest::newRow("chat off, meetings off") << Chat::Off;
}

// Allocated at the factory, the meeting's invitations go to its parties: carl takes his, whose
// calendar names the meeting the factory gave; dana refuses hers and is reported. With chat and
// meetings off no MESSAGE leaves and both are reported.
void TestLibreMeetingInvitations::invitationsReachTheParties() {
    QFETCH(Chat, chat);
    apply(*m_core, chat);
    SippPeer factory;
    QVERIFY2(factory.start(folder(u"factory"_s), scenario(u"factory"_s, factorySteps())), qPrintable(factory.error()));
    SippPeer carl;
    QVERIFY2(carl.start(folder(u"carl"_s), scenario(u"carl"_s, partySteps(u"200 OK"_s))), qPrintable(carl.error()));
    SippPeer dana;
    QVERIFY2(dana.start(folder(u"dana"_s), scenario(u"dana"_s, partySteps(u"486 Busy Here"_s))), qPrintable(dana.error()));

    // The parameters are changed on a clone and take effect through setParams(); the factory's
    // address can only be built now, as its port is known once its sipp has started.
    auto params = m_account->getParams()->clone();
    params->setConferenceFactoryAddress(
        Address::parse("sip:factory@127.0.0.1:" + std::to_string(factory.port()) + ";transport=udp"));
    m_account->setParams(params);
    // Waits for the line to be registered again under the new parameters before the scheduler uses
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 30000);
    auto scheduler = m_core->createConferenceScheduler();
    scheduler->setAccount(m_account);
    auto events = std::make_shared<SchedulerEvents>();
    scheduler->addListener(events);
    auto info = ConferenceInfo::create();
    auto organizer = Address::parse("sip:alice@127.0.0.1");
    organizer->setDisplayName("Alice Agent");
    info->setOrganizer(organizer);
    // The semicolon, the comma and the line break in the description are characters iCalendar has
    // to escape in text; the independent reader must give them back unchanged further down.
    info->setSubject("Weekly; sync, \"all hands\"");
    info->setDescription("Agenda:\nfigures");
    // 1900000000 seconds since 1970 is 2030-03-17 17:46:40 UTC, and the duration counts minutes:
    // 30 of them end the meeting at 18:16:40, the two times compared with carl's calendar.
    info->setDateTime(1900000000);
    info->setDuration(30);
    info->setParticipantInfos(
        {ParticipantInfo::create(Address::parse("sip:carl@127.0.0.1:" + std::to_string(carl.port()) + ";transport=udp")),
         ParticipantInfo::create(Address::parse("sip:dana@127.0.0.1:" + std::to_string(dana.port()) + ";transport=udp"))});
    // Starts the allocation at the factory. No invitation may be sent before the state is Ready,
    // since the calendar carries the URI that the factory's answer brings.
    scheduler->setInfo(info);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), scheduler->getState() == ConferenceScheduler::State::Ready), 30000);
    const QString meeting = QString::fromStdString(scheduler->getInfo()->getUri()->asStringUriOnly());
    QCOMPARE(meeting, u"sip:conf1@127.0.0.1:%1;transport=udp"_s.arg(factory.port()));

    // Invitations travel as chat messages, so the parameters ask for chat without a group: each
    // party gets its own MESSAGE.
    auto invitationParams = m_core->createConferenceParams(nullptr);
    invitationParams->enableChat(true);
    invitationParams->enableGroup(false);
    invitationParams->setAccount(m_account);
    scheduler->sendInvitations(invitationParams);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !events->reports.isEmpty()), 30000);
    // Nothing may leave here, so both parties are reported as failed in one single report. The
    // double braces make a list of one report with two names, and the extra parentheses keep their
    // comma from splitting the macro's arguments.
    if (chat == Chat::Off) {
        QCOMPARE(events->reports, (QList<QStringList>{{u"carl"_s, u"dana"_s}}));
        // Twenty rounds of 50 ms keep the core running for about a second after the report, so
        // that a MESSAGE sent late would still reach a trace.
        for (int i = 0; i < 20; ++i) {
            m_core->iterate();
            QTest::qWait(50);
        }
        // A sipp that had died would also have an empty trace; both must still be waiting for the
        // next two checks to mean anything.
        QVERIFY(carl.isRunning() && dana.isRunning());
        QVERIFY2(!carl.messages().contains(u"MESSAGE sip:"_s), qPrintable(carl.messages()));
        QVERIFY2(!dana.messages().contains(u"MESSAGE sip:"_s), qPrintable(dana.messages()));
        // Their scenarios wait for a MESSAGE that does not come, so they have to be stopped by
        // hand, while the factory ends by itself once it gets its BYE.
        carl.stop();
        dana.stop();
        QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !factory.isRunning()), qPrintable(factory.lastMessages()), 30000);
        return;
    }
    // Carl's 200 counts as delivered and dana's 486 as failed, so the one report names dana alone.
    QCOMPARE(events->reports, QList<QStringList>{{u"dana"_s}});
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !carl.isRunning() && !dana.isRunning()),
                              qPrintable(carl.isRunning() ? carl.lastMessages() : dana.lastMessages()), 30000);
    // Success covers the header and body patterns of partySteps(). It holds for dana as well: her
    // scenario is complete once she has received the calendar and refused it.
    QVERIFY2(carl.finishedWithSuccess(), qPrintable(carl.output() + carl.messages()));
    QVERIFY2(dana.finishedWithSuccess(), qPrintable(dana.output() + dana.messages()));

    // The calendar is read by a parser that shares no code with the engine, so a mistake made the
    // same way in writing and reading would not go unseen.
    const QJsonObject read = readWithPythonIcalendar(calendarIn(carl.messages()));
    QCOMPARE(read.value("events").toInt(), 1);
    QCOMPARE(read.value("method").toString(), u"REQUEST"_s);
    QCOMPARE(read.value("summary").toString(), u"Weekly; sync, \"all hands\""_s);
    QCOMPARE(read.value("description").toString(), u"Agenda:\nfigures"_s);
    QCOMPARE(read.value("url").toString(), meeting);
    QCOMPARE(read.value("start").toString(), u"2030-03-17T17:46:40+0000"_s);
    QCOMPARE(read.value("end").toString(), u"2030-03-17T18:16:40+0000"_s);
    QCOMPARE(read.value("organizer").toString(), u"sip:alice@127.0.0.1"_s);
    QCOMPARE(read.value("organizerName").toString(), u"Alice Agent"_s);
    // Carl's copy lists both invited parties, not only himself.
    QCOMPARE(read.value("attendees").toArray().size(), 2);
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !factory.isRunning()), qPrintable(factory.lastMessages()), 30000);
}

void TestLibreMeetingInvitations::receivedInvitations_data() {
    QTest::addColumn<Chat>("chat");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("code");
    const QString calendar = u"text/calendar;method=REQUEST;charset=UTF-8"_s;
    const QString valid = invitation(u"v1"_s, meetingEvent(u"sip:conf-77@127.0.0.1"_s));
    // p0 to p200 are added to the ATTENDEE line for alice that meetingEvent() already writes, so
    // the body carries 202 such lines.
    QString many;
    for (int i = 0; i < 201; ++i)
        many += u"ATTENDEE:sip:p%1@127.0.0.1\n"_s.arg(i);
    QTest::newRow("valid") << Chat::On << calendar << valid << 200;
    // This row and the next send the same body as the first; only the core's setting differs,
    // which ties the change from 200 to 603 to that setting.
    QTest::newRow("chat off, meetings on: valid") << Chat::OffMeetingsOn << calendar << valid << 200;
    QTest::newRow("chat off, meetings off: valid") << Chat::Off << calendar << valid << 603;
    QTest::newRow("chat off, meetings on: a text") << Chat::OffMeetingsOn << u"text/plain;charset=UTF-8"_s
                                                   << u"Quarterly review at nine"_s << 603;
    // The text is wrapped in CPIM, with its real type on the inner Content-Type: a wrapped text is
    // declined just like the bare one above.
    QTest::newRow("chat off, meetings on: a text in CPIM")
        << Chat::OffMeetingsOn << u"message/cpim"_s
        << u"From: <sip:bob@127.0.0.1>\nTo: <sip:alice@127.0.0.1>\nDateTime: 2027-03-01T08:00:00Z\n\n"
           "Content-Type: text/plain;charset=UTF-8\n\nQuarterly review at nine"_s
        << 603;
    // The answer is 400 and not 603: a calendar gets past the closed chat and is then refused for
    // its content.
    QTest::newRow("chat off, meetings on: 201 attendees")
        << Chat::OffMeetingsOn << calendar << invitation(u"h0"_s, meetingEvent(u"sip:conf-76@127.0.0.1"_s, many)) << 400;
    QTest::newRow("201 attendees") << Chat::On << calendar << invitation(u"h1"_s, meetingEvent(u"sip:conf-78@127.0.0.1"_s, many)) << 400;
    QTest::newRow("an http: attendee")
        << Chat::On << calendar << invitation(u"h2"_s, meetingEvent(u"sip:conf-79@127.0.0.1"_s, u"ATTENDEE:http://evil.example.org/\n"_s)) << 400;
    // The replacement closes the first event right after its summary. The second opens with UID x
    // and the URL of conf-81, and the organizer, the attendee and the URL of conf-80 written by
    // meetingEvent() fall into it.
    QTest::newRow("line break in the summary opens a second event")
        << Chat::On << calendar << invitation(u"h3"_s, meetingEvent(u"sip:conf-80@127.0.0.1"_s).replace(
                                   u"SUMMARY:Quarterly review\n"_s,
                                   u"SUMMARY:Quarterly review\nEND:VEVENT\nBEGIN:VEVENT\nUID:x\nURL:sip:conf-81@127.0.0.1\n"_s))
        << 400;
    // Both dates move to 2150, so the meeting still lasts one hour and its end still follows its
    // start; the year is the only thing out of line.
    QTest::newRow("dates past 2100")
        << Chat::On << calendar << invitation(u"h4"_s, meetingEvent(u"sip:conf-82@127.0.0.1"_s)
                                   .replace(u"DTSTART:20270315T090000Z"_s, u"DTSTART:21500315T090000Z"_s)
                                   .replace(u"DTEND:20270315T100000Z"_s, u"DTEND:21500315T100000Z"_s))
        << 400;
}

// What sipp sends is answered as the row says; only the valid meeting is stored and reported,
// and shows in a conversation only while chat is on.
void TestLibreMeetingInvitations::receivedInvitations() {
    QFETCH(Chat, chat);
    QFETCH(QString, type);
    QFETCH(QString, body);
    QFETCH(int, code);
    // Chat is set and the listener added before sipp starts, so the very first MESSAGE already
    // meets both.
    apply(*m_core, chat);
    auto events = std::make_shared<MeetingEvents>();
    m_core->addListener(events);
    SippPeer sender;
    // The sender is aimed at kamailio's UDP address, not at the core: [remote_port] in the message
    // becomes kamailio's port, and the server passes the MESSAGE on to alice's registration.
    QVERIFY2(sender.start(folder(u"sender"_s), scenario(u"invitation"_s, challengedMessage(1, body, code, type)),
                          m_world->kamailioUdpAddress()),
             qPrintable(sender.error()));
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !sender.isRunning()), qPrintable(sender.lastMessages()), 30000);
    QVERIFY2(sender.finishedWithSuccess(), qPrintable(sender.output() + sender.messages()));
    // The answer may reach sipp before the core has finished its own work on the message; a few
    // more steps let a late report or entry show, which matters most for the rows that expect
    // none.
    for (int i = 0; i < 5; ++i)
        m_core->iterate();
    QStringList stored;
    for (const auto &info : m_core->getConferenceInformationList())
        stored << QString::fromStdString(info->getUri()->asStringUriOnly());
    // Whole lists are compared, so a second report or a second stored meeting fails the row too.
    if (code == 200) {
        QCOMPARE(events->subjects, QStringList{u"Quarterly review"_s});
        QCOMPARE(stored, QStringList{u"sip:conf-77@127.0.0.1"_s});
    } else {
        QVERIFY(events->subjects.isEmpty());
        QVERIFY(stored.isEmpty());
    }
    // A single room is expected for the valid meeting with chat on. The valid row with
    // OffMeetingsOn is also answered 200, yet must leave no room.
    QCOMPARE(m_account->getChatRooms().size(), size_t(chat == Chat::On && code == 200 ? 1 : 0));
    m_core->removeListener(events);
}

QTEST_GUILESS_MAIN(TestLibreMeetingInvitations)
#include "tst_LibreMeetingInvitations.moc"
