// Conferences a focus hosts, on the real engine through kamailio over TLS, sipp playing the focus
// (no Debian package serves one): the call to the conference address joins it when the answer's
// Contact carries isfocus; the subscription to the conference event package reads a full then a
// partial state into participants and devices; a body that does not parse, a version going
// backwards and a version skipped change nothing, and the skipped one asks for the full state
// again in the dialog; REFERs to the conference URI add and remove participants (Refer-To read
// at sipp), a refused one is reported. A focus that names a chat room in its notification's
// <service-uris> gives the conference that room, whose message goes to the room's address; one
// that names none gives it none. The scheduler asks the factory for a meeting's address by
// an INVITE, and withdraws it when cancelled.
#include "sdk/Account.h"
#include "sdk/Call.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Conference.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceListener.h"
#include "sdk/ConferenceScheduler.h"
#include "sdk/ConferenceSchedulerListener.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/Participant.h"
#include "sdk/ParticipantDevice.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <functional>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

QString scenario(const QString &name, const QString &steps) {
    return u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\""_s + name + u"\">\n"_s + steps +
           u"</scenario>\n"_s;
}

// An answer to the last request; extra holds header lines, each ending in a newline.
QString answer(const QString &status, const QString &extra = {}, const QString &body = {}) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status +
           u"\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"_s +
           extra + u"Content-Length: [len]\n\n"_s + body + u"]]></send>\n"_s;
}

// A request of the focus in the dialog the last recv with rrs="true" made: to its Contact, over
// its Record-Route, To the subscriber as the variable "from" holds it.
QString inDialogRequest(const QString &method, int cseq, const QString &headers, const QString &body) {
    return uR"(  <send retrans="500"><![CDATA[
%1 [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
[routes]
From: <sip:conf1@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]
To:[$from]
Call-ID: [call_id]
CSeq: %2 %1
Contact: <sip:conf1@[local_ip]:[local_port];transport=udp>
Max-Forwards: 70
%3Content-Length: [len]

%4]]></send>
  <recv response="200"/>
)"_s.arg(method).arg(cseq).arg(headers, body);
}

QString notification(int cseq, const QString &body) {
    return inDialogRequest(u"NOTIFY"_s, cseq,
                           u"Event: conference\nSubscription-State: active;expires=3600\n"
                           "Content-Type: application/conference-info+xml\n"_s,
                           body);
}

// The same NOTIFY without waiting for its answer: the scenario reads the answer itself. Sent
// once: while sipp retransmits a request it takes no other request of the dialog (a SUBSCRIBE
// that overtakes the answer), and on loopback nothing is lost.
QString notificationUnanswered(int cseq, const QString &body) {
    QString request = notification(cseq, body);
    request.chop(QStringLiteral("  <recv response=\"200\"/>\n").size());
    request.replace(u"<send retrans=\"500\">"_s, u"<send>"_s);
    return request;
}

// A conference-info document of the focus (RFC 4575 section 5); users hold <user> elements.
QString conferenceInfo(int version, const QString &state, const QString &users, const QString &subject = {}) {
    const QString description =
        subject.isEmpty() ? QString() : u"<conference-description><subject>%1</subject></conference-description>"_s.arg(subject);
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<conference-info xmlns="urn:ietf:params:xml:ns:conference-info" entity="sip:conf1@127.0.0.1" state="%1" version="%2">%3<users>%4</users></conference-info>
)"_s.arg(state).arg(version).arg(description, users);
}

QString user(const QString &name, const QString &status, const QString &state = u"full"_s) {
    const QString endpoint = status.isEmpty() ? QString()
                                              : u"<endpoint entity=\"sip:%1@127.0.0.1:5070\"><status>%2</status></endpoint>"_s
                                                    .arg(name, status);
    return u"<user entity=\"sip:%1@127.0.0.1\" state=\"%2\">%3</user>"_s.arg(name, state, endpoint);
}

// The answer to the INVITE of a conference address, whose Contact names the conference.
QString focusAnswer(quint16 rtpPort, const QString &contactParams) {
    return uR"(  <send retrans="500"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_Record-Route:]
[last_CSeq:]
Contact: <sip:conf1@[local_ip]:[local_port];transport=udp>%2
Content-Type: application/sdp
Content-Length: [len]

v=0
o=focus 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
m=audio %1 RTP/AVP 0
a=rtpmap:0 PCMU/8000
]]></send>
)"_s.arg(rtpPort).arg(contactParams);
}

struct ConferenceEvents : ConferenceListener {
    void onFullStateReceived(const Conf &) override { ++fullStates; }
    void onOperationFailed(const Conf &, Conference::Operation operation, const std::string &reason) override {
        failures.push_back({operation, reason});
    }
    int fullStates = 0;
    std::vector<std::pair<Conference::Operation, std::string>> failures;
};

struct SchedulerEvents : ConferenceSchedulerListener {
    void onStateChanged(const std::shared_ptr<ConferenceScheduler> &, ConferenceScheduler::State state) override {
        states.push_back(state);
    }
    std::vector<ConferenceScheduler::State> states;
};

// "bob OnHold, carol Present": the participants in order with their one device's state.
QString roster(const Conference &conference) {
    static const char *names[] = {"Joining", "Present", "Leaving", "Left", "ScheduledForJoining",
                                  "ScheduledForLeaving", "OnHold", "Alerting", "MutedByFocus"};
    QStringList out;
    for (const auto &participant : conference.getParticipantList()) {
        QString entry = QString::fromStdString(participant->getAddress()->getUsername());
        for (const auto &device : participant->getDevices())
            entry += u' ' + QLatin1String(names[int(device->getState())]);
        out << entry;
    }
    return out.join(u", "_s);
}

} // namespace

class TestLibreConference : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void joinFollowsTheFocus();
    void chatRoomTheFocusNames();
    void conferenceMadeAtTheFactory_data();
    void conferenceMadeAtTheFactory();
    void schedulerAsksTheFactory_data();
    void schedulerAsksTheFactory();
    void cancelWithdrawsTheAllocation();

private:
    // Turns the core's loop until the condition holds, and not once more: QTRY_* evaluate their
    // expression again after it held, which would turn the loop past the state to be checked.
    bool iterateUntil(const std::function<bool()> &condition) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            m_core->iterate();
            if (condition())
                return true;
            QTest::qWait(5);
        }
        return false;
    }
    bool registered() {
        m_core->iterate();
        return m_account && m_account->getState() == RegistrationState::Ok;
    }
    // Whether one log line holds every one of the texts.
    bool logged(std::initializer_list<std::string> texts) {
        std::lock_guard lock(m_journal->mutex);
        return std::any_of(m_journal->log.begin(), m_journal->log.end(), [&](const std::string &line) {
            return std::all_of(texts.begin(), texts.end(),
                               [&](const std::string &text) { return line.find(text) != std::string::npos; });
        });
    }
    bool logged(const std::string &text) { return logged({text}); }
    QString folder(const QString &name) const {
        const QString path = m_folder.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'-' + name;
        QDir().mkpath(path);
        return path;
    }
    // A scheduler on bob's account, which only books meetings: the line's own account keeps its
    // parameters and its binding (changing them would register it again in the middle of the
    // test, and an account of the same identity that does not register withdraws the binding).
    std::shared_ptr<ConferenceScheduler> schedulerAt(quint16 port) {
        auto params = m_core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:bob@127.0.0.1"));
        params->setServerAddress(m_account->getParams()->getServerAddress());
        params->setRoutesAddresses(m_account->getParams()->getRoutesAddresses());
        params->enableRegister(false);
        m_core->addAuthInfo(Factory::get()->createAuthInfo("bob", "", RealLineWorld::bobPassword().toStdString(), "",
                                                           "", "127.0.0.1"));
        params->setConferenceFactoryAddress(Address::parse("sip:factory@127.0.0.1:" + std::to_string(port) + ";transport=udp"));
        auto booking = m_core->createAccount(params);
        if (m_core->addAccount(booking) != 0)
            return nullptr;
        auto scheduler = m_core->createConferenceScheduler();
        scheduler->setAccount(booking);
        return scheduler;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<RealLineWorld> m_world;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Account> m_account;
};

void TestLibreConference::init() {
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

void TestLibreConference::cleanup() {
    m_account.reset();
    if (m_journal)
        m_journal->stop(m_core);
    if (QTest::currentTestFailed() && m_world)
        qWarning().noquote() << m_world->kamailio().report();
    m_world.reset();
}

void TestLibreConference::joinFollowsTheFocus() {
    QUdpSocket rtp; // where our sound goes; nothing reads it
    QVERIFY(rtp.bind(QHostAddress::LocalHost, 0));
    const QString steps =
        // One sipp process is the focus: each dialog (the call, the subscription, every REFER)
        // is one of its calls, told apart by its first request.
        uR"(  <recv response="200" optional="global"/>
  <recv request="INVITE" optional="true" next="invite"/>
  <recv request="SUBSCRIBE" optional="true" next="subscribe" rrs="true">
    <action>
      <ereg regexp="^ *conference *$" search_in="hdr" header="Event:" check_it="true" assign_to="event"/>
      <ereg regexp="application/conference-info\+xml" search_in="hdr" header="Accept:" check_it="true" assign_to="accept"/>
      <ereg regexp=".*" search_in="hdr" header="From:" assign_to="from"/>
    </action>
  </recv>
  <recv request="REFER" rrs="true" next="refer">
    <action>
      <ereg regexp="^ *&lt;sip:[a-z]+@127\.0\.0\.1(;method=BYE)?&gt; *$" search_in="hdr" header="Refer-To:" check_it="true" assign_to="referto"/>
      <ereg regexp="^ *&lt;sip:alice@127\.0\.0\.1&gt;" search_in="hdr" header="Referred-By:" check_it="true" assign_to="referredby"/>
      <ereg regexp="refused" search_in="hdr" header="Refer-To:" assign_to="refused"/>
      <ereg regexp=".*" search_in="hdr" header="From:" assign_to="from"/>
    </action>
  </recv>
  <Reference variables="event,accept,referto,referredby"/>

  <label id="invite"/>
)"_s + focusAnswer(rtp.localPort(), u";isfocus"_s) +
        uR"(  <recv request="ACK"/>
  <recv request="BYE"/>
)"_s + answer(u"200 OK"_s) +
        uR"(  <nop next="end"/>

  <label id="subscribe"/>
)"_s + answer(u"200 OK"_s, u"[last_Record-Route:]\nContact: <sip:conf1@[local_ip]:[local_port];transport=udp>\nExpires: 3600\n"_s) +
        notification(1, conferenceInfo(1, u"full"_s,
                                       user(u"alice"_s, u"connected"_s) + user(u"bob"_s, u"connected"_s) +
                                           user(u"carol"_s, u"connected"_s))) +
        notification(2, conferenceInfo(2, u"partial"_s, user(u"bob"_s, u"on-hold"_s, u"partial"_s) + user(u"dave"_s, u"connected"_s))) +
        // Not XML: changes nothing.
        notification(3, u"<conference-info version=\"3\" state=\"partial\"><users><user"_s) +
        // Backwards, then a version skipped: each would take carol away, neither may.
        notification(4, conferenceInfo(1, u"partial"_s, user(u"carol"_s, {}, u"deleted"_s))) +
        notificationUnanswered(5, conferenceInfo(4, u"partial"_s, user(u"carol"_s, {}, u"deleted"_s))) +
        // The full state asked again, in the same dialog. Our answer to that NOTIFY and the
        // SUBSCRIBE take two ways through kamailio (the answer the way the NOTIFY came, the
        // SUBSCRIBE our own connection): either may come first, and each order is a branch of
        // its own. A late answer left to the global recv at the top would take sipp back there,
        // away from this dialog's steps.
        uR"(  <recv request="SUBSCRIBE" optional="true" next="subscribeFirst"/>
  <recv response="200"/>
  <recv request="SUBSCRIBE"/>
)"_s + answer(u"200 OK"_s, u"Contact: <sip:conf1@[local_ip]:[local_port];transport=udp>\nExpires: 3600\n"_s) +
        uR"(  <nop next="resubscribed"/>
  <label id="subscribeFirst"/>
)"_s + answer(u"200 OK"_s, u"Contact: <sip:conf1@[local_ip]:[local_port];transport=udp>\nExpires: 3600\n"_s) +
        uR"(  <recv response="200"/>
  <label id="resubscribed"/>
)"_s +
        notification(6, conferenceInfo(5, u"full"_s,
                                       user(u"alice"_s, u"connected"_s) + user(u"bob"_s, u"connected"_s) +
                                           user(u"dave"_s, u"connected"_s),
                                       u"Weekly review"_s)) +
        uR"(  <recv request="SUBSCRIBE">
    <action><ereg regexp="^ *0 *$" search_in="hdr" header="Expires:" check_it="true" assign_to="withdrawn"/></action>
  </recv>
  <Reference variables="withdrawn"/>
)"_s + answer(u"200 OK"_s, u"Expires: 0\n"_s) +
        uR"(  <nop next="end"/>

  <label id="refer"/>
  <nop test="refused" next="refuse"/>
)"_s + answer(u"202 Accepted"_s, u"[last_Record-Route:]\nContact: <sip:conf1@[local_ip]:[local_port];transport=udp>\n"_s) +
        inDialogRequest(u"NOTIFY"_s, 7,
                        u"Event: refer\nSubscription-State: terminated;reason=noresource\n"
                        "Content-Type: message/sipfrag;version=2.0\n"_s,
                        u"SIP/2.0 200 OK\n"_s) +
        uR"(  <nop next="end"/>
  <label id="refuse"/>
)"_s + answer(u"403 Forbidden"_s) + u"  <label id=\"end\"/>\n"_s;
    SippPeer focus;
    // Five dialogs: the call, the subscription and three REFERs. Our answers and requests may
    // overtake each other on their two ways through kamailio (see the gap below).
    QVERIFY2(focus.start(folder(u"focus"_s), scenario(u"focus"_s, steps), {}, {u"-m"_s, u"5"_s}), qPrintable(focus.error()));

    auto call = m_core->inviteAddress(Address::parse("sip:conf1@127.0.0.1:" + std::to_string(focus.port()) + ";transport=udp"));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(m_journal->reached(*m_core, Call::State::StreamsRunning), 30000);
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    const auto conference = call->getConference();
    QVERIFY2(conference, "the answer's isfocus makes the call a conference's");
    QVERIFY(conference->isHostedByFocus());
    QCOMPARE(conference->getState(), Conference::State::Created);
    QCOMPARE(conference->getConferenceAddress()->asStringUriOnly(),
             "sip:conf1@127.0.0.1:" + std::to_string(focus.port()) + ";transport=udp");
    auto events = std::make_shared<ConferenceEvents>();
    conference->addListener(events);

    // The full state, then the partial one: we are getMe(), not a participant.
    QVERIFY2(iterateUntil([&] { return roster(*conference) == u"bob OnHold, carol Present, dave Present"_s; }),
             qPrintable(roster(*conference)));
    QCOMPARE(events->fullStates, 1);

    // Neither the body that does not parse, nor the older version, nor the one after a gap
    // changes anything; the gap is seen in the iterate that read it, before any answer to the
    // SUBSCRIBE it sent can have come in.
    QVERIFY(iterateUntil([&] { return logged("the full state is asked again"); }));
    QCOMPARE(roster(*conference), u"bob OnHold, carol Present, dave Present"_s);
    QVERIFY(logged("notification that does not read"));
    QVERIFY(logged("notification version 1 is not above 2"));
    {
        // Logged without their bodies.
        std::lock_guard lock(m_journal->mutex);
        for (const auto &line : m_journal->log)
            if (line.find("Conference focus:") != std::string::npos)
                QVERIFY2(line.find("<user") == std::string::npos && line.find("carol") == std::string::npos, line.c_str());
    }

    // The full state asked again replaces what was held.
    if (!iterateUntil([&] { return roster(*conference) == u"bob Present, dave Present"_s; }))
        qWarning().noquote() << focus.output() << focus.messages();
    QCOMPARE(roster(*conference), u"bob Present, dave Present"_s);
    QCOMPARE(events->fullStates, 2);
    QCOMPARE(conference->getSubject(), std::string("Weekly review"));
    // This focus names no chat room: the conference has none.
    QVERIFY(!conference->getChatRoom());
    QVERIFY(!conference->getCurrentParams()->chatEnabled());

    // Add, remove, and a REFER the focus refuses.
    QCOMPARE(conference->addParticipant(Address::parse("sip:erin@127.0.0.1")), 0);
    std::shared_ptr<Participant> dave;
    for (const auto &participant : conference->getParticipantList())
        if (participant->getAddress()->getUsername() == "dave")
            dave = participant;
    QVERIFY(dave);
    QCOMPARE(conference->removeParticipant(dave), 0);
    QCOMPARE(conference->addParticipant(Address::parse("sip:refused@127.0.0.1")), 0);
    // An address that does not read sends nothing.
    QCOMPARE(conference->addParticipant(Address::parse("<sip:")), -1);
    QVERIFY(events->failures.empty()); // reported from iterate(), never from inside the call
    QTRY_COMPARE_WITH_TIMEOUT((m_core->iterate(), events->failures.size()), size_t(2), 30000);
    for (const auto &[operation, reason] : events->failures)
        QCOMPARE(operation, Conference::Operation::AddParticipant);
    QCOMPARE(events->failures[0].second, std::string("the address does not read"));
    QVERIFY2(events->failures[1].second.find("403") != std::string::npos, events->failures[1].second.c_str());
    // Both accepted REFERs told their end: our answers to their NOTIFYs reached the focus.
    static const QRegularExpression referNotifyAnswered(
        uR"(message received[^\n]*\n\s*SIP/2\.0 200 OK\r?\n(?:(?!-----).)*?CSeq: 7 NOTIFY)"_s,
        QRegularExpression::DotMatchesEverythingOption);
    QTRY_COMPARE_WITH_TIMEOUT((m_core->iterate(), focus.messages().count(referNotifyAnswered)), 2, 30000);

    // Leaving withdraws the subscription and hangs up.
    QCOMPARE(conference->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !focus.isRunning()), 30000);
    QVERIFY2(focus.finishedWithSuccess(), qPrintable(focus.output() + focus.messages()));
    const QString wire = focus.messages();
    QVERIFY(wire.contains(u"Refer-To: <sip:erin@127.0.0.1>"_s));
    QVERIFY(wire.contains(u"Refer-To: <sip:dave@127.0.0.1;method=BYE>"_s));
    // The REFERs went to the conference URI, outside the call.
    QCOMPARE(wire.count(QRegularExpression(u"REFER sip:conf1@127\\.0\\.0\\.1:\\d+;transport=udp SIP/2.0"_s)), 3);
    QCOMPARE(events->failures.size(), size_t(2));
    QCOMPARE(roster(*conference), QString());
    QCOMPARE(conference->getState(), Conference::State::Terminated);
}

void TestLibreConference::chatRoomTheFocusNames() {
    QUdpSocket rtp; // where our sound goes; nothing reads it
    QVERIFY(rtp.bind(QHostAddress::LocalHost, 0));
    const QString description =
        u"<conference-description><subject>Stand-up</subject><service-uris>"
        "<entry><uri>https://focus.example.org/conf1</uri><purpose>web-page</purpose></entry>"
        "<entry><uri>sip:conf1-chat@[local_ip]:[local_port];transport=udp</uri><purpose>chat</purpose></entry>"
        "</service-uris></conference-description>"_s;
    const QString document =
        uR"(<?xml version="1.0" encoding="UTF-8"?>
<conference-info xmlns="urn:ietf:params:xml:ns:conference-info" entity="sip:conf1@127.0.0.1" state="full" version="1">%1<users>%2</users></conference-info>
)"_s.arg(description, user(u"alice"_s, u"connected"_s) + user(u"bob"_s, u"connected"_s));
    // One sipp process is the focus and its chat room: the call, the subscription and the
    // room's MESSAGE are three of its calls.
    const QString steps =
        uR"(  <recv response="200" optional="global"/>
  <recv request="INVITE" optional="true" next="invite"/>
  <recv request="SUBSCRIBE" optional="true" next="subscribe" rrs="true">
    <action><ereg regexp=".*" search_in="hdr" header="From:" assign_to="from"/></action>
  </recv>
  <recv request="MESSAGE">
    <action>
      <ereg regexp="^MESSAGE sip:conf1-chat@" search_in="msg" check_it="true" assign_to="roomUri"/>
      <ereg regexp="Hello everyone" search_in="body" check_it="true" assign_to="text"/>
    </action>
  </recv>
  <Reference variables="roomUri,text"/>
)"_s + answer(u"200 OK"_s) +
        uR"(  <nop next="end"/>

  <label id="invite"/>
)"_s + focusAnswer(rtp.localPort(), u";isfocus"_s) +
        uR"(  <recv request="ACK"/>
  <recv request="BYE"/>
)"_s + answer(u"200 OK"_s) +
        uR"(  <nop next="end"/>

  <label id="subscribe"/>
)"_s + answer(u"200 OK"_s, u"[last_Record-Route:]\nContact: <sip:conf1@[local_ip]:[local_port];transport=udp>\nExpires: 3600\n"_s) +
        notificationUnanswered(1, document) +
        // Our answer to the NOTIFY and the SUBSCRIBE that withdraws take two ways through
        // kamailio: either may come first.
        uR"(  <recv response="200" optional="true" next="answered"/>
  <recv request="SUBSCRIBE"/>
)"_s + answer(u"200 OK"_s, u"Expires: 0\n"_s) +
        uR"(  <recv response="200"/>
  <nop next="end"/>
  <label id="answered"/>
  <recv request="SUBSCRIBE"/>
)"_s + answer(u"200 OK"_s, u"Expires: 0\n"_s) + u"  <label id=\"end\"/>\n"_s;
    SippPeer focus;
    QVERIFY2(focus.start(folder(u"focus"_s), scenario(u"focus"_s, steps), {}, {u"-m"_s, u"3"_s}), qPrintable(focus.error()));

    auto call = m_core->inviteAddress(Address::parse("sip:conf1@127.0.0.1:" + std::to_string(focus.port()) + ";transport=udp"));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(m_journal->reached(*m_core, Call::State::StreamsRunning), 30000);
    const auto conference = call->getConference();
    QVERIFY(conference);
    QVERIFY(!conference->getChatRoom()); // until the focus's notification names it
    QVERIFY2(iterateUntil([&] { return conference->getChatRoom() != nullptr; }), qPrintable(focus.messages().right(3000)));
    QVERIFY(conference->getCurrentParams()->chatEnabled());
    const auto room = conference->getChatRoom();
    QCOMPARE(room->getState(), ChatRoom::State::Created);
    QCOMPARE(room->getPeerAddress()->getUsername(), std::string("conf1-chat"));
    QCOMPARE(room->getPeerAddress()->getPort(), int(focus.port()));
    auto message = room->createMessageFromUtf8("Hello everyone");
    message->send();
    QVERIFY2(iterateUntil([&] { return message->getState() == ChatMessage::State::Delivered; }),
             qPrintable(focus.messages().right(3000)));

    QCOMPARE(conference->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !focus.isRunning()), 30000);
    QVERIFY2(focus.finishedWithSuccess(), qPrintable(focus.output() + focus.messages()));
    QVERIFY(focus.messages().contains(u"MESSAGE sip:conf1-chat@127.0.0.1:%1"_s.arg(focus.port())));
}

void TestLibreConference::conferenceMadeAtTheFactory_data() {
    QTest::addColumn<QString>("contactParams");
    QTest::addColumn<bool>("created");
    QTest::newRow("the focus answers") << u";isfocus"_s << true;
    QTest::newRow("no focus answers") << QString() << false;
}

// A conference asked of the factory is CreationPending until the factory's focus answers; its
// address is the answer's Contact. An answer that names no focus fails it and ends the call.
void TestLibreConference::conferenceMadeAtTheFactory() {
    QFETCH(QString, contactParams);
    QFETCH(bool, created);
    QUdpSocket rtp;
    QVERIFY(rtp.bind(QHostAddress::LocalHost, 0));
    // With a focus, the subscription comes too: answered, and withdrawn at the end.
    const QString steps = (created ? u"  <recv request=\"SUBSCRIBE\" optional=\"true\" next=\"subscribe\"/>\n"_s : QString()) +
                          u"  <recv request=\"INVITE\"/>\n"_s + focusAnswer(rtp.localPort(), contactParams) +
                          u"  <recv request=\"ACK\"/>\n  <recv request=\"BYE\"/>\n"_s + answer(u"200 OK"_s) +
                          u"  <nop next=\"end\"/>\n  <label id=\"subscribe\"/>\n"_s +
                          answer(u"200 OK"_s, u"[last_Record-Route:]\nExpires: 3600\n"_s) +
                          u"  <recv request=\"SUBSCRIBE\"/>\n"_s + answer(u"200 OK"_s, u"Expires: 0\n"_s) +
                          u"  <label id=\"end\"/>\n"_s;
    SippPeer factory;
    QVERIFY2(factory.start(folder(u"factory"_s), scenario(u"factory"_s, steps), {},
                           {u"-m"_s, created ? u"2"_s : u"1"_s}),
             qPrintable(factory.error()));
    auto params = m_core->createConferenceParams(nullptr);
    params->setSubject("Stand-up");
    params->setConferenceFactoryAddress(
        Address::parse("sip:factory@127.0.0.1:" + std::to_string(factory.port()) + ";transport=udp"));
    auto conference = m_core->createConferenceWithParams(params);
    QVERIFY(conference);
    QCOMPARE(conference->getState(), Conference::State::CreationPending);
    QVERIFY(conference->getCall());
    QCOMPARE(conference->getCall()->getConference(), conference);
    const auto settled = created ? Conference::State::Created : Conference::State::CreationFailed;
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), conference->getState() == settled), 30000);
    if (created) {
        QCOMPARE(conference->getConferenceAddress()->asStringUriOnly(),
                 "sip:conf1@127.0.0.1:" + std::to_string(factory.port()) + ";transport=udp");
        QCOMPARE(conference->getCall()->getState(), Call::State::StreamsRunning);
        // Withdrawn once accepted: the focus's 200 to our SUBSCRIBE came in and was taken (the
        // line the 200 logs on arrival comes before the core has taken it; a conference ended
        // between the two forgets a subscription still waiting, and withdraws nothing).
        QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), logged("Subscription to conference accepted for 3600 s")), 30000);
        QCOMPARE(conference->terminate(), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !factory.isRunning()), 30000);
    QVERIFY2(factory.finishedWithSuccess(), qPrintable(factory.output() + factory.messages()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_core->getCallsNb() == 0), 30000);
}

void TestLibreConference::schedulerAsksTheFactory_data() {
    QTest::addColumn<QString>("answerSteps");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("uri");

    const QString leave = uR"(  <recv request="ACK"/>
  <recv request="BYE"/>
)"_s + answer(u"200 OK"_s);
    QTest::newRow("the conference named by isfocus")
        << focusAnswer(9, u";isfocus"_s) + leave << true << u"sip:conf1@127.0.0.1:%1;transport=udp"_s;
    QTest::newRow("an answer without isfocus") << focusAnswer(9, QString()) + leave << false << QString();
    QTest::newRow("a refusal") << answer(u"403 Forbidden"_s) + u"  <recv request=\"ACK\"/>\n"_s << false << QString();
}

// The meeting's address is the Contact of the factory's answer; the INVITE books it and leaves.
void TestLibreConference::schedulerAsksTheFactory() {
    QFETCH(QString, answerSteps);
    QFETCH(bool, ready);
    QFETCH(QString, uri);
    SippPeer factory;
    QVERIFY2(factory.start(folder(u"factory"_s), scenario(u"factory"_s, uR"(  <recv request="INVITE">
    <action>
      <ereg regexp="^ *&lt;sip:factory@127\.0\.0\.1" search_in="hdr" header="To:" check_it="true" assign_to="to"/>
      <ereg regexp="m=audio 0 " search_in="body" check_it="true" assign_to="nomedia"/>
    </action>
  </recv>
  <Reference variables="to,nomedia"/>
)"_s + answerSteps)),
             qPrintable(factory.error()));
    auto scheduler = schedulerAt(factory.port());
    QVERIFY(scheduler);
    auto events = std::make_shared<SchedulerEvents>();
    scheduler->addListener(events);
    auto info = ConferenceInfo::create();
    info->setSubject("Planning");
    scheduler->setInfo(info);
    QCOMPARE(scheduler->getState(), ConferenceScheduler::State::AllocationPending);
    QVERIFY(events->states.empty());
    const auto settled = ready ? ConferenceScheduler::State::Ready : ConferenceScheduler::State::Error;
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), scheduler->getState() == settled), 30000);
    QCOMPARE(events->states,
             (std::vector<ConferenceScheduler::State>{ConferenceScheduler::State::AllocationPending, settled}));
    if (ready) {
        QCOMPARE(QString::fromStdString(scheduler->getInfo()->getUri()->asStringUriOnly()), uri.arg(factory.port()));
        QCOMPARE(scheduler->getInfo()->getSubject(), std::string("Planning"));
    } else {
        QVERIFY(!scheduler->getInfo()->getUri());
    }
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !factory.isRunning()), 30000);
    QVERIFY2(factory.finishedWithSuccess(), qPrintable(factory.output() + factory.messages()));
}

// Cancelled while the factory rings: the INVITE is withdrawn and no meeting is made.
void TestLibreConference::cancelWithdrawsTheAllocation() {
    SippPeer factory;
    QVERIFY2(factory.start(folder(u"factory"_s), scenario(u"factory"_s, uR"(  <recv request="INVITE">
    <action><ereg regexp=".*" search_in="hdr" header="CSeq:" assign_to="invite"/></action>
  </recv>
)"_s + answer(u"180 Ringing"_s) + uR"(  <recv request="CANCEL"/>
)"_s + answer(u"200 OK"_s) + uR"(  <send><![CDATA[
SIP/2.0 487 Request Terminated
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
CSeq:[$invite]
Content-Length: 0

]]></send>
  <recv request="ACK"/>
)"_s)),
             qPrintable(factory.error()));
    auto scheduler = schedulerAt(factory.port());
    QVERIFY(scheduler);
    auto events = std::make_shared<SchedulerEvents>();
    scheduler->addListener(events);
    auto info = ConferenceInfo::create();
    scheduler->setInfo(info);
    // Cancelled once the ringing has reached the line, not when the factory sent it: before any
    // provisional answer no CANCEL may be sent (RFC 3261 9.1), and on a loaded machine the
    // answer sent is not yet the answer read.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), logged({"Message received", "SIP/2.0 180 Ringing"})), 30000);
    scheduler->cancelConference(scheduler->getInfo());
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !factory.isRunning()), qPrintable(factory.messages()), 30000);
    QVERIFY2(factory.finishedWithSuccess(), qPrintable(factory.output() + factory.messages()));
    m_core->iterate();
    QCOMPARE(scheduler->getState(), ConferenceScheduler::State::Idle);
    QCOMPARE(events->states, (std::vector<ConferenceScheduler::State>{ConferenceScheduler::State::AllocationPending,
                                                                       ConferenceScheduler::State::Idle}));
    QVERIFY(!scheduler->getInfo()->getUri());
    QCOMPARE(scheduler->getInfo()->getState(), ConferenceInfo::State::Cancelled);
}

QTEST_GUILESS_MAIN(TestLibreConference)
#include "tst_LibreConference.moc"
