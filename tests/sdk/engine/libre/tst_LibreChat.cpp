// Chat on the real engine through kamailio over TLS, sipp as the independent peer playing
// RFC 5438's example bodies: our texts arrive as CPIM asking for notifications and the peer's
// notifications move their state; our edit changes our message only once the peer took it;
// the peer's message asking for them gets "delivered" at once
// and "displayed" only once read; a peer refusing CPIM (415) gets plain text; chat off refuses.
// baresip, a plain-text party of its own, exchanges texts with us both ways.
#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "tests/support/BaresipPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// A MESSAGE of the far party "bob" at the address alice's room knows (bob@127.0.0.1:port) sent
// to alice through kamailio, which challenges it: answered with bob's credential.
QString challengedMessage(quint16 bobPort, int cseq, const QString &contentType, const QString &body) {
    const QString request = uR"(  <send retrans="500"><![CDATA[
MESSAGE sip:alice@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@127.0.0.1:%1>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@127.0.0.1>
Call-ID: [call_id]
CSeq: %2 MESSAGE
Max-Forwards: 70
%3Content-Type: %4
Content-Length: [len]

%5]]></send>
)"_s;
    return request.arg(bobPort).arg(cseq).arg(QString(), contentType, body) + u"  <recv response=\"407\" auth=\"true\"/>\n"_s +
           request.arg(bobPort).arg(cseq + 1).arg(u"[authentication username=bob password=%1]\n"_s.arg(RealLineWorld::bobPassword()),
                                                  contentType, body) +
           u"  <recv response=\"200\"/>\n"_s;
}

// RFC 5438 section 7.1.1.1's message (asking for delivery and display), from bob.
QString rfcMessage(quint16 bobPort) {
    return uR"(From: Bob <sip:bob@127.0.0.1:%1>
To: Alice <sip:alice@127.0.0.1>
NS: imdn <urn:ietf:params:imdn>
imdn.Message-ID: 34jk324j
DateTime: 2006-04-04T12:16:49-05:00
imdn.Disposition-Notification: positive-delivery, display

Content-type: text/plain
Content-length: 11

Hello World)"_s.arg(bobPort);
}

// RFC 5438 sections 7.1.1.2 and 7.2.1.2: bob's notification of alice's message.
QString rfcNotification(const QString &messageId, bool displayed) {
    const QString kind = displayed ? u"display-notification"_s : u"delivery-notification"_s;
    return uR"(From: Bob <sip:bob@127.0.0.1>
To: Alice <sip:alice@127.0.0.1>
NS: imdn <urn:ietf:params:imdn>
imdn.Message-ID: d834jied93rf
DateTime: 2008-04-04T12:16:49-05:00

Content-type: message/imdn+xml
Content-Disposition: notification
Content-length: [len2]

<?xml version="1.0" encoding="UTF-8"?>
<imdn xmlns="urn:ietf:params:xml:ns:imdn">
   <message-id>%1</message-id>
   <datetime>2008-04-04T12:16:49-05:00</datetime>
   <recipient-uri>sip:bob@127.0.0.1</recipient-uri>
   <original-recipient-uri>sip:bob@127.0.0.1</original-recipient-uri>
   <%2>
      <status>
         <%3/>
      </status>
   </%2>
</imdn>)"_s.arg(messageId, kind, displayed ? u"displayed"_s : u"delivered"_s);
}

// The CPIM body's own Content-length: the bytes of the notification after the blank line, as
// sipp sends them (every line ending CRLF, the blanks that start a line dropped).
QString withLength(QString body) {
    const auto start = body.indexOf(u"\n\n"_s) + 2;
    const auto object = body.indexOf(u"\n\n"_s, start) + 2;
    static const QRegularExpression leadingBlanks(u"^[ \t]+"_s);
    QStringList lines = body.mid(object).split(u'\n');
    for (QString &line : lines)
        line.remove(leadingBlanks);
    return body.replace(u"[len2]"_s, QString::number(lines.join(u"\r\n"_s).toUtf8().size()));
}

QString scenario(const QString &name, const QString &steps) {
    return u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\""_s + name + u"\">\n"_s + steps +
           u"</scenario>\n"_s;
}

QString answer(const QString &status, const QString &extra = {}) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status +
           u"\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"_s + extra +
           u"Content-Length: 0\n\n]]></send>\n"_s;
}

} // namespace

class TestLibreChat : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ourCpimFollowsTheRfcNotifications();
    void theRfcMessageIsNotifiedOnReceiptAndOnRead();
    void ourEditOnceTaken_data();
    void ourEditOnceTaken();
    void plainTextAfter415();
    void chatOffRefuses();
    void plainTextWithBaresip_data();
    void plainTextWithBaresip();

private:
    bool registered() {
        m_core->iterate();
        return m_account && m_account->getState() == RegistrationState::Ok;
    }
    std::shared_ptr<ChatRoom> roomWith(quint16 port) {
        auto params = m_core->createConferenceParams(nullptr);
        params->enableChat(true);
        params->setAccount(m_account);
        return m_core->createChatRoom(params, {Address::parse("sip:bob@127.0.0.1:" + std::to_string(port))});
    }
    QString folder(const QString &name) const {
        const QString path = m_folder.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'-' + name;
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<RealLineWorld> m_world;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Account> m_account;
};

void TestLibreChat::init() {
    QVERIFY(m_folder.isValid());
    m_world = std::make_unique<RealLineWorld>();
    QVERIFY2(m_world->start(folder(u"world"_s)), qPrintable(m_world->error()));
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = m_journal->startedCore(m_world->certificates().caFile());
    QVERIFY(m_core);
    m_account = m_world->addLine(*m_core);
    QVERIFY(m_account);
    auto params = m_account->getParams()->clone();
    params->enableCpimInBasicChatRoom(true);
    m_account->setParams(params);
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 30000);
}

void TestLibreChat::cleanup() {
    m_account.reset();
    if (m_journal)
        m_journal->stop(m_core);
    if (QTest::currentTestFailed() && m_world)
        qWarning().noquote() << m_world->kamailio().report();
    m_world.reset();
}

void TestLibreChat::ourCpimFollowsTheRfcNotifications() {
    SippPeer bob;
    QVERIFY2(bob.start(folder(u"bob"_s), scenario(u"cpim-recipient"_s, uR"(  <recv request="MESSAGE">
    <action>
      <ereg regexp="^ *message/cpim" search_in="hdr" header="Content-Type:" check_it="true" assign_to="type"/>
      <ereg regexp="imdn.Message-ID: [0-9a-f]+" search_in="body" check_it="true" assign_to="id"/>
      <ereg regexp="imdn.Disposition-Notification: positive-delivery, display" search_in="body" check_it="true" assign_to="asks"/>
      <ereg regexp="DateTime: [0-9]{4}-[0-9]{2}-[0-9]{2}T" search_in="body" check_it="true" assign_to="time"/>
      <ereg regexp="Content-Type: text/plain" search_in="body" check_it="true" assign_to="inner"/>
      <ereg regexp="Hallo Bob, gr.*e" search_in="body" check_it="true" assign_to="text"/>
    </action>
  </recv>
  <Reference variables="type,id,asks,time,inner,text"/>
)"_s + answer(u"200 OK"_s))),
             qPrintable(bob.error()));
    auto room = roomWith(bob.port());
    QVERIFY(room);
    auto message = room->createMessageFromUtf8("Hallo Bob, gr\xC3\xBC\xC3\x9F" "e");
    message->send();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), message->getState() != ChatMessage::State::InProgress), 30000);
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);
    QTRY_VERIFY_WITH_TIMEOUT(!bob.isRunning(), 30000);
    QVERIFY2(bob.finishedWithSuccess(), qPrintable(bob.output() + bob.messages()));

    // bob's notifications, as RFC 5438 writes them, through kamailio.
    const QString id = QString::fromStdString(message->getMessageId());
    SippPeer notifier;
    QVERIFY2(notifier.start(folder(u"notifier"_s),
                            scenario(u"notifications"_s,
                                     challengedMessage(bob.port(), 1, u"message/cpim"_s, withLength(rfcNotification(id, false))) +
                                         u"  <pause milliseconds=\"300\"/>\n"_s +
                                         challengedMessage(bob.port(), 3, u"message/cpim"_s, withLength(rfcNotification(id, true)))),
                            m_world->kamailioUdpAddress()),
             qPrintable(notifier.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), message->getState() == ChatMessage::State::DeliveredToUser ||
                                                     message->getState() == ChatMessage::State::Displayed),
                             30000);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), message->getState() == ChatMessage::State::Displayed), 30000);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !notifier.isRunning()), 30000);
    QVERIFY2(notifier.finishedWithSuccess(), qPrintable(notifier.output() + notifier.messages()));
    QCOMPARE(room->getHistorySize(), 1);
}

void TestLibreChat::theRfcMessageIsNotifiedOnReceiptAndOnRead() {
    // bob's side that receives alice's notifications: one MESSAGE each.
    SippPeer watcher;
    QVERIFY2(watcher.start(folder(u"watcher"_s), scenario(u"notified"_s, uR"(  <recv request="MESSAGE">
    <action>
      <ereg regexp="^ *message/cpim" search_in="hdr" header="Content-Type:" check_it="true" assign_to="type"/>
      <ereg regexp="&lt;message-id&gt;34jk324j&lt;/message-id&gt;" search_in="body" check_it="true" assign_to="id"/>
    </action>
  </recv>
  <Reference variables="type,id"/>
)"_s + answer(u"200 OK"_s)),
                           {}, {u"-m"_s, u"2"_s}),
             qPrintable(watcher.error()));
    SippPeer sender;
    QVERIFY2(sender.start(folder(u"sender"_s),
                          scenario(u"rfc-message"_s, challengedMessage(watcher.port(), 1, u"message/cpim"_s, rfcMessage(watcher.port()))),
                          m_world->kamailioUdpAddress()),
             qPrintable(sender.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !m_account->getChatRooms().empty()), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !sender.isRunning()), qPrintable(sender.lastMessages()), 30000);
    QVERIFY2(sender.finishedWithSuccess(), qPrintable(sender.output() + sender.messages()));
    auto room = m_account->getChatRooms().front();
    QCOMPARE(room->getLastMessageInHistory()->getUtf8Text(), std::string("Hello World"));
    QCOMPARE(room->getLastMessageInHistory()->getMessageId(), std::string("34jk324j"));
    QCOMPARE(room->getUnreadMessagesCount(), 1);

    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), watcher.messages().contains(u"<delivered/>"_s)), 30000);
    // Nothing says "displayed" before the user has read it.
    for (int i = 0; i < 20; ++i) {
        m_core->iterate();
        QTest::qWait(25);
    }
    QVERIFY(!watcher.messages().contains(u"<displayed/>"_s));
    QVERIFY(watcher.isRunning());
    room->markAsRead();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !watcher.isRunning()), 30000);
    QVERIFY2(watcher.finishedWithSuccess(), qPrintable(watcher.output() + watcher.messages()));
    QCOMPARE(watcher.messages().count(u"<delivered/>"_s), 1);
    QCOMPARE(watcher.messages().count(u"<displayed/>"_s), 1);
}

void TestLibreChat::ourEditOnceTaken_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("applied");
    QTest::newRow("taken") << u"200 OK"_s << true;
    QTest::newRow("refused") << u"480 Temporarily Unavailable"_s << false;
}

// The edit is a MESSAGE of its own that names the message it replaces; our message shows the
// new text only once the peer has answered the edit with a 2xx.
void TestLibreChat::ourEditOnceTaken() {
    QFETCH(QString, status);
    QFETCH(bool, applied);
    // Each MESSAGE is a transaction of its own (two sipp calls): the first, our message, is
    // taken; the one that names a message it replaces gets the row's answer.
    SippPeer bob;
    QVERIFY2(bob.start(folder(u"bob"_s), scenario(u"edit-recipient"_s, uR"(  <recv request="MESSAGE">
    <action>
      <ereg regexp="tvr.Replaces: [0-9a-f]+" search_in="body" check_it="false" assign_to="replaces"/>
    </action>
  </recv>
  <nop test="replaces" next="edit"/>
)"_s + answer(u"200 OK"_s) + uR"(  <nop next="end"/>
  <label id="edit"/>
)"_s + answer(status) + u"  <label id=\"end\"/>\n"_s),
                       {}, {u"-m"_s, u"2"_s}),
             qPrintable(bob.error()));
    auto room = roomWith(bob.port());
    QVERIFY(room);
    auto original = room->createMessageFromUtf8("see you at 9");
    original->send();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), original->getState() == ChatMessage::State::Delivered), 30000);
    auto edit = room->createReplacesMessage(original);
    edit->addUtf8TextContent("see you at 10");
    edit->send();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), edit->getState() != ChatMessage::State::InProgress), 30000);
    QCOMPARE(edit->getState(), applied ? ChatMessage::State::Delivered : ChatMessage::State::NotDelivered);
    QCOMPARE(original->getUtf8Text(), std::string(applied ? "see you at 10" : "see you at 9"));
    QCOMPARE(original->isEdited(), applied);
    QCOMPARE(room->getHistorySize(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!bob.isRunning(), 30000);
    QVERIFY2(bob.finishedWithSuccess(), qPrintable(bob.output() + bob.messages()));
    const QString messages = bob.messages();
    QVERIFY2(messages.contains(u"tvr.Replaces: "_s + QString::fromStdString(original->getMessageId())), qPrintable(messages));
    QVERIFY2(messages.indexOf(u"see you at 10"_s) > messages.indexOf(u"tvr.Replaces: "_s), qPrintable(messages));
    QCOMPARE(messages.count(u"see you at 10"_s), 1);
}

// A peer that takes no CPIM refuses it with 415: the text comes again as text/plain, once.
void TestLibreChat::plainTextAfter415() {
    SippPeer bob;
    QVERIFY2(bob.start(folder(u"bob"_s), scenario(u"plain-only"_s, uR"(  <recv request="MESSAGE">
    <action>
      <ereg regexp="^ *message/cpim" search_in="hdr" header="Content-Type:" check_it="true" assign_to="cpim"/>
    </action>
  </recv>
  <Reference variables="cpim"/>
)"_s + answer(u"415 Unsupported Media Type"_s, u"Accept: text/plain\n"_s) +
                                                                    uR"(  <recv request="MESSAGE">
    <action>
      <ereg regexp="^ *text/plain" search_in="hdr" header="Content-Type:" check_it="true" assign_to="plain"/>
      <ereg regexp="^only plain text here$" search_in="body" check_it="true" assign_to="text"/>
    </action>
  </recv>
  <Reference variables="plain,text"/>
)"_s + answer(u"200 OK"_s))),
             qPrintable(bob.error()));
    auto message = roomWith(bob.port())->createMessageFromUtf8("only plain text here");
    message->send();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), message->getState() != ChatMessage::State::InProgress), 30000);
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);
    QTRY_VERIFY_WITH_TIMEOUT(!bob.isRunning(), 30000);
    QVERIFY2(bob.finishedWithSuccess(), qPrintable(bob.output() + bob.messages()));
}

// While chat is off every MESSAGE is declined and nothing of it is kept.
void TestLibreChat::chatOffRefuses() {
    m_core->disableChat(Reason::Declined);
    SippPeer sender;
    const QString request = challengedMessage(9, 1, u"text/plain"_s, u"not wanted"_s);
    // Refused after the proxy let it through: 603 in place of the 200.
    QString steps = request;
    steps.replace(steps.lastIndexOf(u"<recv response=\"200\"/>"_s), 22, u"<recv response=\"603\"/>"_s);
    QVERIFY2(sender.start(folder(u"sender"_s), scenario(u"declined"_s, steps), m_world->kamailioUdpAddress()),
             qPrintable(sender.error()));
    QTRY_VERIFY2_WITH_TIMEOUT((m_core->iterate(), !sender.isRunning()), qPrintable(sender.lastMessages()), 30000);
    QVERIFY2(sender.finishedWithSuccess(), qPrintable(sender.output() + sender.messages()));
    QVERIFY(m_account->getChatRooms().empty());
    QVERIFY(m_core->getChatRooms().empty());
    QCOMPARE(m_account->getUnreadChatMessageCount(), 0);
}

void TestLibreChat::plainTextWithBaresip_data() {
    QTest::addColumn<bool>("chatOn");
    QTest::addColumn<bool>("weStart");
    QTest::newRow("ours, then its answer in the same room") << true << true;
    QTest::newRow("its text opens a room") << true << false;
    QTest::newRow("chat off: 603, nothing kept") << false << false;
}

// baresip takes only text/plain and refuses CPIM with 415: our text reaches it as plain text,
// and its own texts, through kamailio's challenge, land in the room of its address.
void TestLibreChat::plainTextWithBaresip() {
    QFETCH(bool, chatOn);
    QFETCH(bool, weStart);
    const std::string ours = "Hallo Bob, gr\xC3\xBC\xC3\x9F" "e";
    const QString theirs = u"Gr\u00FC\u00DF dich, Alice"_s;
    BaresipPeer bob;
    // Addressed to kamailio's own port: kamailio relays an address without one to port 5060.
    // A folder of the row's own, with no blank in its path (baresip reads it up to the first).
    static const QRegularExpression notALetter(u"[^A-Za-z]"_s);
    const QString row = QString::fromLatin1(QTest::currentDataTag()).left(8).replace(notALetter, u"_"_s);
    QVERIFY2(bob.startChat(folder(row), u"bob"_s,
                           RealLineWorld::bobPassword(), u"sip:alice@"_s + m_world->kamailioUdpAddress(), 30000),
             qPrintable(bob.log()));
    if (!chatOn)
        m_core->disableChat(Reason::Declined);
    std::shared_ptr<ChatRoom> room;
    if (weStart) {
        room = roomWith(bob.port());
        QVERIFY(room);
        auto message = room->createMessageFromUtf8(ours);
        message->send();
        QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), message->getState() != ChatMessage::State::InProgress), 30000);
        QCOMPARE(message->getState(), ChatMessage::State::Delivered);
        QCOMPARE(bob.receivedTexts(u"sip:alice@127.0.0.1"_s), QStringList{QString::fromStdString(ours)});
    }
    QVERIFY(bob.sendText(theirs));
    if (!chatOn) {
        QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), bob.log().contains(u"603 Decline"_s)), 30000);
        QVERIFY(m_account->getChatRooms().empty());
        QVERIFY(m_core->getChatRooms().empty());
        QCOMPARE(m_account->getUnreadChatMessageCount(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !m_account->getChatRooms().empty() &&
                                                     m_account->getChatRooms().front()->getHistorySize() == (weStart ? 2 : 1)),
                             30000);
    QCOMPARE(m_account->getChatRooms().size(), size_t(1));
    const auto received = m_account->getChatRooms().front();
    if (room)
        QCOMPARE(received->getIdentifier(), room->getIdentifier());
    QCOMPARE(QString::fromStdString(received->getPeerAddress()->asStringUriOnly()), bob.uri());
    const auto last = received->getLastMessageInHistory();
    QCOMPARE(QString::fromStdString(last->getUtf8Text()), theirs);
    QVERIFY(!last->isOutgoing());
    QCOMPARE(received->getUnreadMessagesCount(), 1);
    QVERIFY2(!bob.log().contains(u"Decline"_s), qPrintable(bob.log()));
}

QTEST_GUILESS_MAIN(TestLibreChat)
#include "tst_LibreChat.moc"
