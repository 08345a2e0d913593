// A chat message on the GUI side over the real core owner and the simulated engine, through the
// real two-thread bridge: what it copies at construction, the reaction summary, the delivery
// counts, marking read once the main window is active, retraction and deletion notices, and
// notices that reach a message object already gone.
#include "app/App.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageCore.h"
#include "model/chat/ChatMessageModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/Participant.h"
#include "sdk/TestControl.h"

#include <QSignalSpy>
#include <QTextDocument>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;
using tavrel::TestControl;
using SdkState = tavrel::ChatMessage::State;

// The main window as the messages see it: its activity, and the popups it is asked to show.
class PopupWindow : public QWindow {
    Q_OBJECT
public:
    // One entry for each call, as title|text|ok or title|text|error, so a test can compare the
    // whole popup as a single string.
    QStringList popups;
    // Q_INVOKABLE puts the method in the meta-object, so it can be called by name with QVariant
    // arguments on a window known just as a QWindow.
    Q_INVOKABLE void showInformationPopup(const QVariant &title, const QVariant &text, const QVariant &success) {
        popups << title.toString() + u"|"_s + text.toString() + u"|"_s + (success.toBool() ? u"ok"_s : u"error"_s);
    }
};

// The tests run over one core model started in initTestCase, and each makes its own room. SDK
// objects are built and changed inside inSdk, the ChatMessageCore is made by coreOf, and what
// changes afterwards reaches it asynchronously, hence the QTRY checks.
class TestChatMessageCore : public QObject, private CoreModelFixture {
    Q_OBJECT

    static std::shared_ptr<tavrel::Address> address(const std::string &text) { return tavrel::Factory::get()->createAddress(text); }

    // A room of the default account (so its listeners are told) with the capabilities given.
    std::shared_ptr<tavrel::ChatRoom> makeRoom(int capabilities, bool readOnly = false) {
        // The lambda captures the parameters by reference and its result is returned at once, so
        // this relies on inSdk having run it to the end before it returns.
        return inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.com"), address("sip:bob@example.com"));
            // Capabilities and state are set before the room joins the account, so whoever is told
            // of the new room finds it complete.
            TestControl::setChatRoomCapabilities(room, capabilities);
            // A read-only room is one in the Terminated state; the construction rows expect its
            // outgoing messages to be neither editable nor retractable.
            TestControl::setChatRoomState(room, readOnly ? tavrel::ChatRoom::State::Terminated : tavrel::ChatRoom::State::Created);
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            return room;
        });
    }
    // The direction decides which of alice and bob is the sender. Messages added without a time
    // share the same timestamp, so a test that depends on time or order must pass its own.
    std::shared_ptr<tavrel::ChatMessage> addMessage(const std::shared_ptr<tavrel::ChatRoom> &room, bool outgoing, const std::string &text,
                                                    time_t when = 1700000000) {
        return inSdk([&] {
            auto message = outgoing ? TestControl::createChatMessage(address("sip:alice@example.com"), address("sip:bob@example.com"), true, text)
                                    : TestControl::createChatMessage(address("sip:bob@example.com"), address("sip:alice@example.com"), false, text);
            TestControl::appendHistoryMessage(room, message, when);
            return message;
        });
    }
    // The core copies the message's state while it is created, on the SDK side. Relations,
    // contents and the ephemeral times must therefore be set before this call to be seen at
    // construction.
    QSharedPointer<ChatMessageCore> coreOf(const std::shared_ptr<tavrel::ChatMessage> &message) {
        return inSdk([&] { return ChatMessageCore::create(message); });
    }
    // Builds an SDK object, so the tests call it inside inSdk. No file is created at the path: the
    // name, the MIME type and the voice flag are all that the checks can rely on.
    static std::shared_ptr<tavrel::Content> fileContent(const std::string &name, bool voice) {
        auto content = std::make_shared<tavrel::Content>("/nonexistent/" + name);
        content->setType(voice ? "audio" : "application");
        content->setSubtype(voice ? "wav" : "pdf");
        content->setName(name);
        content->setVoiceRecording(voice);
        return content;
    }

private slots:
    void initTestCase() {
        // Done before the first message core exists, so that queued signals and signal spies can
        // copy a list of this type.
        qRegisterMetaType<QList<Reaction>>();
        // The one account configured here is the default account that makeRoom adds its rooms to,
        // and its identity is the alice address used for outgoing messages.
        QVERIFY(startCoreModel(u"rurumessagecore"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                                     "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                                     "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        // Registration finishes asynchronously. Waiting for it here keeps the tests from starting
        // with an account that is still changing state.
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanupTestCase() { stopCoreModel(); }
    // Runs after every test and every data row, so work still queued for the SDK does not spill
    // over into the next one.
    void cleanup() { waitSdkIdle(); }

    // What the screens rely on is fixed at construction: who may withdraw or edit, the group
    // flag, the reply's texts and the kinds of contents.
    void construction_data() {
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("capabilities");
        QTest::addColumn<QString>("relation"); // "", "reply", "reply-gone", "forward"
        QTest::addColumn<QString>("contents"); // letters: f file, v voice, c calendar
        // One column for two results: the test expects isEditable and isRetractable to agree in
        // each row.
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("replyTextShown");
        QTest::addColumn<bool>("repliedToNameShown");
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("calendar");
        // The value 4 alone is expected to make a group. With 32 added (4 | 32 = 36) the room
        // counts as one-to-one again, which the row on the one-to-one bit checks.
        const int oneToOne = 1 | 32, group = 4, groupAndOneToOne = 4 | 32;
        QTest::newRow("outgoing 1-1") << true << false << oneToOne << "" << "" << true << false << false << false << false << false << false;
        // Differs from the row above in the room's state alone, which shows that being outgoing is
        // not enough to edit or withdraw.
        QTest::newRow("outgoing read-only room") << true << true << oneToOne << "" << "" << false << false << false << false << false << false << false;
        QTest::newRow("incoming never editable") << false << false << oneToOne << "" << "" << false << false << false << false << false << false << false;
        QTest::newRow("group reply names sender") << false << false << group << "reply" << "" << false << true << true << true << false << false << false;
        // The reply's text is still shown in such a room, but the name of the person replied to is
        // left out, as that goes with the group flag.
        QTest::newRow("one-to-one bit wins over conference") << false << false << groupAndOneToOne << "reply" << "" << false << false << true << false << false << false << false;
        // The id leads to no message, so there is neither text nor name to show, yet the message
        // still counts as a reply and keeps the id.
        QTest::newRow("reply to a message gone") << false << false << group << "reply-gone" << "" << false << true << false << false << false << false << false;
        QTest::newRow("forward") << true << false << oneToOne << "forward" << "" << true << false << false << false << false << false << false;
        QTest::newRow("voice alone is no file") << false << false << oneToOne << "" << "v" << false << false << false << false << false << true << false;
        QTest::newRow("voice and file") << false << false << oneToOne << "" << "vf" << false << false << false << false << true << true << false;
        QTest::newRow("invitation") << false << false << oneToOne << "" << "c" << false << false << false << false << false << false << true;
    }
    void construction() {
        QFETCH(bool, outgoing);
        QFETCH(bool, readOnly);
        QFETCH(int, capabilities);
        QFETCH(QString, relation);
        QFETCH(QString, contents);
        const auto room = makeRoom(capabilities, readOnly);
        // Present in every row, also those without a reply. It is 100 seconds older than the
        // message under test, so the timestamp check below would notice if the two were mixed up.
        const auto original = addMessage(room, false, "the original", 1700000000);
        const auto message = addMessage(room, outgoing, "hello", 1700000100);
        // Relations and contents go in before coreOf, since the getters below are checked straight
        // away, without waiting for any update.
        inSdk([&] {
            if (relation == u"reply"_s)
                TestControl::setChatMessageRelations(message, original->getMessageId(), false);
            else if (relation == u"reply-gone"_s)
                TestControl::setChatMessageRelations(message, "no-such-message", false);
            else if (relation == u"forward"_s)
                TestControl::setChatMessageRelations(message, "", true);
            for (const QChar kind : contents) {
                if (kind == u'c') {
                    // This content has no path, name or voice flag: its type text/calendar is all
                    // that can mark it as an invitation.
                    auto invitation = std::make_shared<tavrel::Content>();
                    invitation->setType("text");
                    invitation->setSubtype("calendar");
                    TestControl::addChatMessageContent(message, invitation);
                } else {
                    // Any letter other than c and v ends up here as the PDF file. For v the same
                    // comparison picks both the name and the voice flag.
                    TestControl::addChatMessageContent(message, fileContent(kind == u'v' ? "memo.wav" : "report.pdf", kind == u'v'));
                }
            }
        });
        const auto core = coreOf(message);
        // Although create ran on the SDK side, the object must belong to the application's thread,
        // because queued signals and events are delivered in the thread an object lives in.
        QCOMPARE(core->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(core->isOutgoing(), outgoing);
        QCOMPARE(core->isRemoteMessage(), !outgoing);
        QFETCH(bool, editable);
        QCOMPARE(core->isEditable(), editable);
        QCOMPARE(core->isRetractable(), editable);
        // QTEST compares with the named column of the current row, so these expected values need
        // no QFETCH of their own.
        QTEST(core->isFromChatGroup(), "group");
        QCOMPARE(core->getText(), u"hello"_s);
        QCOMPARE(core->getFromAddress(), outgoing ? u"sip:alice@example.com"_s : u"sip:bob@example.com"_s);
        QCOMPARE(core->getPeerAddress(), u"sip:bob@example.com"_s);
        QCOMPARE(core->getTimestamp(), QDateTime::fromSecsSinceEpoch(1700000100));
        QCOMPARE(core->isReply(), relation.startsWith(u"reply"_s));
        QCOMPARE(core->isForward(), relation == u"forward"_s);
        QTEST(!core->getReplyText().isEmpty(), "replyTextShown");
        QTEST(!core->getRepliedToName().isEmpty(), "repliedToNameShown");
        if (relation == u"reply"_s)
            QCOMPARE(core->getReplyText(), u"the original"_s);
        if (relation == u"reply-gone"_s)
            QCOMPARE(core->getReplyMessageId(), u"no-such-message"_s);
        QTEST(core->hasFileContent(), "hasFile");
        QTEST(core->isVoiceRecording(), "voice");
        QTEST(core->isCalendarInvite(), "calendar");
        // For the contents "vf" this gives 2 + 1 = 3: the text, the recording and the file.
        QCOMPARE(core->getChatMessageContentList().size(), contents.size() + 1); // the text comes first
        // The caller owns the handle and deletes it through the scoped pointer. Without a
        // recording the handle itself still exists and it is its core that is null, so test
        // getCore() and not the pointer.
        QScopedPointer<ChatMessageContentGui> voice(core->getVoiceRecordingContent());
        QCOMPARE(voice->getCore() != nullptr, contents.contains(u'v'));
    }

    // Of two voice recordings the later one is the message's recording; a content named by
    // its path alone takes the path's base name.
    void contentsAndVoiceRecording() {
        const auto room = makeRoom(1 | 32);
        // The empty text adds no content of its own, which is why three contents are expected
        // below and not four.
        const auto message = addMessage(room, false, "");
        inSdk([&] {
            TestControl::addChatMessageContent(message, fileContent("first.wav", true));
            TestControl::addChatMessageContent(message, fileContent("second.wav", true));
            // With no name set, the name comes from the path up to the first dot of the file name:
            // report.final.pdf gives "report", not "report.final".
            auto unnamed = std::make_shared<tavrel::Content>("/nonexistent/report.final.pdf");
            TestControl::addChatMessageContent(message, unnamed);
        });
        const auto core = coreOf(message);
        QScopedPointer<ChatMessageContentGui> voice(core->getVoiceRecordingContent());
        QVERIFY(voice->getCore());
        QCOMPARE(voice->getCore()->getName(), u"second.wav"_s);
        const auto contents = core->getChatMessageContentList();
        QCOMPARE(contents.size(), 3);
        QCOMPARE(contents.last()->getName(), u"report"_s);
        // Nothing exists at that path, so the content does not count as downloaded; the thumbnail
        // address is formed from the path all the same. Its double slash is the separator followed
        // by the leading slash of the absolute path.
        QVERIFY(!contents.last()->wasDownloaded());
        QCOMPARE(contents.last()->getThumbnail(), QUrl(u"image://thumbnail//nonexistent/report.final.pdf"_s));
    }

    // A text with nothing to mark shows as plain text, and then the same characters as its
    // rich form would, as a text document reads that form back; a link, a line break or a
    // searched part found in it keeps the rich form.
    void plainTextForm_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("emojiOnly");
        QTest::newRow("words") << u"message number 12 lorem lorem"_s << true << false;
        QTest::newRow("markup and entities stay text") << u"<b>fish</b> &amp; \"chips\" 'n' <i>"_s << true << false;
        // Line breaks at the very end do not call for the rich form, unlike the one between two
        // words in the "line break" row.
        QTest::newRow("blanks that end it") << u"see you  \n\n "_s << true << false;
        // HTML normally folds a run of spaces into one, so this row checks that the plain and the
        // rich form still agree on the number of spaces.
        QTest::newRow("runs of spaces") << u"a    b"_s << true << false;
        QTest::newRow("emoji") << u"\U0001F600\U0001F44D"_s << true << true;
        QTest::newRow("line break") << u"two\nlines"_s << false << false;
        QTest::newRow("link") << u"see https://example.org/a now"_s << false << false;
    }
    void plainTextForm() {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QFETCH(bool, emojiOnly);
        const auto room = makeRoom(1 | 32);
        const auto core = coreOf(addMessage(room, false, text.toStdString()));
        const auto contents = core->getChatMessageContentList();
        QCOMPARE(contents.size(), 1);
        const auto content = contents.first();
        QCOMPARE(content->isPlainText(), plain);
        QCOMPARE(content->isOnlyEmojis(), emojiOnly);
        if (plain) {
            QTextDocument rich;
            rich.setHtml(content->getRichFormatText());
            // The rich form may carry the invisible character U+2063. It is taken out before
            // comparing, so the plain text has to match without it.
            QCOMPARE(content->getPlainText(), rich.toPlainText().remove(QChar(0x2063)));
        }
        // A searched part found in the text is marked in bold: the rich form again.
        QSignalSpy changed(content.data(), &ChatMessageContentCore::richFormatTextChanged);
        // The first three UTF-16 units of the text are sure to occur in it, so the search finds a
        // match in every row and the plain rows must switch to the rich form.
        content->setSearchedTextPart(text.left(3));
        QVERIFY(!content->isPlainText());
        QVERIFY(!changed.isEmpty());
        // This phrase occurs in none of the rows. A search without a match must give back the form
        // the text had before, and so must the empty search below.
        content->setSearchedTextPart(u"not in it"_s);
        QCOMPARE(content->isPlainText(), plain);
        content->setSearchedTextPart(QString());
        QCOMPARE(content->isPlainText(), plain);
    }

    // Ephemeral messages count down from the expiry once it runs, from the lifetime before.
    void ephemeralDuration() {
        const auto room = makeRoom(1 | 32);
        const auto waiting = addMessage(room, false, "later");
        const auto expired = addMessage(room, false, "gone");
        const time_t now = std::time(nullptr);
        inSdk([&] {
            // An expiry of 0 means the countdown has not started, so the full lifetime of 3600 is
            // reported.
            TestControl::setChatMessageEphemeral(waiting, 3600, 0);
            // The expiry lies 5 seconds in the past, so the lifetime of 60 no longer counts and
            // what remains is zero or less. The check leaves the exact value open because the
            // clock runs on during the test.
            TestControl::setChatMessageEphemeral(expired, 60, now - 5);
        });
        QCOMPARE(coreOf(waiting)->getEphemeralDuration(), 3600);
        QVERIFY(coreOf(expired)->getEphemeralDuration() <= 0);
        QCOMPARE(coreOf(addMessage(room, false, "plain"))->getEphemeralDuration(), 0);
    }

    // Reactions of three participants give one entry per emoji, ordered by each emoji's last
    // reaction, under a total; a withdrawal takes that participant's reaction out of both.
    void reactionSummary() {
        const auto room = makeRoom(4);
        const auto message = addMessage(room, false, "react to me");
        const auto core = coreOf(message);
        // The total entry is there even without any reaction.
        QCOMPARE(core->getReactionsSingletonAsStrings(), QStringList{u"Reactions 0"_s});
        QSignalSpy summary(core.data(), &ChatMessageCore::singletonReactionMapChanged);
        const QString thumbs = u"👍"_s, heart = u"❤"_s;
        for (const auto &reaction : {std::pair{"sip:a@example.com", thumbs}, {"sip:b@example.com", heart}, {"sip:c@example.com", thumbs}})
            inSdk([&] { TestControl::receiveReaction(message, address(reaction.first), reaction.second.toStdString()); });
        QTRY_COMPARE(core->getReactions().size(), 3);
        // Arrival order is a 👍, b ❤, c 👍. The last ❤ came second and the last 👍 third, so ❤ is
        // listed first although 👍 has more reactions.
        QCOMPARE(core->getReactionsSingletonAsStrings(), (QStringList{u"Reactions 3"_s, heart + u" 1"_s, thumbs + u" 2"_s}));
        QCOMPARE(core->getReactions().last(), Reaction(thumbs, u"sip:c@example.com"_s));
        QVERIFY(core->getOwnReaction().isEmpty());

        // Cleared so that the count checked below comes from the withdrawal and not from the three
        // reactions before it.
        summary.clear();
        QSignalSpy reactions(core.data(), &ChatMessageCore::messageReactionChanged);
        // An empty reaction is a withdrawal. With c gone, the last 👍 is a's, which is older than
        // b's ❤, so the two entries change places and the total falls from 3 to 2.
        inSdk([&] { TestControl::receiveReaction(message, address("sip:c@example.com"), ""); });
        QTRY_COMPARE(core->getReactions().size(), 2);
        QCOMPARE(core->getReactionsSingletonAsStrings(), (QStringList{u"Reactions 2"_s, thumbs + u" 1"_s, heart + u" 1"_s}));
        // At least one signal is asked for, not an exact number: listeners must be told, but may
        // be told more than once.
        QVERIFY(reactions.count() >= 1);
        QVERIFY(summary.count() >= 1);

        // The user's own reaction comes back as the SDK reports it, and goes the same way.
        emit core->lSendReaction(u"😂"_s);
        // The own reaction is not set by the request itself but arrives through the SDK, so it has
        // to be waited for. It also joins the full list, making 2 + 1 = 3.
        QTRY_COMPARE(core->getOwnReaction(), u"😂"_s);
        QCOMPARE(core->getReactions().size(), 3);
        emit core->lRemoveReaction();
        QTRY_VERIFY(core->getOwnReaction().isEmpty());
        QCOMPARE(core->getReactions().size(), 2);
    }

    // Delivery records come per recipient, in the tabs' order, and the counts always have the
    // four states; a record without a participant is kept but not counted.
    void deliveryCounts() {
        const auto room = makeRoom(4);
        const auto message = addMessage(room, true, "to the group");
        inSdk([&] { TestControl::setChatMessageState(message, SdkState::Delivered); });
        const auto core = coreOf(message);
        // The message itself is already Delivered, but without records for recipients the list is
        // empty and each of the four labels stands at 0.
        QCOMPARE(core->getImdnStatusList().size(), 0);
        QCOMPARE(core->getImdnStatusListLabels(),
                 (QStringList{u"read 0"_s, u"received 0"_s, u"sent 0"_s, u"error 0"_s}));
        QSignalSpy changed(core.data(), &ChatMessageCore::imdnStatusListChanged);
        inSdk([&] {
            const auto one = tavrel::Participant::create(address("sip:one@example.com"), false);
            const auto two = tavrel::Participant::create(address("sip:two@example.com"), false);
            const auto three = tavrel::Participant::create(address("sip:three@example.com"), false);
            TestControl::setRecipientImdnState(message, one, SdkState::DeliveredToUser, 1700000200);
            TestControl::setRecipientImdnState(message, two, SdkState::Displayed, 1700000300);
            TestControl::setRecipientImdnState(message, three, SdkState::Displayed, 1700000400);
            // A participant without an address. Its record ends up last as a default ImdnStatus,
            // and the error count stays 0 although the state given is NotDelivered.
            TestControl::setRecipientImdnState(message, tavrel::Participant::create(nullptr, false), SdkState::NotDelivered, 1700000500);
        });
        // One change is expected for each of the four records, including the one without an
        // address. The spy was attached before the first of them, so none is missed.
        QTRY_COMPARE(changed.count(), 4);
        const auto list = core->getImdnStatusList();
        QCOMPARE(list.size(), 4);
        // Records came in as one, two, three and the empty one. The read ones go first, two (300)
        // before three (400), then the received one, then the empty record.
        QCOMPARE(list.at(0), ImdnStatus(u"sip:two@example.com"_s, TavrelEnums::ChatMessageState::StateDisplayed,
                                        QDateTime::fromSecsSinceEpoch(1700000300)));
        QCOMPARE(list.at(1).address(), u"sip:three@example.com"_s);
        QCOMPARE(list.at(2).address(), u"sip:one@example.com"_s);
        QCOMPARE(list.at(3), ImdnStatus());
        QCOMPARE(core->getImdnStatusListLabels(),
                 (QStringList{u"read 2"_s, u"received 1"_s, u"sent 0"_s, u"error 0"_s}));
        // Two records that differ in time alone must be unequal, or a changed time could pass for
        // no change.
        QVERIFY(ImdnStatus(u"a"_s, TavrelEnums::ChatMessageState::StateDisplayed, QDateTime::fromSecsSinceEpoch(1)) !=
                ImdnStatus(u"a"_s, TavrelEnums::ChatMessageState::StateDisplayed, QDateTime::fromSecsSinceEpoch(2)));
    }

    // Asks to mark read while the main window is away end in one mark once it is active.
    void markAsReadWaitsForTheMainWindow() {
        PopupWindow main;
        QWindow other;
        main.show();
        other.show();
        // The second window takes the activity away from the main one; the test waits until that
        // has happened before it sends any request.
        other.requestActivate();
        QTRY_VERIFY(other.isActive());
        App::getInstance()->setMainWindow(&main);
        const auto room = makeRoom(1 | 32);
        const auto message = addMessage(room, false, "unread");
        const auto core = coreOf(message);
        QVERIFY(!core->isRead());
        // The model emits on the SDK side, so its signal is watched by the cross-thread spy, with
        // a settle before the count is read.
        CrossThreadSpy marks(core->getModel().get(), &ChatMessageModel::messageRead);
        QVERIFY(marks.isValid());
        for (int i = 0; i < 3; ++i)
            emit core->lMarkAsRead();
        waitSdkIdle();
        marks.settle();
        QCOMPARE(marks.size(), 0);
        // The SDK message is checked as well as the signal, so a mark that was made without notice
        // would show up too.
        QVERIFY(!inSdk([&] { return message->isRead(); }));
        main.requestActivate();
        QTRY_VERIFY(main.isActive());
        QTRY_VERIFY(core->isRead());
        waitSdkIdle();
        // Waits again after the message is read, so that a second or third mark from the three
        // requests would be counted if there were one.
        marks.settle();
        QCOMPARE(marks.size(), 1);
        // The window is a local object, so App must let go of the pointer before the window is
        // destroyed at the end of the test.
        App::getInstance()->setMainWindow(nullptr);
    }

    // A withdrawal replaces the text by the notice of its direction (plain text) and raises the
    // flag before the state signal; a second notice changes nothing. A deletion for me shows
    // the popup and says so.
    void retractionAndDeletion() {
        PopupWindow main;
        App::getInstance()->setMainWindow(&main);
        const auto room = makeRoom(1 | 32);
        const auto message = addMessage(room, true, "oops");
        const auto core = coreOf(message);
        QStringList order;
        // Both handlers write into the local list, which is destroyed before the core because it
        // was declared later. They are disconnected below, once the order has been checked.
        connect(core.data(), &ChatMessageCore::isRetractedChanged, this, [&]() { order << u"retracted"_s; });
        connect(core.data(), &ChatMessageCore::messageStateChanged, this, [&]() { order << u"state"_s; });
        emit core->lRetract();
        QTRY_VERIFY(core->isRetracted());
        QCOMPARE(core->getText(), u"You have deleted this message"_s);
        QCOMPARE(order, (QStringList{u"retracted"_s, u"state"_s}));
        // Called directly on a message that is already retracted: no further signal may follow, so
        // the list keeps its two entries.
        core->setRetracted();
        QCOMPARE(order.size(), 2);
        disconnect(core.data(), nullptr, this, nullptr);

        const auto incoming = addMessage(room, false, "bye");
        const auto other = coreOf(incoming);
        QSignalSpy deleted(other.data(), &ChatMessageCore::deleted);
        emit other->lDelete();
        QTRY_COMPARE(deleted.count(), 1);
        QCOMPARE(main.popups, QStringList{u"Deleted|The message has been deleted|ok"_s});
        // The deletion must have reached the room itself: its history no longer finds the message
        // by its id.
        QCOMPARE(inSdk([&] { return room->findMessage(incoming->getMessageId()) == nullptr; }), true);
        App::getInstance()->setMainWindow(nullptr);
    }

    // Notices that arrive after the message object went (its model still held by a content
    // handle) are dropped: no use of the object after its end.
    void noticesToAGoneMessageAreDropped() {
        const auto room = makeRoom(4);
        const auto message = addMessage(room, true, "");
        inSdk([&] { TestControl::addChatMessageContent(message, fileContent("memo.wav", true)); });
        auto core = coreOf(message);
        // This handle is what keeps the model alive once the core is gone, so it has to be taken
        // before the core is released.
        QScopedPointer<ChatMessageContentGui> voice(core->getVoiceRecordingContent());
        // A weak pointer, because a shared one would hold the model itself and make the check for
        // expiry below meaningless.
        std::weak_ptr<ChatMessageModel> model = core->getModel();
        QPointer<ChatMessageCore> watched(core.data());
        // Drops the test's own reference. The object may go a little later, through the event
        // loop, so its end is waited for.
        core.clear();
        QTRY_VERIFY(watched.isNull());
        QVERIFY(!model.expired()); // the content keeps it
        // Both notices are raised on a message whose model still exists while its core does not,
        // the case in which a stale receiver would be used.
        inSdk([&] {
            TestControl::setChatMessageState(message, SdkState::Displayed);
            TestControl::receiveReaction(message, address("sip:a@example.com"), "👍");
        });
        // The order matters: first the SDK side finishes and queues its notices, then the events
        // waiting for this thread are delivered. There is nothing to compare afterwards; the test
        // passes if this runs through.
        waitSdkIdle();
        QCoreApplication::processEvents();
        // The handle, and with it the hold on the model, is released after the notices have been
        // dealt with; released earlier, the case would not be tested.
        voice.reset();
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestChatMessageCore>(argc, argv);
}

#include "tst_ChatMessageCore.moc"
