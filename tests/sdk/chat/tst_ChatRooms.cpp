// Chat rooms on the simulated network: CPIM with disposition notifications both ways, the 415
// fallback, chat off, group rooms, the peer's edits, reactions and withdrawals, and the message
// history across a restart, encrypted with the profile.
#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/ChatRoomListener.h"
#include "sdk/Content.h"
#include "sdk/CoreListener.h"
#include "sdk/EventLog.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/chat/CpimMessage.h"
#include "sdk/chat/ImdnDocument.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// Handed to the encrypted files by pointer and length in historyAcrossRestart. The callback that
// does so stays installed over both benches there, so the restart opens the files with the same
// key.
const QByteArray kKey(32, '\x5a');
// The plain prefix "marker-text" is what the scans of the files on disk look for. The non-ASCII
// end shows that UTF-8 comes through CPIM, the plain text fallback and the storage unchanged.
const std::string kText = "marker-text-Zebra-7781 Grüße";

// Writes what happens in a room as short strings into one list, so that a single comparison checks
// the kind, the order and the number of events. An event too many fails a test just as a missing
// one does.
class RoomEvents : public ChatRoomListener {
public:
    // The state is kept as the number of its enum value, so renumbering ChatRoom::State changes
    // the strings groupRooms expects.
    void onStateChanged(const std::shared_ptr<ChatRoom> &, ChatRoom::State state) override { seen.push_back("state:" + std::to_string(int(state))); }
    void onConferenceJoined(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const EventLog> &) override { seen.push_back("joined"); }
    void onParticipantAdded(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const EventLog> &e) override {
        seen.push_back("added:" + e->getParticipantAddress()->getUsername());
    }
    void onParticipantRemoved(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const EventLog> &e) override {
        seen.push_back("removed:" + e->getParticipantAddress()->getUsername());
    }
    // One callback serves both directions. Whatever is not ConferenceParticipantSetAdmin is
    // written down as "unadmin:".
    void onParticipantAdminStatusChanged(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const EventLog> &e) override {
        seen.push_back(std::string(e->getType() == EventLog::Type::ConferenceParticipantSetAdmin ? "admin:" : "unadmin:") +
                       e->getParticipantAddress()->getUsername());
    }
    void onSubjectChanged(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const EventLog> &e) override {
        seen.push_back("subject:" + e->getSubject());
    }
    void onConferenceLeft(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const EventLog> &) override { seen.push_back("left"); }
    // Holds the size of the batch, not the number of calls: two messages handed over together give
    // one "received:2".
    void onChatMessagesReceived(const std::shared_ptr<ChatRoom> &, const std::list<std::shared_ptr<EventLog>> &events) override {
        seen.push_back("received:" + std::to_string(events.size()));
    }
    void onIsComposingReceived(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const Address> &, bool composing) override {
        seen.push_back(composing ? "composing" : "idle");
    }
    // With no event or no message in it the entry reads "expired:?", so the comparison fails with
    // a visible entry instead of the listener dereferencing null.
    void onEphemeralMessageDeleted(const std::shared_ptr<ChatRoom> &, const std::shared_ptr<const EventLog> &e) override {
        seen.push_back("expired:" + (e && e->getChatMessage() ? e->getChatMessage()->getUtf8Text() : std::string("?")));
    }
    // Nothing empties the list. A test that wants only later events adds the listener late, as
    // ephemeralMessagesExpire does after the messages have arrived.
    std::vector<std::string> seen;
};

// The counterpart of RoomEvents for a single message: its state changes in order, and counters
// that show whether a timer start or a deletion was told more than once.
class MessageEvents : public ChatMessageListener {
public:
    void onMsgStateChanged(const std::shared_ptr<ChatMessage> &, ChatMessage::State state) override { states.push_back(int(state)); }
    void onEphemeralMessageTimerStarted(const std::shared_ptr<ChatMessage> &) override { ++timersStarted; }
    void onEphemeralMessageDeleted(const std::shared_ptr<ChatMessage> &) override { ++deleted; }
    std::vector<int> states;
    int timersStarted = 0;
    int deleted = 0;
};

// Header lines for the extra argument of cpimFrom. The namespace is declared before its prefix is
// used, and the last line ends in CRLF because cpimFrom puts the blank line right behind it. The
// lifetime of 1 second is real time, which keeps the waits of the expiry tests short.
const std::string kEphemeral = "NS: tvr <urn:tavrel:params:chat>\r\ntvr.Ephemeral-Lifetime: 1\r\n";

// The texts of the room's whole history, oldest first; the argument 0 sets no limit. Events that
// carry no message are skipped, so the result can be shorter than the list of events.
QStringList textsOf(const std::shared_ptr<ChatRoom> &room) {
    QStringList texts;
    for (const auto &event : room->getHistoryEvents(0))
        if (const auto message = event->getChatMessage())
            texts << QString::fromStdString(message->getUtf8Text());
    return texts;
}

// The moves of a history aside the core tells of.
class MovedAsideListener : public tavrel::CoreListener {
public:
    // Joins label and path with one blank, which is the form damagedHistoryKeptAside compares
    // with: "Message history " and then the full path.
    void onHistoryMovedAside(const std::shared_ptr<Core> &, const std::string &label, const std::string &aside) override {
        told << QString::fromStdString(label + " " + aside);
    }
    QStringList told;
};

// A core on a manual clock with the registered account alice@example.org, its message history
// in the folder.
struct Bench {
    // listener: told of everything from the core's start on.
    explicit Bench(const QString &folder, bool cpim = true, const std::shared_ptr<tavrel::CoreListener> &listener = {}) {
        auto config = Factory::get()->createConfig("");
        // The path depends on the folder alone, so a second Bench on the same folder opens the
        // same history. This is how the tests play a restart. It has to be set before the core is
        // created from the config and started.
        config->setString("storage", "uri", QDir(folder).filePath(u"message-history.db"_s).toStdString());
        core = Factory::get()->createCoreWithConfig(config, nullptr);
        if (listener)
            core->addListener(listener);
        // From here on the core's manual clock moves only through settle(). The expiry of
        // ephemeral messages is checked against time(nullptr) instead, so those tests have to wait
        // for real seconds.
        TestControl::useManualClock(core);
        core->start();
        auto params = core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@example.org"));
        params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
        params->enableCpimInBasicChatRoom(cpim);
        // Group rooms are made through this address. groupRoomWithoutFactory takes it away again
        // and gets CreationFailed.
        params->setConferenceFactoryAddress(Address::parse("sip:conference-factory@example.org"));
        account = core->createAccount(params);
        core->addAccount(account);
        core->iterate();
    }
    // The end of a Bench's scope is the end of a run: the core stops before the next Bench opens
    // the history or a test reads the files.
    ~Bench() { core->stop(); }
    // Three rounds, each moving the clock by 10 and then letting the core work. What one round
    // sets off, such as an answer, a notification or the second sending after a 415, can be
    // carried by a following one. Tests call it after each step whose effect they check.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            TestControl::advanceClock(core, 10);
            core->iterate();
        }
    }
    // Group is not enabled in the parameters, so this asks for a room with a single peer. The
    // account is set so that the room belongs to alice and shows up in account->getChatRooms().
    std::shared_ptr<ChatRoom> roomWith(const std::string &peer) {
        auto params = core->createConferenceParams(nullptr);
        params->enableChat(true);
        params->setAccount(account);
        return core->createChatRoom(params, {Address::parse(peer)});
    }
    std::shared_ptr<Core> core;
    std::shared_ptr<Account> account;
};

// Keeps the order of arrival and leaves out requests of other methods. Notifications and composing
// notices travel as MESSAGE too and are still in the result, so callers sort further by content
// type or body.
std::vector<SipMessage> messagesSeenBy(const std::shared_ptr<SimulatedCallParty> &party) {
    std::vector<SipMessage> seen;
    for (const auto &request : party->requests())
        if (request.method() == "MESSAGE")
            seen.push_back(request);
    return seen;
}

// The notifications a party received, each as (message-id, displayed).
std::vector<std::pair<std::string, bool>> notificationsSeenBy(const std::shared_ptr<SimulatedCallParty> &party) {
    std::vector<std::pair<std::string, bool>> seen;
    for (const auto &request : messagesSeenBy(party)) {
        const auto cpim = CpimMessage::parse(request.body());
        // Plain text and composing notices do not parse as CPIM, and ordinary messages in CPIM
        // have another media type; both are passed over.
        if (!cpim || cpim->mediaType() != ImdnDocument::kMediaType)
            continue;
        const auto imdn = ImdnDocument::parse(cpim->body);
        // The second value is true for Displayed and false for any other status. {"c-1", false} is
        // therefore how the tests write the delivery notification for c-1.
        if (imdn)
            seen.emplace_back(imdn->messageId, imdn->status == ImdnDocument::Status::Displayed);
    }
    return seen;
}

// Builds a CPIM message by hand in three blocks parted by blank lines: message headers, content
// headers, body. Each line in extra must end in CRLF, otherwise the blank line that closes the
// headers is lost. An empty text is allowed and is what the withdrawals send.
std::string cpimFrom(const std::string &user, const std::string &id, const std::string &text, const std::string &extra = {},
                     const std::string &contentType = "text/plain;charset=UTF-8") {
    return "From: <sip:" + user + "@sip.example.org>\r\nTo: <sip:alice@example.org>\r\nDateTime: 2026-12-28T06:00:00Z\r\n"
           "NS: imdn <urn:ietf:params:imdn>\r\nimdn.Message-ID: " + id + "\r\n" + extra + "\r\nContent-Type: " + contentType +
           "\r\n\r\n" + text;
}

// Builds a notification about the message with the given id. status and display have to fit
// together: "delivered" with false, "displayed" with true. The sender is written as bob whoever
// sends it. The notification's own id is "n-" plus the message's, so the delivery and the display
// notification for one message share it, and both must still count.
std::string imdnFrom(const std::string &id, const char *status, bool display) {
    const std::string kind = display ? "display-notification" : "delivery-notification";
    const std::string xml = "<?xml version=\"1.0\"?><imdn xmlns=\"urn:ietf:params:xml:ns:imdn\"><message-id>" + id +
                            "</message-id><" + kind + "><status><" + status + "/></status></" + kind + "></imdn>";
    return "From: <sip:bob@sip.example.org>\r\nTo: <sip:alice@example.org>\r\nNS: imdn <urn:ietf:params:imdn>\r\n"
           "imdn.Message-ID: n-" + id + "\r\n\r\nContent-Type: message/imdn+xml\r\nContent-Disposition: notification\r\n\r\n" + xml;
}

// Joins the content of all files in the folder, hidden ones and those in subfolders included, so
// side files next to the database are searched too. A file that does not open is skipped without a
// word, hence a caller that looks for the absence of something should first check that the result
// is not empty.
QByteArray allBytesBelow(const QString &folder) {
    QByteArray bytes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so each starts
// with an empty folder and without encryption. Within a test, the Bench objects share m_dir to
// play successive starts of the program.
class TestChatRooms : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sendsCpimAndFollowsNotifications();
    void plainTextAfter415Once();
    void deliveredAtOnceDisplayedOnRead();
    void chatOffRefusesAndKeepsNothing();
    void peersEditsReactionsAndWithdrawals();
    void composingReachesTheRoom();
    void groupRooms();
    void groupRoomWithoutFactory();
    void ephemeralMessagesExpire();
    void ephemeralExpiryAcrossRestart();
    void multipartMessages_data();
    void multipartMessages();
    void historyAcrossRestart_data();
    void historyAcrossRestart();
    void damagedHistoryKeptAside();
    void encryptedHistoryWaitsForItsKey();

private:
    // Held by pointer so that init() can replace it. Replacing it deletes the folder of the test
    // before, whose Bench objects were local and are gone by then.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestChatRooms::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Both settings hold for the whole process. Qt Test calls this even after a failed check has left
// the test early, so the encrypted row cannot leave its file layer and key callback to the tests
// that follow.
void TestChatRooms::cleanup() {
    vxkt_vfs_set_default(nullptr);
    vexkit::VfsEncryption::openCallbackSet({});
}

// Ours goes as CPIM asking for both notifications; only the peer's notifications move the state.
void TestChatRooms::sendsCpimAndFollowsNotifications() {
    Bench bench(m_dir->path());
    auto bob = TestControl::party(bench.core, "bob");
    auto carol = TestControl::party(bench.core, "carol");
    auto room = bench.roomWith("sip:bob@sip.example.org");
    QVERIFY(room);
    // Compared for equality, not as a mask: a capability beyond these two fails the test.
    QCOMPARE(room->getCapabilities(), int(ChatRoom::Capabilities::Basic) | int(ChatRoom::Capabilities::OneToOne));
    auto message = room->createMessageFromUtf8(kText);
    auto events = std::make_shared<MessageEvents>();
    // Added before send(), otherwise the change to InProgress would be missing from the list
    // compared at the end.
    message->addListener(events);
    message->send();
    bench.settle();
    const auto wire = messagesSeenBy(bob);
    // A failed QCOMPARE returns from the test, so front() below is not reached with an empty list.
    QCOMPARE(int(wire.size()), 1);
    QCOMPARE(wire.front().header("Content-Type"), std::string("message/cpim"));
    const auto cpim = CpimMessage::parse(wire.front().body());
    QVERIFY(cpim);
    // The id on the wire has to be the message's own, because the peer's notifications name the
    // message by it.
    QCOMPARE(cpim->messageId, message->getMessageId());
    QVERIFY(!cpim->messageId.empty());
    QVERIFY(cpim->asksDelivery() && cpim->asksDisplay());
    QVERIFY(CpimMessage::secondsOf(cpim->dateTime) > 0);
    QCOMPARE(cpim->mediaType(), std::string("text/plain"));
    QCOMPARE(cpim->body, kText);
    // No notification has come yet, so Delivered rests on the answer to the MESSAGE alone.
    // DeliveredToUser and Displayed need bob's word.
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);

    // Another party cannot speak for bob.
    carol->sendMessage("alice", "example.org", imdnFrom(message->getMessageId(), "displayed", true), "message/cpim");
    // The CPIM inside names bob, since imdnFrom writes him as the sender. The state must stay
    // because carol is the one who sent the MESSAGE.
    bench.settle();
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);
    bob->sendMessage("alice", "example.org", imdnFrom(message->getMessageId(), "delivered", false), "message/cpim");
    bench.settle();
    QCOMPARE(message->getState(), ChatMessage::State::DeliveredToUser);
    bob->sendMessage("alice", "example.org", imdnFrom(message->getMessageId(), "displayed", true), "message/cpim");
    bench.settle();
    QCOMPARE(message->getState(), ChatMessage::State::Displayed);
    // A late delivery notification does not take it back.
    bob->sendMessage("alice", "example.org", imdnFrom(message->getMessageId(), "delivered", false), "message/cpim");
    bench.settle();
    QCOMPARE(message->getState(), ChatMessage::State::Displayed);
    // Four changes and no more: neither carol's notification nor the late "delivered" told the
    // listener anything.
    QCOMPARE(events->states, (std::vector<int>{int(ChatMessage::State::InProgress), int(ChatMessage::State::Delivered),
                                               int(ChatMessage::State::DeliveredToUser), int(ChatMessage::State::Displayed)}));
    // Notifications are no messages of the room.
    QCOMPARE(room->getHistorySize(), 1);
    QCOMPARE(room->getUnreadMessagesCount(), 0);
}

// A peer that takes no CPIM (415) gets the text once more as plain text, and only once.
void TestChatRooms::plainTextAfter415Once() {
    Bench bench(m_dir->path());
    auto bob = TestControl::party(bench.core, "bob");
    SimulatedCallParty::Script script;
    // Holds for every MESSAGE bob gets, so the plain text is refused as well. That shows both that
    // there is no third try and that the message ends as NotDelivered.
    script.messageAnswer = 415;
    bob->setScript(script);
    auto message = bench.roomWith("sip:bob@sip.example.org")->createMessageFromUtf8(kText);
    message->send();
    bench.settle();
    const auto wire = messagesSeenBy(bob);
    QCOMPARE(int(wire.size()), 2);
    QCOMPARE(wire[0].header("Content-Type"), std::string("message/cpim"));
    QCOMPARE(wire[1].header("Content-Type"), std::string("text/plain;charset=UTF-8"));
    QCOMPARE(wire[1].body(), kText);
    QCOMPARE(message->getState(), ChatMessage::State::NotDelivered);
}

// "delivered" goes back on receipt; "displayed" only once the user has read the message, once.
void TestChatRooms::deliveredAtOnceDisplayedOnRead() {
    Bench bench(m_dir->path());
    auto carol = TestControl::party(bench.core, "carol");
    auto roomEvents = std::make_shared<RoomEvents>();
    carol->sendMessage("alice", "example.org",
                       cpimFrom("carol", "c-1", "hello", "imdn.Disposition-Notification: positive-delivery, display\r\n"), "message/cpim");
    bench.settle();
    // Carries no Disposition-Notification header, so neither its receipt nor its reading may send
    // anything back.
    carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-2", "no receipts"), "message/cpim");
    bench.settle();
    QCOMPARE(carol->messageAnswers(), (std::vector<int>{200, 200}));
    QCOMPARE(int(bench.account->getChatRooms().size()), 1);
    auto room = bench.account->getChatRooms().front();
    // Both messages come from one peer and land in one room, which the first of them created.
    QCOMPARE(room->getUnreadMessagesCount(), 2);
    QCOMPARE(room->getLastMessageInHistory()->getUtf8Text(), std::string("no receipts"));
    QCOMPARE(room->getPeerAddress()->asStringUriOnly(), std::string("sip:carol@sip.example.org"));
    // One entry for two messages: c-1 asked for notifications, c-2 did not. false stands for
    // "delivered"; "displayed" is still missing because nothing was read.
    QCOMPARE(notificationsSeenBy(carol), (std::vector<std::pair<std::string, bool>>{{"c-1", false}}));
    room->markAsRead();
    bench.settle();
    QCOMPARE(notificationsSeenBy(carol), (std::vector<std::pair<std::string, bool>>{{"c-1", false}, {"c-1", true}}));
    // Nothing is unread any more, so the second call must not send "displayed" again; the count
    // stays at 2.
    room->markAsRead();
    bench.settle();
    QCOMPARE(int(notificationsSeenBy(carol).size()), 2);
    QCOMPARE(room->getUnreadMessagesCount(), 0);
    QCOMPARE(bench.account->getUnreadChatMessageCount(), 0);
}

// An ephemeral message lives from its reading (ours) or its display by the peer (sent) for its
// lifetime, then the core deletes it: the history no longer holds it, the room's and the
// message's listeners are told once; an unread one waits, a plain one stays.
void TestChatRooms::ephemeralMessagesExpire() {
    Bench bench(m_dir->path());
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-1", "vanishing", kEphemeral), "message/cpim");
    carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-2", "unread ephemeral", kEphemeral), "message/cpim");
    carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-3", "plain"), "message/cpim");
    bench.settle();
    QCOMPARE(int(bench.account->getChatRooms().size()), 1);
    auto room = bench.account->getChatRooms().front();
    auto roomEvents = std::make_shared<RoomEvents>();
    // Added after the three messages have arrived, so no "received:" entry is in the list and the
    // expiry is the only one expected.
    room->addListener(roomEvents);
    QCOMPARE(textsOf(room), (QStringList{u"vanishing"_s, u"unread ephemeral"_s, u"plain"_s}));
    auto vanishing = room->getHistoryEvents(0).front()->getChatMessage();
    QVERIFY(vanishing->isEphemeral());
    // 0 means that the countdown has not started: the message has arrived but was not read.
    QCOMPARE(vanishing->getEphemeralExpireTime(), time_t(0));
    auto messageEvents = std::make_shared<MessageEvents>();
    vanishing->addListener(messageEvents);

    // Taken before the reading, so expire time >= readAt + 1 holds even if the second changes in
    // between. Read at 100.9, for example: readAt is 100, the start may be noted as 101 and the
    // expiry as 102.
    const time_t readAt = time(nullptr);
    vanishing->markAsRead();
    bench.settle();
    QCOMPARE(messageEvents->timersStarted, 1);
    QVERIFY(vanishing->getEphemeralExpireTime() >= readAt + 1);
    // The comma expression lets the core work before each look at the history. The macro repeats
    // it while real time passes; 30000 ms is the upper limit, not the time waited.
    QTRY_VERIFY_WITH_TIMEOUT((bench.settle(), !textsOf(room).contains(u"vanishing"_s)), 30000);
    // The message did not go before its time. The shared pointer keeps the object readable after
    // the history has let go of it.
    QVERIFY(time(nullptr) >= vanishing->getEphemeralExpireTime());
    // Gives the core another chance to tell of the expiry a second time; the lists below would
    // show it.
    bench.settle();
    QCOMPARE(textsOf(room), (QStringList{u"unread ephemeral"_s, u"plain"_s}));
    QCOMPARE(roomEvents->seen, (std::vector<std::string>{"expired:vanishing"}));
    QCOMPARE(messageEvents->deleted, 1);
    QVERIFY(!room->findMessage("c-1"));

    // One of ours, in a room whose messages are ephemeral: its countdown waits for the peer's
    // display notification.
    auto bob = TestControl::party(bench.core, "bob");
    auto bobsRoom = bench.roomWith("sip:bob@sip.example.org");
    // The message itself sets nothing about its lifetime; it gets to be ephemeral through the
    // room.
    bobsRoom->activateEphemeral(1, 86400);
    auto sent = bobsRoom->createMessageFromUtf8("ours, ephemeral");
    sent->send();
    bench.settle();
    QVERIFY(sent->isEphemeral());
    bob->sendMessage("alice", "example.org", imdnFrom(sent->getMessageId(), "delivered", false), "message/cpim");
    bench.settle();
    // bob's device has the message but he has not seen it, so the countdown must not run yet.
    QCOMPARE(sent->getEphemeralExpireTime(), time_t(0));
    bob->sendMessage("alice", "example.org", imdnFrom(sent->getMessageId(), "displayed", true), "message/cpim");
    bench.settle();
    QCOMPARE(sent->getState(), ChatMessage::State::Displayed);
    QVERIFY(sent->getEphemeralExpireTime() > 0);
    QTRY_VERIFY_WITH_TIMEOUT((bench.settle(), !textsOf(bobsRoom).contains(u"ours, ephemeral"_s)), 30000);
    // The unread ephemeral message is still there although its lifetime of 1 second has long
    // passed since it arrived: without a reading there is no countdown. The expiry in bob's room
    // did not touch this one either.
    QCOMPARE(textsOf(room), (QStringList{u"unread ephemeral"_s, u"plain"_s}));
}

// A countdown that ran when the program stopped ends after the restart: the message is deleted
// from the stored history too.
void TestChatRooms::ephemeralExpiryAcrossRestart() {
    {
        Bench bench(m_dir->path());
        auto carol = TestControl::party(bench.core, "carol");
        carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-1", "read before the stop", kEphemeral), "message/cpim");
        carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-2", "kept"), "message/cpim");
        bench.settle();
        auto room = bench.account->getChatRooms().front();
        // Reads both messages, but only the first carries a lifetime; "kept" has to outlast the
        // restarts.
        room->markAsRead();
        bench.settle();
        // Makes sure the countdown was running before the stop. Without this the second run could
        // not show that it goes on from the stored time.
        QVERIFY(room->getHistoryEvents(0).front()->getChatMessage()->getEphemeralExpireTime() > 0);
    }
    {
        Bench again(m_dir->path());
        QCOMPARE(int(again.account->getChatRooms().size()), 1);
        auto room = again.account->getChatRooms().front();
        // Nothing is read in this run, so the deletion can only come from the expiry kept in the
        // history. It may have happened before the first look already, which passes too.
        QTRY_VERIFY_WITH_TIMEOUT((again.settle(), textsOf(room) == QStringList{u"kept"_s}), 30000);
    }
    // A third start reads the history anew and so shows that the deletion was written to it and
    // not just made in memory.
    Bench third(m_dir->path());
    QCOMPARE(textsOf(third.account->getChatRooms().front()), QStringList{u"kept"_s});
}

// A MESSAGE whose body is multipart/mixed (RFC 2046) arrives as one multipart content whose
// parts are its text and its file sent by upload, kept across a restart; a body that does not
// read is refused and nothing is kept.
void TestChatRooms::multipartMessages_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("answer");
    // The description of an uploaded file. Of its fields the test checks the name, which has to
    // come back as "file plan.pdf".
    const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<file xmlns=\"urn:gsma:params:xml:ns:rcs:rcs:fthttp\">\n"
                            " <file-info type=\"file\">\n  <file-size>2048</file-size>\n  <file-name>plan.pdf</file-name>\n"
                            "  <content-type>application/pdf</content-type>\n"
                            "  <data url=\"https://files.example.org/plan.pdf\" until=\"2027-04-25T12:17:07Z\"/>\n </file-info>\n"
                            "</file>\n";
    // The preamble and the epilogue lie outside the boundaries and must not turn into parts. The
    // CRLF before a boundary belongs to the boundary, so the text part is "See the plan" without a
    // line end.
    const QByteArray parts = "This is the preamble.\r\n--b1\r\nContent-Type: text/plain;charset=UTF-8\r\n\r\nSee the plan\r\n"
                             "--b1\r\nContent-Type: application/vnd.gsma.rcs-ft-http+xml\r\n\r\n" + file +
                             "\r\n--b1--\r\nepilogue";
    QTest::newRow("text and file") << QByteArray("multipart/mixed; boundary=\"b1\"") << parts << 200;
    // The first part reads well, but the closing "--b1--" is missing, so the whole body is refused
    // instead of keeping the part that came through.
    QTest::newRow("never closed") << QByteArray("multipart/mixed;boundary=b1")
                                  << QByteArray("--b1\r\nContent-Type: text/plain\r\n\r\nSee the plan\r\n") << 400;
    // The body is that of the good row; only the boundary parameter is missing, so the header
    // alone leads to the 400.
    QTest::newRow("no boundary") << QByteArray("multipart/mixed") << parts << 400;
    // Well closed, but its one part is an empty file element: one part that does not read refuses
    // the whole message.
    QTest::newRow("file part that does not read")
        << QByteArray("multipart/mixed;boundary=b1")
        << QByteArray("--b1\r\nContent-Type: application/vnd.gsma.rcs-ft-http+xml\r\n\r\n<file/>\r\n--b1--") << 400;
}

void TestChatRooms::multipartMessages() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, answer);
    // Turns the last message of a room into strings such as "text See the plan". A missing room, a
    // missing message or any other shape of content gives a fixed string, so the comparison fails
    // with a clear text and nothing null is used.
    const auto partsOf = [](const std::shared_ptr<ChatRoom> &room) {
        QStringList out;
        const auto message = room ? room->getLastMessageInHistory() : nullptr;
        const auto contents = message ? message->getContents() : std::list<std::shared_ptr<Content>>{};
        // The size is checked first, so front() is not called on an empty list.
        if (contents.size() != 1 || !contents.front()->isMultipart())
            return QStringList{u"not one multipart content"_s};
        for (const auto &part : contents.front()->getParts())
            out << (part->isText() ? u"text "_s + QString::fromStdString(part->getUtf8Text())
                    : part->isFileTransfer() ? u"file "_s + QString::fromStdString(part->getName())
                                             : u"other"_s);
        return out;
    };
    const QStringList expected{u"text See the plan"_s, u"file plan.pdf"_s};
    {
        Bench bench(m_dir->path());
        auto carol = TestControl::party(bench.core, "carol");
        carol->sendMessage("alice", "example.org", body.toStdString(), contentType.toStdString());
        bench.settle();
        QCOMPARE(carol->messageAnswers(), std::vector<int>{answer});
        // A refused body leaves no room behind, so there is nothing to look for after a restart.
        if (answer != 200) {
            QVERIFY(bench.account->getChatRooms().empty());
            return;
        }
        QCOMPARE(int(bench.account->getChatRooms().size()), 1);
        QCOMPARE(partsOf(bench.account->getChatRooms().front()), expected);
    }
    Bench again(m_dir->path());
    QCOMPARE(partsOf(again.account->getChatRooms().front()), expected);
}

void TestChatRooms::chatOffRefusesAndKeepsNothing() {
    {
        Bench bench(m_dir->path());
        // The reason decides the answer: Declined comes out as 603 for both forms of message
        // below.
        bench.core->disableChat(Reason::Declined);
        auto carol = TestControl::party(bench.core, "carol");
        carol->sendMessage("alice", "example.org", kText);
        carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-9", kText), "message/cpim");
        bench.settle();
        QCOMPARE(carol->messageAnswers(), (std::vector<int>{603, 603}));
        QVERIFY(bench.account->getChatRooms().empty());
        QVERIFY(bench.core->getChatRooms().empty());
        QCOMPARE(bench.account->getUnreadChatMessageCount(), 0);
    }
    // Searched after the bench has stopped. This profile is not encrypted, so a stored text or
    // sender would stand readable in the files.
    QVERIFY(!allBytesBelow(m_dir->path()).contains("marker-text"));
    QVERIFY(!allBytesBelow(m_dir->path()).contains("carol"));
}

// The peer's edit replaces the text of its message, a reaction sits on the message, a withdrawal
// empties it; nobody else can withdraw or edit the peer's messages.
void TestChatRooms::peersEditsReactionsAndWithdrawals() {
    Bench bench(m_dir->path());
    auto carol = TestControl::party(bench.core, "carol");
    auto dave = TestControl::party(bench.core, "dave");
    carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-1", "first"), "message/cpim");
    bench.settle();
    auto room = bench.account->getChatRooms().front();
    // The same object is checked after the edit, the reaction and the withdrawal, so these must
    // change the message in place and not put a new one into the history.
    auto message = room->getLastMessageInHistory();
    // dave names carol's message c-1. The core has to go by who sent the message the withdrawal
    // names, not by the id alone.
    dave->sendMessage("alice", "example.org",
                      cpimFrom("dave", "d-1", "", "NS: tvr <urn:tavrel:params:chat>\r\ntvr.Retracts: c-1\r\n"), "message/cpim");
    carol->sendMessage("alice", "example.org",
                       cpimFrom("carol", "c-2", "first, corrected", "NS: tvr <urn:tavrel:params:chat>\r\ntvr.Replaces: c-1\r\n"),
                       "message/cpim");
    carol->sendMessage("alice", "example.org",
                       cpimFrom("carol", "c-3", "\xF0\x9F\x91\x8D", "NS: tvr <urn:tavrel:params:chat>\r\ntvr.Reaction-To: c-1\r\n"),
                       "message/cpim");
    bench.settle();
    QVERIFY(!message->isRetracted());
    QCOMPARE(message->getUtf8Text(), std::string("first, corrected"));
    QVERIFY(message->isEdited());
    // The edit c-2 and the reaction c-3 came as messages of their own but must not count as such.
    QCOMPARE(room->getHistorySize(), 1);
    QCOMPARE(int(message->getReactions().size()), 1);
    QCOMPARE(message->getReactions().front()->getBody(), std::string("\xF0\x9F\x91\x8D"));
    // dave's withdrawal made dave a room of his own, nothing more.
    QCOMPARE(int(bench.account->getChatRooms().size()), 2);
    carol->sendMessage("alice", "example.org",
                       cpimFrom("carol", "c-4", "", "NS: tvr <urn:tavrel:params:chat>\r\ntvr.Retracts: c-1\r\n"), "message/cpim");
    bench.settle();
    QVERIFY(message->isRetracted());
    QVERIFY(message->getUtf8Text().empty());
}

void TestChatRooms::composingReachesTheRoom() {
    Bench bench(m_dir->path());
    auto carol = TestControl::party(bench.core, "carol");
    const std::string composing = "<?xml version=\"1.0\"?><isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\">"
                                  "<state>active</state></isComposing>";
    // Before any message there is no room to tell, and none is made.
    carol->sendMessage("alice", "example.org", composing, "application/im-iscomposing+xml");
    bench.settle();
    QVERIFY(bench.account->getChatRooms().empty());
    carol->sendMessage("alice", "example.org", "hi");
    // The plain text makes the room, so that the next composing notice has somewhere to go.
    bench.settle();
    auto room = bench.account->getChatRooms().front();
    auto events = std::make_shared<RoomEvents>();
    room->addListener(events);
    carol->sendMessage("alice", "example.org", composing, "application/im-iscomposing+xml");
    bench.settle();
    QCOMPARE(events->seen, (std::vector<std::string>{"composing"}));
    // Ours goes out once per refresh period.
    room->composeTextMessage();
    // No time passes on the manual clock between the two calls, so the second falls into the same
    // refresh period.
    room->composeTextMessage();
    bench.settle();
    int sent = 0;
    for (const auto &request : messagesSeenBy(carol))
        sent += request.header("Content-Type") == "application/im-iscomposing+xml";
    QCOMPARE(sent, 1);
}

// Takes a group room through its whole life: creation, changes to members, rights and subject, and
// leaving. The events are gathered along the way and compared once, in order, at the end.
void TestChatRooms::groupRooms() {
    Bench bench(m_dir->path());
    auto params = bench.core->createConferenceParams(nullptr);
    params->enableChat(true);
    params->enableGroup(true);
    params->setSubject("Team");
    params->setAccount(bench.account);
    auto room = bench.core->createChatRoom(params, {Address::parse("sip:bob@sip.example.org"), Address::parse("sip:carol@sip.example.org")});
    QVERIFY(room);
    auto events = std::make_shared<RoomEvents>();
    room->addListener(events);
    // Creation is not finished when createChatRoom returns. The listener, added after that call,
    // hears of the later change to Created but not of this state.
    QCOMPARE(room->getState(), ChatRoom::State::CreationPending);
    QVERIFY(room->hasCapability(int(ChatRoom::Capabilities::Conference)));
    QVERIFY(!room->hasCapability(int(ChatRoom::Capabilities::OneToOne)));
    bench.settle();
    QCOMPARE(room->getState(), ChatRoom::State::Created);
    QVERIFY(room->getMe() && room->getMe()->isAdmin());
    // bob and carol; alice is not in this list but is reached through getMe().
    QCOMPARE(int(room->getParticipants().size()), 2);
    QVERIFY(room->addParticipant(Address::parse("sip:dave@sip.example.org")));
    // Somebody already in the room is refused with false and gives no second "added:dave" below.
    // The first call takes effect at once, without settle() in between.
    QVERIFY(!room->addParticipant(Address::parse("sip:dave@sip.example.org")));
    auto bob = room->getParticipants().front();
    room->setParticipantAdminStatus(bob, true);
    room->setSubject("Team 2");
    // The last participant is dave, who was added last; the first is bob, in the order of the
    // invitation.
    room->removeParticipant(room->getParticipants().back());
    bench.settle();
    QCOMPARE(room->getSubject(), std::string("Team 2"));
    QVERIFY(room->getParticipants().front()->isAdmin());
    room->leave();
    bench.settle();
    QVERIFY(room->isReadOnly());
    // bob and carol were there from the creation and have no "added:" entry. The numbers are those
    // of ChatRoom::State.
    QCOMPARE(events->seen, (std::vector<std::string>{"state:3", "joined", "added:dave", "admin:bob", "subject:Team 2", "removed:dave",
                                                     "left", "state:6"}));
    // A read-only room takes no more changes.
    room->setSubject("Team 3");
    QCOMPARE(room->getSubject(), std::string("Team 2"));
}

// Without a conference server the room cannot be made, and says so through its state.
void TestChatRooms::groupRoomWithoutFactory() {
    Bench bench(m_dir->path());
    auto params = bench.account->getParams()->clone();
    // Changed on a copy of the account's parameters, which takes effect with setParams() below and
    // has to do so before the room is asked for.
    params->setConferenceFactoryAddress(nullptr);
    bench.account->setParams(params);
    auto conference = bench.core->createConferenceParams(nullptr);
    conference->enableChat(true);
    conference->enableGroup(true);
    conference->setAccount(bench.account);
    auto room = bench.core->createChatRoom(conference, {Address::parse("sip:bob@sip.example.org")});
    // A failed creation still returns a room, so a caller must look at the state and not at null.
    // The failure is there at once, without settle().
    QVERIFY(room);
    QCOMPARE(room->getState(), ChatRoom::State::CreationFailed);
    QVERIFY(room->isReadOnly());
}

void TestChatRooms::historyAcrossRestart_data() {
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain profile") << false;
    QTest::newRow("encrypted profile") << true;
}

// Rooms, messages, their states and read flags come back with the same identifiers; with the
// encrypted profile no text or address of the history is in any file.
void TestChatRooms::historyAcrossRestart() {
    QFETCH(bool, encrypted);
    if (encrypted) {
        // Called for the files opened through the encrypting file layer. A file that reports the
        // plain suite is left as it is; the others get the suite and the key.
        vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
            if (file.encryptionSuiteGet() == vexkit::SuitePlain)
                return;
            file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
            file.secretMaterialSet(reinterpret_cast<const uint8_t *>(kKey.constData()), size_t(kKey.size()));
        });
        // Has to come before the first Bench, whose constructor starts the core and with it the
        // storage.
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    }
    // Declared outside the block because the second run compares against them after the first
    // bench is gone.
    std::string identifier, sentId;
    {
        Bench bench(m_dir->path());
        auto bob = TestControl::party(bench.core, "bob");
        auto carol = TestControl::party(bench.core, "carol");
        auto room = bench.roomWith("sip:bob@sip.example.org");
        identifier = room->getIdentifier();
        auto message = room->createMessageFromUtf8(kText);
        message->send();
        bench.settle();
        sentId = message->getMessageId();
        // Moves the state past Delivered, so the second run can tell a stored state from one that
        // was merely set anew.
        bob->sendMessage("alice", "example.org", imdnFrom(sentId, "delivered", false), "message/cpim");
        carol->sendMessage("alice", "example.org",
                           cpimFrom("carol", "c-1", "marker-received-Quokka",
                                    "imdn.Disposition-Notification: positive-delivery, display\r\n"),
                           "message/cpim");
        carol->sendMessage("alice", "example.org", cpimFrom("carol", "c-2", "marker-unread-Wombat"), "message/cpim");
        bench.settle();
        auto carolsRoom = bench.account->getChatRooms().back();
        // Reads c-1 and leaves c-2 unread, so that both values of the flag are tested across the
        // restart. The "displayed" for c-1 goes out in this run.
        carolsRoom->getHistoryEvents(0).front()->getChatMessage()->markAsRead();
        bench.settle();
    }
    if (encrypted) {
        const QByteArray bytes = allBytesBelow(m_dir->path());
        // With no bytes at all the search below would pass without having proved anything.
        QVERIFY(!bytes.isEmpty());
        for (const char *marker : {"marker-text", "marker-received", "marker-unread", "sip.example.org", "bob@", "carol@", "alice@"})
            QVERIFY2(!bytes.contains(marker), marker);
    }
    Bench again(m_dir->path());
    // The parties belong to a core, so carol is made anew and her list of requests starts empty.
    auto carol = TestControl::party(again.core, "carol");
    const auto rooms = again.account->getChatRooms();
    QCOMPARE(int(rooms.size()), 2);
    const auto bobsRoom = rooms.front();
    // The identifier is read back, not made anew, so whatever a caller has stored under it stays
    // valid.
    QCOMPARE(bobsRoom->getIdentifier(), identifier);
    QCOMPARE(bobsRoom->getPeerAddress()->asStringUriOnly(), std::string("sip:bob@sip.example.org"));
    const auto sent = bobsRoom->getLastMessageInHistory();
    QVERIFY(sent);
    QCOMPARE(sent->getUtf8Text(), kText);
    QCOMPARE(sent->getMessageId(), sentId);
    QVERIFY(sent->isOutgoing());
    QCOMPARE(sent->getState(), ChatMessage::State::DeliveredToUser);
    const auto carolsRoom = rooms.back();
    const auto history = carolsRoom->getHistoryEvents(0);
    QCOMPARE(int(history.size()), 2);
    QVERIFY(history.front()->getChatMessage()->isRead());
    QVERIFY(!history.back()->getChatMessage()->isRead());
    QCOMPARE(carolsRoom->getUnreadMessagesCount(), 1);
    QCOMPARE(again.account->getUnreadChatMessageCount(), 1);
    // The restored room still takes messages and stays one room.
    carol->sendMessage("alice", "example.org", "after");
    again.settle();
    QCOMPARE(int(again.account->getChatRooms().size()), 2);
    // The room object fetched before the message arrived has it too, so callers can hold on to a
    // restored room.
    QCOMPARE(carolsRoom->getLastMessageInHistory()->getUtf8Text(), std::string("after"));
    // Read once the restart is behind: "displayed" went back before; not again.
    carolsRoom->markAsRead();
    again.settle();
    // c-1 was read and notified in the first run, while c-2 and "after" never asked for a
    // notification. Any entry here would be a repeated "displayed" for c-1.
    QCOMPARE(int(notificationsSeenBy(carol).size()), 0);
}


void TestChatRooms::damagedHistoryKeptAside() {
    const QString path = QDir(m_dir->path()).filePath(u"message-history.db"_s);
    {
        // The block closes the file, and so writes it out, before the Bench opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x7f'));
    }
    const auto listener = std::make_shared<MovedAsideListener>();
    Bench bench(m_dir->path(), true, listener);
    QVERIFY(bench.account->getChatRooms().empty());
    // Searched by pattern because the end of the name is not fixed; the one match is then used to
    // build the path the listener should have been told.
    const QStringList aside = QDir(m_dir->path()).entryList({u"message-history.db.refused-*"_s});
    QCOMPARE(aside.size(), 1);
    // The user is told once where the old history went.
    bench.settle();
    QVERIFY(bench.account->getChatRooms().empty());
    bench.settle();
    // Compared after two more rounds of settle(), so a repeated notice would show as a second
    // entry.
    QCOMPARE(listener->told, QStringList{u"Message history "_s + m_dir->filePath(aside.first())});
    // After the move the account goes on with an empty history and takes new messages.
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage("alice", "example.org", "fresh");
    bench.settle();
    QCOMPARE(int(bench.account->getChatRooms().size()), 1);
}

// A history encrypted with a key this start does not have is no damage: it stays as it is for
// the start that has the key, and the rooms of this run are kept in memory.
void TestChatRooms::encryptedHistoryWaitsForItsKey() {
    const QString path = QDir(m_dir->path()).filePath(u"message-history.db"_s);
    // The name at the start marks the file as encrypted and sets it apart from the damaged one in
    // the test before; the rest is filler. No key callback is installed here, as cleanup() has
    // cleared it.
    const QByteArray bytes = "vxEncryptedFs" + QByteArray(4096, '\x21');
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const auto listener = std::make_shared<MovedAsideListener>();
    Bench bench(m_dir->path(), true, listener);
    QVERIFY(bench.account->getChatRooms().empty());
    auto carol = TestControl::party(bench.core, "carol");
    carol->sendMessage("alice", "example.org", "kept in memory");
    bench.settle();
    // The room exists in this run although the stored history could not be opened.
    QCOMPARE(int(bench.account->getChatRooms().size()), 1);
    QCOMPARE(QDir(m_dir->path()).entryList({u"message-history.db.refused-*"_s}), QStringList());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read while the core still runs and after a message has arrived: not a byte of the file may
    // change, or the start that has the key would find it spoiled.
    QCOMPARE(file.readAll(), bytes);
    // Nothing was moved, so the user must not be told of a move.
    QCOMPARE(listener->told, QStringList());
}

// Runs the tests on a QCoreApplication without a window system. The moc file is included because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestChatRooms)
#include "tst_ChatRooms.moc"
