/*
 * Runs the messaging core end to end against simulated parties and checks what each side sees of a
 * SIP MESSAGE sent, edited, received or refused. A test builds its own Bench, lets a party script
 * an answer or send something itself, and then calls settle() to move the manual clock and the
 * core forward. Results are read from three places: the message's state, the requests and answers
 * recorded by the party, and the reports collected by the listener. Answers come in during
 * settle(), so a check placed between send() and settle() sees the state before the answer.
 */
#include "sdk/AccountParams.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/ChatRoom.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QTest>

using namespace tavrel;

namespace {
// One report to the application. The shared pointers keep room and message alive after the
// callback, so a test can inspect them once settle() has returned.
struct Received {
    std::shared_ptr<ChatRoom> room;
    std::shared_ptr<ChatMessage> message;
};

// Keeps reports in order of arrival, so a test can count them by size and reach the first and
// latest by front() and back().
class Events : public CoreListener {
public:
    void onMessageReceived(const std::shared_ptr<Core> &, const std::shared_ptr<ChatRoom> &room,
                           const std::shared_ptr<ChatMessage> &message) override {
        received.push_back({room, message});
    }
    void onConferenceInfoReceived(const std::shared_ptr<Core> &, const std::shared_ptr<const ConferenceInfo> &info) override {
        meetings.push_back(info);
    }
    std::vector<Received> received;
    std::vector<std::shared_ptr<const ConferenceInfo>> meetings;
};

// A started core with the registered account alice@example.org on a manual clock.
struct Bench {
    // The order matters: the clock is made manual and the listener attached before start(), so the
    // core never runs on real time and no report is missed. The last iterate() gives the core a
    // pass over the new account before the test uses it.
    Bench() {
        core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
        TestControl::useManualClock(core);
        events = std::make_shared<Events>();
        core->addListener(events);
        core->start();
        auto params = core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@example.org"));
        params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
        account = core->createAccount(params);
        core->addAccount(account);
        core->iterate();
    }
    // Also runs when a failed QVERIFY or QCOMPARE returns early from a test.
    // unansweredWhenTheAccountGoes() may have stopped the core already, so stop() must accept a
    // second call.
    ~Bench() { core->stop(); }
    // A room of alice's with the peer, as the chat area would give it.
    std::shared_ptr<ChatRoom> roomWith(const std::string &peer) {
        auto room = TestControl::createChatRoom(account->getParams()->getIdentityAddress(), Address::parse(peer));
        // The account has to hold the room before anything is sent from it: the loose room in
        // sentOnlyOnce() skips this step and its message ends NotDelivered.
        TestControl::addChatRoom(account, room, 0);
        return room;
    }
    // Moves the clock by 10 and then iterates, three times, 30 in all. The clock goes first so
    // that each iterate() finds the work that has just become due; one call carries a request to
    // the peer and its answer back.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            TestControl::advanceClock(core, 10);
            core->iterate();
        }
    }
    // Members are released in reverse order once the destructor body has stopped the core:
    // account, then events, then this reference.
    std::shared_ptr<Core> core;
    std::shared_ptr<Events> events;
    std::shared_ptr<Account> account;
};
} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// itself but supplies the rows for the slot of the same name, which then runs once per row.
class TestPagerMessages : public QObject {
    Q_OBJECT

private slots:
    void sendOutcome_data();
    void sendOutcome();
    void sentOnlyOnce();
    void ourEditOnceDelivered_data();
    void ourEditOnceDelivered();
    void unansweredWhenTheAccountGoes_data();
    void unansweredWhenTheAccountGoes();
    void receiveIntoRoom();
    void receiveRefusals_data();
    void receiveRefusals();
    void retransmissionReportedOnce();
    void invitationReceived();
    void invitationRefused_data();
    void invitationRefused();
};

// States are stored as int, which QTest can hold and print without registering the enum as a
// metatype; sendOutcome() casts the real state the same way before comparing.
void TestPagerMessages::sendOutcome_data() {
    QTest::addColumn<bool>("partyExists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("state");
    QTest::newRow("accepted") << true << 200 << int(ChatMessage::State::Delivered);
    QTest::newRow("accepted for later (202)") << true << 202 << int(ChatMessage::State::Delivered);
    QTest::newRow("refused") << true << 480 << int(ChatMessage::State::NotDelivered);
    // The 0 is never used: a script with an answer is set only when partyExists is true.
    QTest::newRow("nobody there (404)") << false << 0 << int(ChatMessage::State::NotDelivered);
}

// The MESSAGE as the peer receives it, and the message's state once the answer is in.
void TestPagerMessages::sendOutcome() {
    QFETCH(bool, partyExists);
    QFETCH(int, answer);
    QFETCH(int, state);
    Bench bench;
    std::shared_ptr<SimulatedCallParty> bob;
    if (partyExists) {
        bob = TestControl::party(bench.core, "bob");
        SimulatedCallParty::Script script;
        script.messageAnswer = answer;
        bob->setScript(script);
    }
    // Mixes two-byte characters, a four-byte UTF-8 sequence and a CRLF, so the exact comparison
    // with the received body below fails if the text is re-encoded, cut or has its line ends
    // changed on the way.
    const std::string text = "Grüße, Bob \xF0\x9F\x91\x8B\r\nsecond line";
    auto message = bench.roomWith("sip:bob@sip.example.org")->createMessageFromUtf8(text);
    QVERIFY(message->isOutgoing());
    QCOMPARE(message->getState(), ChatMessage::State::Idle);
    message->send();
    // send() returns before there is an answer; the outcome is known only after settle().
    QCOMPARE(message->getState(), ChatMessage::State::InProgress);
    bench.settle();
    QCOMPARE(int(message->getState()), state);
    // Without a peer there is no received request to look at, so that row ends with the state
    // check.
    if (!bob)
        return;
    std::vector<SipMessage> seen;
    for (const auto &request : bob->requests())
        if (request.method() == "MESSAGE")
            seen.push_back(request);
    QCOMPARE(int(seen.size()), 1);
    const SipMessage &wire = seen.front();
    QCOMPARE(wire.requestUri(), std::string("sip:bob@sip.example.org"));
    QCOMPARE(wire.body(), text);
    QCOMPARE(wire.header("Content-Type"), std::string("text/plain;charset=UTF-8"));
    // Pager mode makes no dialog: no Contact (RFC 3428 section 4).
    QVERIFY(wire.header("Contact").empty());
    QVERIFY(wire.header("From").find("sip:alice@example.org") != std::string::npos);
    QVERIFY(wire.header("From").find(";tag=") != std::string::npos);
    // The exact match also shows that To has no tag, unlike From above: the tag of the other side
    // is not known outside a dialog.
    QCOMPARE(wire.header("To"), std::string("<sip:bob@sip.example.org>"));
}

// A message is sent once: sending it again, or sending an incoming one, sends nothing.
void TestPagerMessages::sentOnlyOnce() {
    Bench bench;
    auto bob = TestControl::party(bench.core, "bob");
    auto room = bench.roomWith("sip:bob@sip.example.org");
    auto message = room->createMessageFromUtf8("once");
    message->send();
    // The repeated sends cover both moments: this one comes while the message is InProgress, the
    // one after settle() when it is already Delivered. Neither may add a request to bob's count.
    message->send();
    bench.settle();
    message->send();
    bench.settle();
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);
    int messages = 0;
    for (const auto &request : bob->requests())
        messages += request.method() == "MESSAGE";
    QCOMPARE(messages, 1);
    // A room no account holds cannot send.
    auto loose = TestControl::createChatRoom(Address::parse("sip:alice@example.org"), Address::parse("sip:bob@sip.example.org"));
    // There is no settle() before the check, because the failure is set within send() itself and
    // the message does not wait in InProgress.
    auto orphan = loose->createMessageFromUtf8("lost");
    orphan->send();
    QCOMPARE(orphan->getState(), ChatMessage::State::NotDelivered);
}

void TestPagerMessages::ourEditOnceDelivered_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("networkDown");
    QTest::addColumn<bool>("applied");
    QTest::newRow("taken") << 200 << false << true;
    QTest::newRow("refused") << 480 << false << false;
    // The answer stays 200 here, so only the unreachable network can make this row fail.
    QTest::newRow("network down") << 200 << true << false;
}

// An edit of one of our messages goes as a MESSAGE of its own naming the message it replaces;
// the message takes the new text only once the peer has the edit, and keeps its own otherwise.
void TestPagerMessages::ourEditOnceDelivered() {
    QFETCH(int, answer);
    QFETCH(bool, networkDown);
    QFETCH(bool, applied);
    // Attached to the original message, not to the edit, since it is the original whose text
    // changes.
    struct EditWatch : ChatMessageListener {
        void onContentEdited(const std::shared_ptr<ChatMessage> &) override { ++edits; }
        int edits = 0;
    };
    Bench bench;
    // Parameters are changed on a clone and handed back with setParams(). CPIM is switched on
    // because the Replaces header checked at the end travels inside the message body.
    auto params = bench.account->getParams()->clone();
    params->enableCpimInBasicChatRoom(true);
    bench.account->setParams(params);
    auto bob = TestControl::party(bench.core, "bob");
    auto room = bench.roomWith("sip:bob@sip.example.org");
    auto original = room->createMessageFromUtf8("see you at 9");
    original->send();
    bench.settle();
    QCOMPARE(original->getState(), ChatMessage::State::Delivered);
    const auto watch = std::make_shared<EditWatch>();
    original->addListener(watch);

    // Set only after the original was delivered, so the row's answer, and likewise the network
    // loss below, affects the edit alone.
    SimulatedCallParty::Script script;
    script.messageAnswer = answer;
    bob->setScript(script);
    if (networkDown)
        TestControl::setNetworkReachable(bench.core, false);
    auto edit = room->createReplacesMessage(original);
    edit->addUtf8TextContent("see you at 10");
    edit->send();
    // Nothing changes before the answer.
    QCOMPARE(original->getUtf8Text(), std::string("see you at 9"));
    bench.settle();
    QCOMPARE(edit->getState(), applied ? ChatMessage::State::Delivered : ChatMessage::State::NotDelivered);
    QCOMPARE(original->getUtf8Text(), std::string(applied ? "see you at 10" : "see you at 9"));
    QCOMPARE(original->isEdited(), applied);
    // The listener hears of an applied edit exactly once, and of a failed one not at all.
    QCOMPARE(watch->edits, applied ? 1 : 0);
    // The edit is no message of the history.
    QCOMPARE(room->getHistorySize(), 1);
    QCOMPARE(original->getState(), ChatMessage::State::Delivered);

    // Bob has also received the original, so requests are picked by the new text. The refused row
    // still counts 1, because bob got the edit and answered 480; only with the network down does
    // nothing reach him.
    std::vector<std::string> edits;
    for (const auto &request : bob->requests())
        if (request.method() == "MESSAGE" && request.body().find("see you at 10") != std::string::npos)
            edits.push_back(request.body());
    QCOMPARE(int(edits.size()), networkDown ? 0 : 1);
    if (!edits.empty())
        QVERIFY2(edits.front().find("Replaces: " + original->getMessageId() + "\r\n") != std::string::npos, edits.front().c_str());
}

void TestPagerMessages::unansweredWhenTheAccountGoes_data() {
    QTest::addColumn<bool>("stopCore");
    QTest::newRow("account removed") << false;
    QTest::newRow("core stopped") << true;
}

// A message whose account leaves the core (or whose core stops) before the answer came can
// never get one: it ends NotDelivered at once, and the answer that still arrives changes nothing.
void TestPagerMessages::unansweredWhenTheAccountGoes() {
    QFETCH(bool, stopCore);
    Bench bench;
    auto bob = TestControl::party(bench.core, "bob");
    auto message = bench.roomWith("sip:bob@sip.example.org")->createMessageFromUtf8("last words");
    message->send();
    QCOMPARE(message->getState(), ChatMessage::State::InProgress);
    // Must come before any settle(), which would let bob's 200 in and end the message as
    // Delivered.
    if (stopCore)
        bench.core->stop();
    else
        bench.core->removeAccount(bench.account);
    QCOMPARE(message->getState(), ChatMessage::State::NotDelivered);
    bench.settle(); // bob's 200 arrives now
    QCOMPARE(message->getState(), ChatMessage::State::NotDelivered);
    int messages = 0;
    for (const auto &request : bob->requests())
        messages += request.method() == "MESSAGE";
    // The request did go out once, so the NotDelivered state comes from the lost account and not
    // from a message that was never sent.
    QCOMPARE(messages, 1);
}

// Incoming messages are answered 200 and reported in the one room of their sender.
void TestPagerMessages::receiveIntoRoom() {
    Bench bench;
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage("alice", "example.org", "first");
    bench.settle();
    // An empty body is still a message: it is answered 200, reported with empty text and counted
    // as unread, which makes the two unread below.
    carol->sendMessage("alice", "example.org", "");
    bench.settle();
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    QCOMPARE(carol->messageAnswers(), (std::vector<int>{200, 200}));
    QCOMPARE(int(bench.events->received.size()), 2);
    // A reference into the vector, so no further message may be received while it is in use:
    // push_back could reallocate and leave it dangling. The reply sent below adds no entry.
    const auto &first = bench.events->received.front();
    QCOMPARE(first.message->getUtf8Text(), std::string("first"));
    QVERIFY(!first.message->isOutgoing());
    QCOMPARE(first.message->getFromAddress()->asStringUriOnly(), std::string("sip:carol@sip.example.org"));
    QCOMPARE(first.message->getToAddress()->asStringUriOnly(), std::string("sip:alice@example.org"));
    QCOMPARE(first.room->getPeerAddress()->asStringUriOnly(), std::string("sip:carol@sip.example.org"));
    QCOMPARE(bench.events->received.back().room, first.room);
    QCOMPARE(bench.events->received.back().message->getUtf8Text(), std::string());
    QCOMPARE(int(bench.account->getChatRooms().size()), 1);
    QCOMPARE(first.room->getUnreadMessagesCount(), 2);
    QCOMPARE(bench.account->getUnreadChatMessageCount(), 2);
    // The room answers back to its peer.
    auto reply = first.room->createMessageFromUtf8("hi carol");
    reply->send();
    bench.settle();
    QCOMPARE(reply->getState(), ChatMessage::State::Delivered);
    QCOMPARE(carol->requests().back().body(), std::string("hi carol"));
}

// Each row is wrong in one respect only: the first has an accepted type but an unknown user, the
// other two a known user but a type other than plain text.
void TestPagerMessages::receiveRefusals_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("answer");
    QTest::newRow("not our user") << "zoe" << "text/plain" << 404;
    QTest::newRow("a body that is not text") << "alice" << "application/octet-stream" << 415;
    QTest::newRow("rich text") << "alice" << "text/html" << 415;
}

// What the account cannot take is refused, and nothing reaches the application.
void TestPagerMessages::receiveRefusals() {
    QFETCH(QString, user);
    QFETCH(QString, contentType);
    QFETCH(int, answer);
    Bench bench;
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage(user.toStdString(), "example.org", "<b>x</b>", contentType.toStdString());
    bench.settle();
    QCOMPARE(carol->messageAnswers(), (std::vector<int>{answer}));
    QVERIFY(bench.events->received.empty());
    // A refused message must not leave an empty room behind either.
    QVERIFY(bench.account->getChatRooms().empty());
    QCOMPARE(bench.account->getUnreadChatMessageCount(), 0);
}

// A MESSAGE that arrives again (a retransmission whose answer was lost) is answered again but
// shown once.
void TestPagerMessages::retransmissionReportedOnce() {
    Bench bench;
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage("alice", "example.org", "only once");
    bench.settle();
    // Repeats the same request. A second sendMessage() would count as a new message and be
    // reported, as in receiveIntoRoom().
    QVERIFY(carol->repeatLastMessage());
    bench.settle();
    QCOMPARE(carol->messageAnswers(), (std::vector<int>{200, 200}));
    QCOMPARE(int(bench.events->received.size()), 1);
    QCOMPARE(bench.account->getUnreadChatMessageCount(), 1);
}

namespace {
// A meeting invitation around the event's own lines.
std::string invitation(const std::string &lines) {
    // The given lines go in just before END:VEVENT with nothing added, so each must bring its own
    // CRLF or it would run into the next line.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:i1\r\n" + lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}
// A one-hour meeting, 09:00 to 10:00 UTC. ORGANIZER equals the address of the simulated carol,
// which decides who may cancel, and URL is the address under which the stored meeting is looked
// up.
const std::string kValidEvent = "DTSTART:20270315T090000Z\r\nDTEND:20270315T100000Z\r\nSUMMARY:Review\r\n"
                                "ORGANIZER:sip:carol@sip.example.org\r\nURL:sip:conf-9@conf.example.org\r\n";
} // namespace

// A valid invitation is answered 200, stored, reported and shown in the sender's room.
void TestPagerMessages::invitationReceived() {
    Bench bench;
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage("alice", "example.org", invitation(kValidEvent), "text/calendar");
    bench.settle();
    QCOMPARE(carol->messageAnswers(), (std::vector<int>{200}));
    QCOMPARE(int(bench.events->meetings.size()), 1);
    QCOMPARE(bench.events->meetings.front()->getSubject(), std::string("Review"));
    const auto stored = bench.core->findConferenceInformationFromUri(Address::parse("sip:conf-9@conf.example.org"));
    QVERIFY(stored);
    QCOMPARE(stored->getSubject(), std::string("Review"));
    // An accepted invitation reaches the application twice: as a meeting and as a chat message
    // whose single content is the calendar.
    QCOMPARE(int(bench.events->received.size()), 1);
    const auto contents = bench.events->received.front().message->getContents();
    QCOMPARE(int(contents.size()), 1);
    QVERIFY(contents.front()->isIcalendar());

    // Another party naming the same meeting changes nothing; its organizer may cancel it.
    auto dave = TestControl::party(bench.core, "dave");
    // Dave's body is the same as the one carol sends next, with carol still named as ORGANIZER, so
    // only the sender can explain the 403 against her 200.
    dave->sendMessage("alice", "example.org", invitation(kValidEvent + "STATUS:CANCELLED\r\n"), "text/calendar");
    bench.settle();
    QCOMPARE(dave->messageAnswers(), (std::vector<int>{403}));
    QCOMPARE(bench.core->findConferenceInformationFromUri(Address::parse("sip:conf-9@conf.example.org"))->getState(),
             ConferenceInfo::State::New);
    carol->sendMessage("alice", "example.org", invitation(kValidEvent + "STATUS:CANCELLED\r\n"), "text/calendar");
    bench.settle();
    // The answers accumulate over the test: the first 200 belongs to the invitation, the second to
    // the cancellation.
    QCOMPARE(carol->messageAnswers(), (std::vector<int>{200, 200}));
    QCOMPARE(bench.core->findConferenceInformationFromUri(Address::parse("sip:conf-9@conf.example.org"))->getState(),
             ConferenceInfo::State::Cancelled);
    // The cancellation updates the stored meeting in place; it neither removes it nor adds a
    // second one.
    QCOMPARE(int(bench.core->getConferenceInformationList().size()), 1);
}

void TestPagerMessages::invitationRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("answer");
    // Builds count lines numbered from 0, so attendees(201) runs from p0 to p200.
    auto attendees = [](int count) {
        std::string lines;
        for (int i = 0; i < count; ++i)
            lines += "ATTENDEE:sip:p" + std::to_string(i) + "@example.org\r\n";
        return lines;
    };
    auto row = [](const char *name, const std::string &body, const char *type, int answer) {
        QTest::newRow(name) << QByteArray::fromStdString(body) << QString::fromLatin1(type) << answer;
    };
    // The description alone is 70 * 1024 = 71680 bytes. As in the next two rows, everything else
    // is the valid event, so the one addition is what gets it refused.
    row("oversized", invitation(kValidEvent + "DESCRIPTION:" + std::string(70 * 1024, 'x') + "\r\n"), "text/calendar", 400);
    row("many attendees", invitation(kValidEvent + attendees(201)), "text/calendar", 400);
    row("http attendee", invitation(kValidEvent + "ATTENDEE:http://evil.example.org/\r\n"), "text/calendar", 400);
    row("bad dates", invitation("DTSTART:21500101T000000Z\r\nURL:sip:conf-9@conf.example.org\r\n"), "text/calendar", 400);
    row("no meeting address", invitation("DTSTART:20270315T090000Z\r\n"), "text/calendar", 400);
    row("no calendar", "hello", "text/calendar", 400);
    // The same body that invitationReceived() sees accepted; with another content type the answer
    // is 415, not the 400 given for bad calendar data.
    row("other calendar type", invitation(kValidEvent), "application/ics", 415);
}

// Anything else is refused and stored nowhere.
void TestPagerMessages::invitationRefused() {
    QFETCH(QByteArray, body);
    QFETCH(QString, contentType);
    QFETCH(int, answer);
    Bench bench;
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage("alice", "example.org", body.toStdString(), contentType.toStdString());
    bench.settle();
    QCOMPARE(carol->messageAnswers(), (std::vector<int>{answer}));
    QVERIFY(bench.events->meetings.empty());
    // A refused invitation does not show up as a plain chat message either.
    QVERIFY(bench.events->received.empty());
    QVERIFY(bench.core->getConferenceInformationList().empty());
}

// Generates a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPagerMessages)
#include "tst_PagerMessages.moc"
