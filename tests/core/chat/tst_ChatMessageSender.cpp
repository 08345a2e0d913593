// Replies, edits, forwards and voice messages sent through the facade (UtilsCpp) over the real
// core owner, the simulated engine and the two-thread bridge: what the far end's room gets,
// what the history is told, and the error popups when a handle is missing. Also the rich text
// the facade computes in the SDK thread.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/chat/message/EventLogCore.h"
#include "core/media/RecorderGui.h"
#include "model/chat/ChatMessageModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/Utils.h"
#include "tool/thread/VariantObject.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/EventLog.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using tavrel::TestControl;

// The main window as the facade sees it: the popups it is asked to show.
class PopupRecorder : public QObject {
    Q_OBJECT
public:
    QStringList popups;
    Q_INVOKABLE void showInformationPopup(const QVariant &title, const QVariant &text, const QVariant &success) {
        popups << title.toString() + u"|"_s + text.toString() + u"|"_s + (success.toBool() ? u"ok"_s : u"error"_s);
    }
};

class TestChatMessageSender : public QObject, private CoreModelFixture {
    Q_OBJECT

    PopupRecorder m_window;
    std::shared_ptr<tavrel::ChatRoom> m_room;
    QSharedPointer<ChatCore> m_chat;
    std::shared_ptr<tavrel::ChatMessage> m_original;
    QSharedPointer<ChatMessageCore> m_originalCore;

    static std::shared_ptr<tavrel::Address> address(const std::string &text) { return tavrel::Factory::get()->createAddress(text); }

    // The room's newest message event and the number of message events.
    std::pair<std::shared_ptr<tavrel::ChatMessage>, int> newest() {
        return inSdk([&] {
            const auto history = m_room->getHistory(0, int(tavrel::ChatRoom::HistoryFilter::ChatMessage));
            return std::make_pair(history.empty() ? nullptr : history.back()->getChatMessage(), int(history.size()));
        });
    }
    QSharedPointer<ChatMessageContentCore> attachment(const std::string &name) {
        return inSdk([&] {
            auto content = std::make_shared<tavrel::Content>("/tmp/" + name);
            content->setType("application");
            content->setSubtype("pdf");
            content->setName(name);
            return ChatMessageContentCore::create(content, nullptr);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurumessagesender"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                                       "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                                       "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        App::getInstance()->setMainWindow(&m_window);
        App::getInstance()->setCoreStarted(true);
        std::tie(m_room, m_original) = inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.com"), address("sip:bob@example.com"));
            TestControl::setChatRoomCapabilities(room, 1 | 32);
            TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            auto message = TestControl::createChatMessage(address("sip:bob@example.com"), address("sip:alice@example.com"), false, "the original");
            TestControl::appendHistoryMessage(room, message, 1700000000);
            return std::make_pair(room, message);
        });
        // The room's peer answers every MESSAGE: without it each send is refused (404), and a
        // refused edit is an error popup.
        QVERIFY(inSdk([&] { return TestControl::party(m_core, "bob"); }));
        m_chat = inSdk([&] { return ChatCore::create(m_room); });
        m_originalCore = inSdk([&] { return ChatMessageCore::create(m_original); });
    }
    void cleanupTestCase() {
        App::getInstance()->setMainWindow(nullptr);
        m_originalCore.reset();
        m_chat.reset();
        waitSdkIdle();
        stopCoreModel();
    }
    void init() { m_window.popups.clear(); }
    void cleanup() {
        waitSdkIdle();
        QCoreApplication::processEvents();
    }

    // A missing (or wrong) handle is an error popup naming the source's problem, or the chat's
    // when only the conversation is missing; nothing reaches the room.
    void missingHandles_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<bool>("withChat");
        QTest::addColumn<QString>("popup");
        QTest::newRow("reply, no message") << u"reply"_s << false << true << u"Could not send reply message : Cannot reply to invalid message"_s;
        QTest::newRow("reply, no chat") << u"reply"_s << true << false << u"Could not send reply message : Error in the chat"_s;
        QTest::newRow("edit, no message") << u"edit"_s << false << true << u"Could not send edited message : Cannot modify invalid message"_s;
        QTest::newRow("edit, no chat") << u"edit"_s << true << false << u"Could not send edited message : Error in the chat"_s;
        QTest::newRow("forward, no chat") << u"forward"_s << true << false << u"Could not forward message : Error in the chat"_s;
        QTest::newRow("forward, neither") << u"forward"_s << false << false << u"Could not forward message : Cannot forward an invalid message"_s;
        QTest::newRow("voice, neither") << u"voice"_s << false << false << u"Could not send voice message : Error with the recorder"_s;
        QTest::newRow("voice, no recorder") << u"voice"_s << false << true << u"Could not send voice message : Error with the recorder"_s;
    }
    void missingHandles() {
        QFETCH(QString, operation);
        QFETCH(bool, withSource);
        QFETCH(bool, withChat);
        QFETCH(QString, popup);
        ChatGui chat(m_chat);
        ChatMessageGui message(m_originalCore);
        QObject stranger; // a handle of another kind counts as none
        QObject *chatArg = withChat ? static_cast<QObject *>(&chat) : &stranger;
        QObject *sourceArg = withSource ? static_cast<QObject *>(&message) : nullptr;
        const int before = newest().second;
        if (operation == u"reply"_s)
            Utils::sendReplyMessage(sourceArg, chatArg, u"text"_s, {});
        else if (operation == u"edit"_s)
            Utils::sendReplaceMessage(sourceArg, chatArg, u"text"_s, {});
        else if (operation == u"forward"_s)
            Utils::forwardMessageTo(sourceArg, chatArg);
        else
            Utils::sendVoiceRecordingMessage(nullptr, chatArg);
        QCOMPARE(m_window.popups, QStringList{u"Error|"_s + popup + u"|error"_s});
        waitSdkIdle();
        QCOMPARE(newest().second, before);
    }

    // A reply with an empty text and two files (and a value that is no file between them) goes
    // out with the empty text and the two files in order, as a reply to the original, and the
    // history is told once, of that one event.
    void replyIsSentAndInserted() {
        ChatGui chat(m_chat);
        ChatMessageGui message(m_originalCore);
        const auto first = attachment("first.pdf");
        const auto second = attachment("second.pdf");
        ChatMessageContentGui firstGui(first), secondGui(second);
        QSignalSpy inserted(m_chat.data(), &ChatCore::eventsInserted);
        const int before = newest().second;
        Utils::sendReplyMessage(&message, &chat, QString(),
                                {QVariant::fromValue(&firstGui), QVariant(42), QVariant::fromValue(&secondGui)});
        QTRY_COMPARE(inserted.count(), 1);
        const auto events = inserted.at(0).at(0).value<QList<QSharedPointer<EventLogCore>>>();
        QCOMPARE(events.size(), 1);
        const auto last = newest();
        const auto sent = last.first;
        QCOMPARE(last.second, before + 1);
        QVERIFY(sent && sent->isOutgoing());
        QCOMPARE(events.at(0)->getChatMessageCore()->getModel()->getMonitor(), sent);
        const auto [reply, text, files] = inSdk([&] {
            QStringList names;
            for (const auto &content : sent->getContents())
                if (!content->isText())
                    names << QString::fromStdString(content->getName());
            return std::make_tuple(sent->getReplyMessageId(), sent->getUtf8Text(), names);
        });
        QCOMPARE(reply, m_original->getMessageId());
        QCOMPARE(text, std::string());
        QCOMPARE(files, (QStringList{u"first.pdf"_s, u"second.pdf"_s}));
        QVERIFY2(m_window.popups.isEmpty(), qPrintable(m_window.popups.join(u"; "_s)));
    }

    // An edit and a forward are sent and delivered, and this path inserts nothing in the
    // history; a forward carries the original's text, and nothing of its own.
    void editAndForwardInsertNothing() {
        ChatGui chat(m_chat);
        ChatMessageGui message(m_originalCore);
        QSignalSpy inserted(m_chat.data(), &ChatCore::eventsInserted);
        const int before = newest().second;
        Utils::forwardMessageTo(&message, &chat);
        QTRY_COMPARE(newest().second, before + 1);
        const auto forwarded = newest().first;
        QVERIFY(inSdk([&] { return forwarded->isForward() && forwarded->getUtf8Text() == "the original"; }));
        QTRY_VERIFY(inSdk([&] { return forwarded->getState() == tavrel::ChatMessage::State::Delivered; }));
        const ChatMessageCore *earlier = m_originalCore->getLastEdit();
        Utils::sendReplaceMessage(&message, &chat, u"changed"_s, {});
        // The edit's answer is awaited: a popup it brings comes only then.
        QTRY_VERIFY(m_originalCore->getLastEdit() && m_originalCore->getLastEdit() != earlier);
        QTRY_COMPARE(int(m_originalCore->getLastEdit()->getMessageState()), int(TavrelEnums::ChatMessageState::StateDelivered));
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(inserted.count(), 0);
        QVERIFY2(m_window.popups.isEmpty(), qPrintable(m_window.popups.join(u"; "_s)));
    }

    // An edit of our own message is a message of its own, given to the edited message's core:
    // the message takes the text once the edit is delivered; a refused edit is said in a popup
    // and leaves the message as it was.
    void ownEditFollowsItsSend() {
        const auto bob = inSdk([&] { return TestControl::party(m_core, "bob"); });
        QVERIFY(bob);
        const auto own = inSdk([&] {
            auto message = m_room->createMessageFromUtf8("at 9");
            message->send();
            return message;
        });
        QTRY_VERIFY(inSdk([&] { return own->getState() == tavrel::ChatMessage::State::Delivered; }));
        const auto ownCore = inSdk([&] { return ChatMessageCore::create(own); });
        ChatGui chat(m_chat);
        ChatMessageGui message(ownCore);
        QSignalSpy edited(ownCore.data(), &ChatMessageCore::edited);
        Utils::sendReplaceMessage(&message, &chat, u"at 10"_s, {});
        QTRY_VERIFY(ownCore->getLastEdit());
        QTRY_COMPARE(int(ownCore->getLastEdit()->getMessageState()), int(TavrelEnums::ChatMessageState::StateDelivered));
        QTRY_COMPARE(edited.count(), 1);
        QCOMPARE(inSdk([&] { return own->getUtf8Text(); }), std::string("at 10"));
        QVERIFY2(m_window.popups.isEmpty(), qPrintable(m_window.popups.join(u"; "_s)));

        inSdk([&] { TestControl::setNetworkReachable(m_core, false); });
        const ChatMessageCore *first = ownCore->getLastEdit();
        Utils::sendReplaceMessage(&message, &chat, u"at 11"_s, {});
        QTRY_VERIFY(ownCore->getLastEdit() && ownCore->getLastEdit() != first);
        QTRY_COMPARE(int(ownCore->getLastEdit()->getMessageState()), int(TavrelEnums::ChatMessageState::StateNotDelivered));
        QTRY_COMPARE(m_window.popups, (QStringList{u"Error|Could not send edited message : the edit was not delivered|error"_s}));
        inSdk([&] { TestControl::setNetworkReachable(m_core, true); });
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(edited.count(), 1);
        QCOMPARE(inSdk([&] { return own->getUtf8Text(); }), std::string("at 10"));
        int edits = 0;
        inSdk([&] {
            for (const auto &request : bob->requests())
                edits += request.method() == "MESSAGE" && request.body().find("at 1") != std::string::npos;
        });
        QCOMPARE(edits, 1);
    }

    // Before the core has started there is no look-up at all; without a recorder the value
    // stays empty, with no popup.
    void voiceMessageLookUp() {
        ChatGui chat(m_chat);
        App::getInstance()->setCoreStarted(false);
        QCOMPARE(Utils::createVoiceRecordingMessage(nullptr, &chat), nullptr);
        App::getInstance()->setCoreStarted(true);
        std::unique_ptr<VariantObject> none(Utils::createVoiceRecordingMessage(nullptr, &chat));
        QVERIFY(none);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QVERIFY(!none->getValue().isValid() || none->getValue().isNull());
        QVERIFY2(m_window.popups.isEmpty(), qPrintable(m_window.popups.join(u"; "_s)));
    }

    // The facade's rich text is computed in the SDK thread and arrives as the value; before
    // the core started there is none. A conversation handle with no participants to mention
    // leaves "@" words as text.
    void richTextLookUp() {
        App::getInstance()->setCoreStarted(false);
        QCOMPARE(Utils::encodeTextToQmlRichFormat(u"x"_s), nullptr);
        App::getInstance()->setCoreStarted(true);
        ChatGui chat(m_chat);
        std::unique_ptr<VariantObject> text(
            Utils::encodeTextToQmlRichFormat(u"<b>@bob</b> https://example.org"_s, QString(), {}, &chat));
        QVERIFY(text);
        QTRY_VERIFY(text->getValue().toString().contains(u"href=\"https://example.org\""_s));
        QVERIFY(!text->getValue().toString().contains(u"<b>"_s));
        QVERIFY(text->getValue().toString().contains(u"@bob"_s));
        std::unique_ptr<VariantObject> plain(Utils::encodeTextToQmlRichFormat(u"https://example.org"_s, QString(),
                                                                              {{u"noLink"_s, true}}, nullptr));
        QTRY_VERIFY(plain->getValue().toString().contains(u"example.org"_s));
        QVERIFY(!plain->getValue().toString().contains(u"href"_s));
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestChatMessageSender>(argc, argv);
}

#include "tst_ChatMessageSender.moc"
