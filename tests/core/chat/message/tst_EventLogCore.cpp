// One history entry on the GUI side: which room events the history shows, which it stresses,
// their texts, their identifiers, and the message handle of a message event.
#include "app/App.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/chat/message/EventLogCore.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/EventLog.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using tavrel::TestControl;
using Type = tavrel::EventLog::Type;
using Security = tavrel::EventLog::SecurityEventType;

// Each test builds a room and its events in the simulated engine inside inSdk, wraps them there
// with EventLogCore::create, and then checks the getters of the returned cores outside it. The
// room events run from a table whose columns are the event's ingredients followed by the expected
// answers; message events have a test of their own. Every run makes a fresh room, so no history
// carries over from one row to the next. The core model started in initTestCase is shared by all
// of them.
class TestEventLogCore : public QObject, private CoreModelFixture {
    Q_OBJECT

    static std::shared_ptr<tavrel::Address> address(const std::string &text) { return tavrel::Factory::get()->createAddress(text); }

private slots:
    // A failed QVERIFY here keeps Qt Test from running any of the test functions.
    void initTestCase() { QVERIFY(startCoreModel(u"rurueventlogcore"_s, "[ui]\nrc_version=10\ndisable_chat_feature=0\n")); }
    void cleanupTestCase() { stopCoreModel(); }
    // Runs after every table row too, so work still queued for the SDK does not spill into the
    // next row.
    void cleanup() { waitSdkIdle(); }

    // Enums travel as int and are cast back in roomEvents. QFETCH and QTEST look columns up by
    // name and need the exact type, hence 0L for the long lifetime.
    void roomEvents_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("groupRoom");
        QTest::addColumn<long>("lifetime");
        QTest::addColumn<int>("security");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("important");
        QTest::addColumn<bool>("ephemeral");
        QTest::addColumn<QString>("text");
        const int none = int(Security::None), downgraded = int(Security::SecurityLevelDowngraded);
        // The subject holds markup and an entity on purpose: it must come out character for
        // character, neither escaped nor decoded.
        QTest::newRow("subject") << int(Type::ConferenceSubjectChanged) << true << 0L << none << false << true << false << false
                                 << u"New subject: Plans <b>&amp;</b>"_s;
        QTest::newRow("joined, group") << int(Type::ConferenceCreated) << true << 0L << none << false << true << false << false
                                       << u"You have joined the group"_s;
        // Differs from the row above only in groupRoom, which alone turns handled off; the details
        // text does not depend on it.
        QTest::newRow("joined, one-to-one: text but hidden") << int(Type::ConferenceCreated) << false << 0L << none << false << false
                                                             << false << false << u"You have joined the group"_s;
        QTest::newRow("left, group") << int(Type::ConferenceTerminated) << true << 0L << none << false << true << true << false
                                     << u"You have left the group"_s;
        // The %1 is filled in by roomEvents with the participant's display name.
        QTest::newRow("participant removed") << int(Type::ConferenceParticipantRemoved) << true << 0L << none << true << true << true
                                             << false << u"%1 is no longer in the conversation"_s;
        QTest::newRow("lifetime to zero") << int(Type::ConferenceEphemeralMessageLifetimeChanged) << true << 0L << none << false << false
                                          << false << true << u"Ephemeral messages updated\nExpiration : 0 seconds"_s;
        // 86400 seconds are 24 * 3600, so the text says 1 day. Against the row above, the non-zero
        // lifetime is also what makes the event handled.
        QTest::newRow("lifetime a day") << int(Type::ConferenceEphemeralMessageLifetimeChanged) << true << 86400L << none << false << true
                                        << false << true << u"Ephemeral messages updated\nExpiration : 1 day"_s;
        QTest::newRow("ephemeral off") << int(Type::ConferenceEphemeralMessageDisabled) << true << 0L << none << false << true << true
                                       << true << u"Ephemeral messages disabled"_s;
        QTest::newRow("security, other kind") << int(Type::ConferenceSecurityEvent) << true << 0L << int(Security::ManInTheMiddleDetected)
                                              << true << false << false << false << QString();
        // Handled and important with an empty text: without a participant there is no name to put
        // in the sentence, yet the event still counts as shown.
        QTest::newRow("security downgraded, nobody named") << int(Type::ConferenceSecurityEvent) << true << 0L << downgraded << false
                                                           << true << true << false << QString();
        QTest::newRow("security downgraded by a participant") << int(Type::ConferenceSecurityEvent) << true << 0L << downgraded << true
                                                              << true << true << false << u"Security level degraded by %1"_s;
        QTest::newRow("available media: never") << int(Type::ConferenceAvailableMediaChanged) << true << 0L << none << false << false
                                                << false << false << QString();
        QTest::newRow("device added: never") << int(Type::ConferenceParticipantDeviceAdded) << true << 0L << none << true << false << false
                                             << false << QString();
    }
    void roomEvents() {
        QFETCH(int, type);
        QFETCH(bool, groupRoom);
        QFETCH(long, lifetime);
        QFETCH(int, security);
        QFETCH(bool, named);
        QFETCH(bool, handled);
        const auto [core, handledAhead] = inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.com"), address("sip:bob@example.com"));
            // The masks are 4 for a group room and 1 | 32 = 33 for a one-to-one room.
            TestControl::setChatRoomCapabilities(room, groupRoom ? 4 : (1 | 32));
            // Every event gets the same subject, and the row's lifetime and security kind,
            // whatever its type; the expected texts thus also show that a type ignores the values
            // that don't concern it.
            const auto event = TestControl::appendRoomEvent(room, Type(type), 1700000042, named ? address("sip:carol@example.com") : nullptr,
                                                            "Plans <b>&amp;</b>", lifetime, Security(security));
            return std::pair{EventLogCore::create(event, room), EventLogCore::isEventHandled(event, room)};
        });
        QCOMPARE(core->isHandled(), handled);
        // The static isEventHandled, asked with the bare SDK event and room, must agree with the
        // core built from them.
        QCOMPARE(handledAhead, handled);
        // QTEST compares with the current row's column of that name, so these two need no QFETCH.
        QTEST(core->isImportant(), "important");
        QTEST(core->isEphemeralRelated(), "ephemeral");
        // A participant is named as everywhere else in the program (contact name, or its
        // presentation of the address).
        QFETCH(QString, text);
        const QString name = named ? inSdk([&] { return ToolModel::getDisplayName(address("sip:carol@example.com")); }) : QString();
        // Calling arg() on a text without a placeholder makes Qt print a warning, so only texts
        // with %1 go through it.
        QCOMPARE(core->getEventDetails(), text.contains(u"%1"_s) ? text.arg(name) : text);
        QCOMPARE(int(core->getType()), type);
        QCOMPARE(core->getTimestamp(), QDateTime::fromSecsSinceEpoch(1700000042));
        // Only the ending is checked here: a room event's identifier closes with its time in
        // seconds. messageEvents checks a whole one.
        QVERIFY(core->getEventLogId().endsWith(u"1700000042"_s));
        // A room event carries no message, so there is no handle to give and nothing to delete.
        QVERIFY(!core->getChatMessageGui());
    }

    // A message event is known by the message's id; without one, by kind and time. Each read
    // of its handle is a new handle on the same message.
    void messageEvents() {
        const auto [withId, withoutId] = inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.com"), address("sip:bob@example.com"));
            auto one = TestControl::createChatMessage(address("sip:bob@example.com"), address("sip:alice@example.com"), false, "hi");
            TestControl::setChatMessageId(one, "id-1");
            const auto first = TestControl::appendHistoryMessage(room, one, 1700000100);
            auto two = TestControl::createChatMessage(address("sip:bob@example.com"), address("sip:alice@example.com"), false, "ho");
            const auto second = TestControl::appendHistoryMessage(room, two, 1700000200);
            // Blanked after the append but before EventLogCore::create, so the core is built from
            // a message whose id is empty.
            TestControl::setChatMessageId(two, "");
            return std::pair{EventLogCore::create(first, room), EventLogCore::create(second, room)};
        });
        QCOMPARE(withId->getEventLogId(), u"id-1"_s);
        // Carrying a message does not make an event handled: it answers false and has no details
        // text.
        QVERIFY(!withId->isHandled());
        QVERIFY(withId->getEventDetails().isEmpty());
        // The kind's name followed directly by the seconds given to appendHistoryMessage,
        // 1700000200.
        QCOMPARE(withoutId->getEventLogId(), u"ConferenceChatMessage1700000200"_s);
        QVERIFY(withoutId->getChatMessageCore());
        // The caller owns each handle it reads, so both are held in scoped pointers. They are
        // distinct objects, but the core behind them is one and the same.
        QScopedPointer<ChatMessageGui> a(withId->getChatMessageGui()), b(withId->getChatMessageGui());
        QVERIFY(a && b && a.data() != b.data());
        QCOMPARE(a->getCore(), b->getCore());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestEventLogCore>(argc, argv);
}

#include "tst_EventLogCore.moc"
