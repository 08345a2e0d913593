// A conversation's history on the GUI side over the real core owner, the simulated engine and
// the real two-thread bridge: reloads and pages over left-out room events and events arriving
// meanwhile (none twice, none missing), insertion, the upkeep of deleted and edited messages,
// the search by id into history not loaded yet, and the text search both ways.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatList.h"
#include "core/chat/message/EventLogCore.h"
#include "core/chat/message/EventLogList.h"
#include "core/chat/message/EventLogProxy.h"
#include "core/chat/ChatGui.h"
#include "core/chat/message/EventLogGui.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/AppProgram.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Core.h"
#include "sdk/EventLog.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using tavrel::TestControl;
using Type = tavrel::EventLog::Type;

class TestEventLogList : public QObject, private CoreModelFixture {
    Q_OBJECT

    static std::shared_ptr<tavrel::Address> address(const std::string &text) { return tavrel::Factory::get()->createAddress(text); }

    std::shared_ptr<tavrel::ChatRoom> m_room;
    QSharedPointer<ChatCore> m_chat;
    time_t m_clock = 1700000000;

    // Appends to the room's history: "m<n>" a received message with that text, "x" a room
    // event the history never shows, "s" a subject change it shows.
    void append(const QStringList &items) {
        inSdk([&] {
            for (const auto &item : items) {
                ++m_clock;
                if (item == u"x"_s)
                    TestControl::appendRoomEvent(m_room, Type::ConferenceParticipantDeviceAdded, m_clock);
                else if (item == u"s"_s)
                    TestControl::appendRoomEvent(m_room, Type::ConferenceSubjectChanged, m_clock, nullptr, "topic");
                else
                    TestControl::appendHistoryMessage(
                        m_room, TestControl::createChatMessage(address("sip:bob@example.com"), address("sip:alice@example.com"), false,
                                                               item.toStdString()),
                        m_clock);
            }
        });
    }
    // What the rows show, newest first: message texts, "s" for a subject change.
    static QStringList shown(const EventLogList &list) {
        QStringList out;
        for (const auto &event : list.getSharedList<EventLogCore>())
            out << (event->getChatMessageCore() ? event->getChatMessageCore()->getUtf8Text() : u"s"_s);
        return out;
    }
    // Every message text and shown event of the history, newest first.
    QStringList expectedHistory() {
        return inSdk([&] {
            QStringList out;
            for (const auto &event : m_room->getHistoryEvents(0)) {
                if (const auto message = event->getChatMessage())
                    out.prepend(QString::fromStdString(message->getUtf8Text()));
                else if (event->getType() == Type::ConferenceSubjectChanged)
                    out.prepend(u"s"_s);
            }
            return out;
        });
    }
    QSharedPointer<EventLogList> openList(int pageSize) {
        auto list = EventLogList::create();
        list->setDisplayItemsStep(pageSize);
        QSignalSpy updated(list.data(), &EventLogList::modelUpdated);
        list->setChatCore(m_chat);
        if (!updated.wait())
            return nullptr;
        return list;
    }
    QString messageIdAt(int historyIndexFromNewest) {
        return inSdk([&] {
            const auto range = m_room->getHistoryRangeEvents(historyIndexFromNewest, historyIndexFromNewest + 1);
            return range.empty() || !range.front()->getChatMessage() ? QString()
                                                                      : QString::fromStdString(range.front()->getChatMessage()->getMessageId());
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurueventloglist"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                                      "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                                      "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanupTestCase() { stopCoreModel(); }
    void init() {
        m_room = inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.com"), address("sip:bob@example.com"));
            TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            return room;
        });
        m_chat = inSdk([&] { return ChatList::createChatCore(m_room); });
        QVERIFY(m_chat);
    }
    void cleanup() {
        m_chat.clear();
        waitSdkIdle();
        inSdk([&] { m_room.reset(); });
    }

    // Pages of 20 over a history with left-out room events, and with events arriving between
    // pages, end with every shown event exactly once, newest first.
    void paging_data() {
        QTest::addColumn<bool>("arrivals");
        QTest::newRow("quiet") << false;
        QTest::newRow("events arrive between pages") << true;
    }
    void paging() {
        QFETCH(bool, arrivals);
        QStringList items;
        for (int i = 0; i < 50; ++i)
            items << (i % 7 == 3 ? u"x"_s : i % 11 == 5 ? u"s"_s : u"m%1"_s.arg(i));
        append(items);
        auto list = openList(20);
        QVERIFY(list);
        QAbstractItemModelTester tester(list.data(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // The 20 newest events less the left-out ones.
        QCOMPARE(shown(*list), expectedHistory().mid(0, list->rowCount()));
        int guard = 0;
        while (list->rowCount() < expectedHistory().size() && ++guard < 20) {
            if (arrivals) {
                append({u"late%1"_s.arg(guard)});
                const auto last = inSdk([&] { return EventLogCore::create(m_room->getHistoryEvents(0).back(), m_room); });
                emit m_chat->eventsInserted({last});
            }
            const int before = list->rowCount();
            list->displayMore();
            QTRY_VERIFY(list->rowCount() > before || list->rowCount() == expectedHistory().size());
        }
        QCOMPARE(shown(*list), expectedHistory());
        const int rows = list->rowCount();
        list->displayMore();
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(list->rowCount(), rows);
        QCOMPARE(list->data(list->index(rows - 1, 0), 1).toString(), u"chatMessage"_s); // m0
        QCOMPARE(list->data(list->index(shown(*list).indexOf(u"s"_s), 0), 1).toString(), u"event"_s);
        QVERIFY(!list->data(list->index(rows, 0), 0).isValid());
    }

    // Page size 0 shows nothing, yet says the reload is done; so does a list without a room.
    void emptyReloads() {
        append({u"m1"_s});
        auto list = openList(0);
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(!list->isUpdating());
        auto alone = EventLogList::create();
        QTRY_VERIFY(!alone->isUpdating());
        QCOMPARE(alone->rowCount(), 0);
    }

    // Arriving events go to row 0, one at a time, skipping one already shown; our own says so.
    void insertion() {
        append({u"m1"_s, u"m2"_s});
        auto list = openList(20);
        QVERIFY(list);
        QAbstractItemModelTester tester(list.data(), QAbstractItemModelTester::FailureReportingMode::Warning);
        const auto shownEvent = list->getSharedList<EventLogCore>().first();
        append({u"m3"_s, u"m4"_s});
        const auto fresh = inSdk([&] {
            QList<QSharedPointer<EventLogCore>> out;
            const auto events = m_room->getHistoryRangeEvents(0, 2);
            for (const auto &event : events)
                out << EventLogCore::create(event, m_room);
            return out;
        });
        QSignalSpy byUser(list.data(), &EventLogList::eventInsertedByUser);
        emit m_chat->eventsInserted({shownEvent, fresh.at(0), fresh.at(1)});
        QCOMPARE(shown(*list), (QStringList{u"m4"_s, u"m3"_s, u"m2"_s, u"m1"_s}));
        QCOMPARE(byUser.count(), 0);

        const auto sent = inSdk([&] {
            auto message = m_room->createMessageFromUtf8("mine");
            const auto event = TestControl::appendHistoryMessage(m_room, message, ++m_clock);
            return EventLogCore::create(event, m_room);
        });
        emit m_chat->eventsInserted({sent});
        QCOMPARE(byUser.count(), 1);
        QCOMPARE(byUser.at(0).at(0).toInt(), 0);
    }

    // A deleted message leaves its row and the room's last message is asked again; an edited
    // one is rebuilt in place and, being the newest, becomes the last message.
    void deletionAndEdit() {
        append({u"m1"_s, u"m2"_s, u"m3"_s});
        auto list = openList(20);
        QVERIFY(list);
        QAbstractItemModelTester tester(list.data(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy lastAsked(m_chat.data(), &ChatCore::lUpdateLastMessage);
        const auto middle = list->getSharedList<EventLogCore>().at(1)->getChatMessageCore();
        emit middle->lDelete();
        QTRY_COMPARE(shown(*list), (QStringList{u"m3"_s, u"m1"_s}));
        QVERIFY(lastAsked.count() >= 1);

        const auto newest = list->getSharedList<EventLogCore>().first();
        const auto message = inSdk([&] { return m_room->getHistoryEvents(0).back()->getChatMessage(); });
        inSdk([&] { TestControl::editChatMessage(message, "m3 fixed"); });
        QTRY_COMPARE(shown(*list), (QStringList{u"m3 fixed"_s, u"m1"_s}));
        QVERIFY(list->getSharedList<EventLogCore>().first() != newest);
        QTRY_VERIFY(m_chat->getLastMessageCore() &&
                    m_chat->getLastMessageCore() == list->getSharedList<EventLogCore>().first()->getChatMessageCore());
    }

    // The oldest unread message among the rows.
    void firstUnread() {
        append({u"m0"_s, u"m1"_s, u"m2"_s, u"m3"_s, u"m4"_s});
        inSdk([&] {
            for (const auto &event : m_room->getHistoryEvents(0)) {
                const auto text = event->getChatMessage()->getUtf8Text();
                TestControl::setChatMessageRead(event->getChatMessage(), text != "m1" && text != "m3");
            }
        });
        auto list = openList(20);
        QVERIFY(list);
        QCOMPARE(list->findFirstUnreadIndex(), 3); // rows run m4 m3 m2 m1 m0
        inSdk([&] {
            for (const auto &event : m_room->getHistoryEvents(0))
                TestControl::setChatMessageRead(event->getChatMessage(), true);
        });
        auto read = openList(20);
        QCOMPARE(read->findFirstUnreadIndex(), -1);
    }

    // A message not loaded yet is found by id: the rows grow to it (no gap, no repeat) and the
    // answer is its row; an unknown id answers -1.
    void searchByIdLoadsUpToIt() {
        QStringList items;
        for (int i = 0; i < 40; ++i)
            items << u"m%1"_s.arg(i);
        append(items);
        auto list = openList(10);
        QVERIFY(list);
        QAbstractItemModelTester tester(list.data(), QAbstractItemModelTester::FailureReportingMode::Warning);
        const QString id = messageIdAt(30); // "m9"
        QVERIFY(!id.isEmpty());
        QSignalSpy found(list.data(), &EventLogList::foundMessagById);
        list->findChatMessageById(id);
        QVERIFY(found.wait());
        const int row = found.at(0).at(0).toInt();
        QCOMPARE(row, 30);
        QCOMPARE(list->getSharedList<EventLogCore>().at(row)->getChatMessageCore()->getMessageId(), id);
        // The lead-in: three older messages came with it.
        QCOMPARE(shown(*list), expectedHistory().mid(0, 34));
        list->findChatMessageById(id);
        QTRY_COMPARE(found.count(), 2);
        QCOMPARE(found.at(1).at(0).toInt(), 30);
        list->findChatMessageById(u"no-such-id"_s);
        QTRY_COMPARE(found.count(), 3);
        QCOMPARE(found.at(2).at(0).toInt(), -1);
        // Paging after the jump goes on below it, repeating nothing.
        list->displayMore();
        QTRY_COMPARE(list->rowCount(), 40);
        QCOMPARE(shown(*list), expectedHistory());
    }

    // Text search towards older and newer messages; the same hit again, in a follow-up search,
    // answers -1 (the end of the results that way); nothing found answers -1.
    void textSearch_data() {
        QTest::addColumn<bool>("forward");
        QTest::newRow("towards older") << false;
        QTest::newRow("towards newer") << true;
    }
    void textSearch() {
        QFETCH(bool, forward);
        QStringList items;
        for (int i = 0; i < 30; ++i)
            items << (i == 4 ? u"a Needle here"_s : i == 26 ? u"needle again"_s : u"m%1"_s.arg(i));
        append(items);
        auto list = openList(10);
        QVERIFY(list);
        QSignalSpy found(list.data(), &EventLogList::messageWithFilterFound);
        // From row 5 (m24): older is "a Needle here" (not loaded yet), newer is "needle again".
        list->findChatMessageWithFilter(u"needle"_s, 5, forward, true);
        QVERIFY(found.wait());
        const int row = found.at(0).at(0).toInt();
        QVERIFY(row >= 0);
        const QString hit = list->getSharedList<EventLogCore>().at(row)->getChatMessageCore()->getUtf8Text();
        QCOMPARE(hit, forward ? u"needle again"_s : u"a Needle here"_s);
        list->findChatMessageWithFilter(u"needle"_s, 5, forward, false);
        QVERIFY(found.wait());
        QCOMPARE(found.at(1).at(0).toInt(), -1);
        list->findChatMessageWithFilter(u"haystack"_s, 0, forward, true);
        QVERIFY(found.wait());
        QCOMPARE(found.at(2).at(0).toInt(), -1);
        // Rows added for the hit leave no gap: paging goes on from there.
        for (int i = 0; i < 5 && list->rowCount() < 30; ++i) {
            const int before = list->rowCount();
            list->displayMore();
            QTRY_VERIFY(list->rowCount() > before);
        }
        QCOMPARE(shown(*list), expectedHistory());
    }

    // The view's numbers: the page size reaches the list only when it changes to a positive
    // value; jumping past the window grows it; rows out of range give nothing.
    void proxyWindow() {
        append({u"m1"_s, u"m2"_s});
        EventLogProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setInitialDisplayItems(20);
        QCOMPARE(proxy.getMaxDisplayItems(), 20);
        QCOMPARE(proxy.getDisplayItemsStep(), 5);
        QCOMPARE(proxy.getList()->getDisplayItemsStep(), 0);
        proxy.setDisplayItemsStep(0);
        proxy.setDisplayItemsStep(-3);
        QCOMPARE(proxy.getDisplayItemsStep(), 5);
        proxy.setDisplayItemsStep(20);
        QCOMPARE(proxy.getList()->getDisplayItemsStep(), 20);
        proxy.loadUntil(19);
        QCOMPARE(proxy.getMaxDisplayItems(), 20);
        proxy.loadUntil(25);
        QCOMPARE(proxy.getMaxDisplayItems(), 45);

        QSignalSpy updated(&proxy, &EventLogProxy::modelUpdated);
        QSignalSpy aboutToChange(&proxy, &EventLogProxy::chatAboutToChange);
        ChatGui *handle = new ChatGui(m_chat);
        proxy.setChatGui(handle);
        QVERIFY(updated.wait());
        QCOMPARE(proxy.rowCount(), 2);
        proxy.setChatGui(handle);
        QCOMPARE(aboutToChange.count(), 1);
        QScopedPointer<EventLogGui> none(proxy.getEventAtIndex(-1));
        QVERIFY(!none);
        QScopedPointer<EventLogGui> beyond(proxy.getEventAtIndex(proxy.rowCount()));
        QVERIFY(!beyond);
        QCOMPARE(proxy.findFirstUnreadIndex(), 1); // both unread: the oldest, row 1
        QSignalSpy filtered(&proxy, &EventLogProxy::indexWithFilterFound);
        proxy.findIndexCorrespondingToFilter(0);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(filtered.count(), 0);
        proxy.setChatGui(nullptr);
        QCOMPARE(aboutToChange.count(), 2);
        delete handle;
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestEventLogList>(argc, argv);
}

#include "tst_EventLogList.moc"
