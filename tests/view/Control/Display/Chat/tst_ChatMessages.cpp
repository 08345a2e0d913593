// The conversation's message list over the signed-in application on the simulated network:
// where it opens, paging at the top, the rows it keeps, scrolling on a send and the badge,
// deletion for me and for everyone, moving between bubbles by keys, search, the jump to a reply's
// original and voice messages played in a chain. Checked by what the user sees and what the
// simulated rooms keep.
#include "tests/view/Control/Display/Chat/ChatMessagesDriver.h"

class TestChatMessages : public QObject, private ChatMessagesDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startWindow(this, u"ruruchatmessages"_s); }
    void cleanupTestCase() { stopWindow(); }
    void init() { resetForTest(); }
    void cleanup() { clearAfterTest(); }

    // The list opens with the oldest unread message at its bottom edge and marks it read in the
    // room; the newest messages stay below, so the go-to-newest button shows with its badge. With
    // nothing unread it opens on the newest message, and no button shows.
    void opensAtFirstUnread_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("expectedBottom");
        QTest::newRow("three unread of the last ten") << 3 << 2;
        QTest::newRow("nothing unread") << 0 << 0;
    }
    void opensAtFirstUnread() {
        QFETCH(int, unread);
        QFETCH(int, expectedBottom);
        m_window->setProperty("listHeight", 260);
        QList<std::shared_ptr<tavrel::ChatMessage>> messages;
        for (int i = 0; i < 30; ++i)
            messages << appendMessage({u"line %1 of a conversation long enough to need paging"_s.arg(i), i % 3 == 0 && i < 20, i < 30 - unread});
        if (unread > 0)
            inSdk([&] { TestControl::addChatRoom(m_core->getDefaultAccount(), m_room, unread); });
        show(m_room);
        QQuickItem *view = list();
        QTRY_COMPARE(rowAtBottom(view), expectedBottom);
        // A message is marked read once the user can see it: while the main window is active.
        auto *mainWindow = qobject_cast<QWindow *>(m_app->getMainWindow());
        QVERIFY(mainWindow);
        mainWindow->requestActivate();
        QTRY_VERIFY(mainWindow->isActive());
        // The first unread one is read in the room now; the newer ones are not.
        const auto firstUnread = messages.at(29 - expectedBottom);
        QTRY_VERIFY(inSdk([&] { return firstUnread->isRead(); }));
        QQuickItem *button = find(view, u"chatScrollToNewestButton"_s);
        QVERIFY(button);
        if (unread > 0) {
            QVERIFY(!inSdk([&] { return messages.last()->isRead(); }));
            QTRY_VERIFY(button->isVisible());
            QTRY_VERIFY(find(button, u"chatScrollToNewestBadge"_s)->isVisible());
        } else {
            QTRY_VERIFY(!button->isVisible());
        }
    }

    // History pages of twenty as the user reaches the top: 20, 40, then all 45 rows, and no more
    // when there is no more history.
    void pagesAtTheTop() {
        m_window->setProperty("listHeight", 300);
        for (int i = 0; i < 45; ++i)
            appendMessage({u"page line %1"_s.arg(i)});
        show(m_room);
        QQuickItem *view = list();
        QCOMPARE(count(view), 20);
        for (int expected : {40, 45, 45}) {
            QMetaObject::invokeMethod(view, "positionViewAtEnd");
            QTRY_COMPARE(count(view), expected);
            // The rows in view stay where they were: the new page is above the top edge.
            QTRY_VERIFY(!view->property("atYBeginning").toBool() || expected == 45);
        }
        QCOMPARE(textAtRow(0), u"page line 44"_s);
    }

    // However far back the user pages, the list holds rows only near the view, and a bubble
    // holds no menu, reaction row or picker content until one is opened: a long history costs
    // the rows on screen, not one whole bubble per message.
    void longHistoryKeepsRowsLight() {
        m_window->setProperty("listHeight", 400);
        const int total = 120;
        for (int i = 0; i < total; ++i)
            appendMessage({u"history line %1"_s.arg(i), i % 3 == 0});
        show(m_room);
        QQuickItem *view = list();
        for (int page = 0; page < total / 20 + 2 && count(view) < total; ++page) {
            const int before = count(view);
            QMetaObject::invokeMethod(view, "positionViewAtEnd");
            QTRY_VERIFY(count(view) > before);
        }
        QTRY_COMPARE(count(view), total);
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
        QTRY_COMPARE(textAtRow(total - 1), u"history line 0"_s);
        auto madeRows = [&] {
            QList<QQuickItem *> rows;
            collect(view, u"chatMessageRow"_s, rows);
            return rows;
        };
        QTRY_VERIFY2(madeRows().size() < 40, qPrintable(QString::number(madeRows().size())));
        QVERIFY(!madeRows().isEmpty());
        for (QQuickItem *r : madeRows()) {
            QQuickItem *bubble = bubbleIn(r);
            QVERIFY(bubble);
            for (const char *popup : {"optionsMenu", "reactionsPopup"}) {
                // Made only while the bubble is hovered or focused, and then without its content.
                QObject *made = bubble->property(popup).value<QObject *>();
                QObject *content = made ? made->property("contentItem").value<QObject *>() : nullptr;
                QVERIFY(!content || (content->inherits("QQuickLoader") && !content->property("item").value<QObject *>()));
            }
            QVERIFY(!bubble->property("moreEmojisPopup").value<QObject *>());
        }
    }

    // The user's own message, sent while scrolled up, comes into view at the bottom; a message
    // received while scrolled up leaves the view where it is and raises the badge.
    void ownSendScrollsReceivedRaisesBadge() {
        m_window->setProperty("listHeight", 300);
        for (int i = 0; i < 20; ++i)
            appendMessage({u"earlier %1"_s.arg(i)});
        show(m_room);
        QQuickItem *view = list();
        positionAt(view, 15, 0 /* Beginning */);
        QTRY_VERIFY(!view->property("atYEnd").toBool());
        emit m_chat->lSendTextMessage(u"my own news"_s);
        QTRY_COMPARE(textAtRow(0), u"my own news"_s);
        QTRY_VERIFY(row(view, 0)->property("fullyVisible").toBool());
        QTRY_VERIFY(inSdk([&] { return m_room->getLastMessageInHistory() && m_room->getLastMessageInHistory()->getUtf8Text() == "my own news"; }));

        positionAt(view, 15, 0);
        QTRY_VERIFY(!view->property("atYEnd").toBool());
        const int before = rowAtBottom(view);
        const QString bottomText = utf8TextOf(row(view, before));
        // As the network brings it: a MESSAGE from the conversation's peer.
        const auto peer = party(m_peerUser);
        inSdk([&] { peer->sendMessage("alice", "example.org", "news from bob"); });
        QTRY_COMPARE(textAtRow(0), u"news from bob"_s);
        QCOMPARE(utf8TextOf(row(view, rowAtBottom(view))), bottomText);
        QQuickItem *button = find(view, u"chatScrollToNewestButton"_s);
        QTRY_VERIFY(button->isVisible());
        QQuickItem *badge = find(button, u"chatScrollToNewestBadge"_s);
        QTRY_VERIFY(badge->property("unread").toInt() > 0);
        QTRY_VERIFY(badge->isVisible());
        render(u"list-scrolled-up-badge"_s);
        click(button);
        QTRY_COMPARE(rowAtBottom(view), 0);
    }

    // The deletion dialog offers "For everyone" only for the user's own message that can still
    // be retracted; "For me" takes the message out of the room's history and the list,
    // "For everyone" retracts it in the room and the bubble shows the deleted label.
    void deletion_data() {
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<bool>("retractedBefore");
        QTest::addColumn<bool>("forEveryone");
        QTest::newRow("own, for me") << true << false << false;
        QTest::newRow("own, for everyone") << true << false << true;
        QTest::newRow("own, already retracted") << true << true << false;
        QTest::newRow("received") << false << false << false;
    }
    void deletion() {
        QFETCH(bool, outgoing);
        QFETCH(bool, retractedBefore);
        QFETCH(bool, forEveryone);
        appendMessage({u"keep me"_s});
        const auto target = appendMessage({u"delete me"_s, outgoing});
        if (retractedBefore)
            inSdk([&] { m_room->retractMessage(target); });
        show(m_room);
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = retractedBefore ? retractedBubble() : bubbleOf(u"delete me"_s)));
        click(bubble, Qt::RightButton);
        // The menu is made when it is asked for.
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = bubble->property("optionsMenu").value<QObject *>()));
        QTRY_VERIFY(menu->property("opened").toBool());
        // Retracted: Reply, Copy and Forward are gone from the menu.
        for (const char *entry : {"chatMessageReply", "chatMessageCopy", "chatMessageForward"})
            QCOMPARE(find(menu->property("contentItem").value<QQuickItem *>(), QString::fromLatin1(entry))->isVisible(), !retractedBefore);
        click(find(menu->property("contentItem").value<QQuickItem *>(), u"chatMessageDelete"_s));
        QObject *dialog = list()->property("deletionDialog").value<QObject *>();
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem *dialogContent = dialog->property("contentItem").value<QQuickItem *>();
        QQuickItem *forEveryoneButton = find(dialogContent, u"deleteForEveryoneButton"_s);
        QVERIFY(find(dialogContent, u"deleteForMeButton"_s)->isVisible());
        QCOMPARE(forEveryoneButton->isVisible(), outgoing && !retractedBefore);
        if (outgoing && !retractedBefore && !forEveryone)
            render(u"deletion-dialog"_s);
        const int before = historyMessageCount(m_room);
        click(find(dialogContent, forEveryone ? u"deleteForEveryoneButton"_s : u"deleteForMeButton"_s));
        QTRY_VERIFY(!dialog->property("opened").toBool());
        if (forEveryone) {
            QTRY_VERIFY(inSdk([&] { return target->isRetracted(); }));
            QTRY_VERIFY(find(bubble, u"chatMessageRetractedLabel"_s)->isVisible());
            QCOMPARE(historyMessageCount(m_room), before);
            // The user is told, in the main window.
            QTRY_COMPARE(lastMainWindowToast(), u"The message has been deleted"_s);
        } else {
            QTRY_COMPARE(historyMessageCount(m_room), before - 1);
            QTRY_VERIFY(!bubbleOf(u"delete me"_s) && !retractedBubble());
            QVERIFY(bubbleOf(u"keep me"_s));
        }
    }

    // Up and Down move the focus between bubbles over the event rows between them, and stop at
    // the ends; the Menu key and Shift+F10 open the focused bubble's menu on its first entry, and
    // Escape gives the focus back to the bubble.
    void keyboard() {
        appendMessage({u"oldest"_s});
        inSdk([&] { TestControl::appendRoomEvent(m_room, EventType::ConferenceSubjectChanged, ++m_clock, nullptr, "topic"); });
        appendMessage({u"middle"_s, true});
        appendMessage({u"newest"_s});
        show(m_room);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *view = list();
        QTRY_COMPARE(count(view), 4);
        QQuickItem *newest = bubbleOf(u"newest"_s);
        QVERIFY(newest->property("tabStop").toBool());
        newest->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(newest->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down);
        QVERIFY(newest->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_VERIFY(bubbleOf(u"middle"_s)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_VERIFY2(bubbleOf(u"oldest"_s)->hasActiveFocus(),
                     qPrintable(m_window->activeFocusItem() ? m_window->activeFocusItem()->objectName() + u" "_s + utf8TextOf(m_window->activeFocusItem()->parentItem()->parentItem()) : u"none"_s));
        QTest::keyClick(m_window, Qt::Key_Up);
        QVERIFY(bubbleOf(u"oldest"_s)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(bubbleOf(u"middle"_s)->hasActiveFocus());
        // The focused bubble is now the list's one Tab stop.
        QTRY_VERIFY(bubbleOf(u"middle"_s)->property("tabStop").toBool());
        QVERIFY(!newest->property("tabStop").toBool());

        QQuickItem *middle = bubbleOf(u"middle"_s);
        QObject *menu = middle->property("optionsMenu").value<QObject *>();
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}, std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            QTest::keyClick(m_window, key, modifiers);
            QTRY_VERIFY(menu->property("opened").toBool());
            QQuickItem *focused = m_window->activeFocusItem();
            QVERIFY(focused);
            QCOMPARE(focused->objectName(), u"chatMessageReceptionInfo"_s);
            if (key == Qt::Key_Menu)
                render(u"bubble-menu-open"_s);
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_VERIFY(!menu->property("opened").toBool());
            QTRY_VERIFY(middle->hasActiveFocus());
        }
    }

    // A text search from the search bar: a hit becomes the current row, centred and
    // highlighted; asking past the last hit says so in the window and goes back to it; a text
    // found nowhere says so.
    void search() {
        for (int i = 0; i < 30; ++i)
            appendMessage({i == 4 ? u"the needle is here"_s : u"hay %1"_s.arg(i)});
        show(m_room);
        QQuickItem *view = list();
        const int toastsBefore = toastCount();
        view->setProperty("filterText", u"needle"_s);
        QTRY_COMPARE(view->property("currentIndex").toInt(), 25);
        QCOMPARE(textAtRow(25), u"the needle is here"_s);
        QTRY_VERIFY(bubbleOf(u"the needle is here"_s) && bubbleOf(u"the needle is here"_s)->property("highlightOpacity").toReal() > 0.5);
        QCOMPARE(view->property("lastIndexFoundWithFilter").toInt(), 25);
        QMetaObject::invokeMethod(view, "findIndexWithFilter", Q_ARG(bool, true));
        QTRY_COMPARE(toastCount(), toastsBefore + 1);
        QCOMPARE(lastToast().value(u"description"_s).toString(), u"Last result reached"_s);
        QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
        QCOMPARE(view->property("currentIndex").toInt(), 25);

        view->setProperty("filterText", u"absent everywhere"_s);
        QCOMPARE(view->property("lastIndexFoundWithFilter").toInt(), -1);
        QTRY_COMPARE(toastCount(), toastsBefore + 2);
        QCOMPARE(lastToast().value(u"description"_s).toString(), u"No result found"_s);
        view->setProperty("filterText", QString());
    }

    // Clicking the reply preview of a message whose original is gone from the room tells the
    // user in the main window; one whose original is there centres and highlights it.
    void replyJump() {
        const auto original = appendMessage({u"the original question"_s});
        for (int i = 0; i < 5; ++i)
            appendMessage({u"filler %1"_s.arg(i)});
        const auto orphan = appendMessage({u"an answer to nothing"_s});
        const auto answer = appendMessage({u"the answer"_s});
        inSdk([&] {
            TestControl::setChatMessageRelations(answer, original->getMessageId(), false);
            TestControl::setChatMessageRelations(orphan, "gone-since-long", false);
        });
        show(m_room);
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = bubbleOf(u"the answer"_s)));
        QQuickItem *preview = find(bubble, u"chatMessageReplyPreview"_s);
        QTRY_VERIFY(preview->isVisible());
        click(preview);
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = bubbleOf(u"the original question"_s)));
        QTRY_VERIFY(target->property("highlightOpacity").toReal() > 0.5);
        QTRY_COMPARE(target->property("highlightOpacity").toReal(), 0.0);

        QQuickItem *orphanBubble = bubbleOf(u"an answer to nothing"_s);
        QVERIFY(orphanBubble);
        // Its preview is hidden (no text of the original); the jump is asked as a click would.
        QVERIFY(!find(orphanBubble, u"chatMessageReplyPreview"_s)->isVisible());
        QVERIFY(find(orphanBubble, u"chatMessageReplyHeader"_s)->isVisible());
        QMetaObject::invokeMethod(orphanBubble, "searchMessageByIdRequested", Q_ARG(QString, u"gone-since-long"_s));
        QTRY_COMPARE(lastMainWindowToast(), u"Original message not found. It may have been deleted"_s);
    }

    // Voice messages play in a chain: when one ends the next newer one starts from its
    // beginning, while consecutive messages are voice messages; a text between stops the chain.
    void voicePlaysInAChain() {
        const QString first = m_files.filePath(u"first.wav"_s), second = m_files.filePath(u"second.wav"_s),
                      third = m_files.filePath(u"third.wav"_s);
        QVERIFY(writeWav(first, 1500) && writeWav(second, 800) && writeWav(third, 800));
        appendFiles({first}, 1500);
        appendFiles({second}, 800);
        appendMessage({u"a text between"_s});
        appendFiles({third}, 800);
        show(m_room);
        QQuickItem *view = list();
        QTRY_COMPARE(count(view), 4);
        QQuickItem *a = bubbleIn(row(view, 3)), *b = bubbleIn(row(view, 2)), *c = bubbleIn(row(view, 0));
        QVERIFY(a && b && c);
        QTRY_VERIFY(playbackOf(a) != TavrelEnums::PlaybackState::ErrorState);
        QTRY_VERIFY(playbackOf(b) != TavrelEnums::PlaybackState::ErrorState);
        QTRY_VERIFY(playbackOf(c) != TavrelEnums::PlaybackState::ErrorState);
        render(u"bubbles-voice"_s);
        click(find(a, u"playButton"_s));
        QTRY_COMPARE(playbackOf(a), TavrelEnums::PlaybackState::PlayingState);
        QVERIFY(playbackOf(b) != TavrelEnums::PlaybackState::PlayingState);
        QTRY_COMPARE_WITH_TIMEOUT(playbackOf(b), TavrelEnums::PlaybackState::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playbackOf(b) != TavrelEnums::PlaybackState::PlayingState, 10000);
        QTest::qWait(1000); // time for a wrongly chained one to start
        QVERIFY(playbackOf(c) != TavrelEnums::PlaybackState::PlayingState);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatMessages>(argc, argv);
}

#include "tst_ChatMessages.moc"
