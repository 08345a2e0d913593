// The conversation view's flows in the calls tab: sending in each mode of the body with files,
// the tray kept per conversation, forwarding and deleting, and a voice message. Checked by what
// the simulated parties receive, the rooms and the files left on disk.
#include "tests/view/Page/Form/Chat/ChatViewDriver.h"

class TestChatViewFlows : public QObject, private ChatViewDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startChatViewApp(this, u"ruruchatviewflows"_s); }
    void cleanupTestCase() { stopChatViewApp(); }
    void init() { resetBeforeTest(); }
    void cleanup() { resetAfterTest(); }

    // Sending in each mode of the body: a new message, a reply and an edit, with or without
    // files, through a network that refuses it or takes it. A reply or an edit the network
    // refused keeps its text, its mode, its banner and its files for another try (an edit leaves
    // the message as it was); a new message goes out with its files first, then its text.
    void bodyModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("withFiles");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new") << u"new"_s << false << false;
        QTest::newRow("new, files") << u"new"_s << true << false;
        QTest::newRow("reply") << u"reply"_s << false << false;
        QTest::newRow("reply, files") << u"reply"_s << true << false;
        QTest::newRow("reply, refused") << u"reply"_s << false << true;
        QTest::newRow("reply, files, refused") << u"reply"_s << true << true;
        QTest::newRow("edit") << u"edit"_s << false << false;
        QTest::newRow("edit, files") << u"edit"_s << true << false;
        QTest::newRow("edit, refused") << u"edit"_s << false << true;
        QTest::newRow("edit, files, refused") << u"edit"_s << true << true;
        QTest::newRow("reply, back from a panel") << u"reply-panel"_s << false << false;
    }
    void bodyModes() {
        QFETCH(QString, mode);
        QFETCH(bool, withFiles);
        QFETCH(bool, refused);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u", "_s, u"-"_s).replace(u" "_s, u"-"_s);
        const QString user = u"erin"_s;
        openFromHistory(user);
        QVERIFY(activateMain());
        say(user, u"question "_s + tag);
        QTRY_VERIFY(messageOf(u"question "_s + tag));
        if (mode == u"edit"_s) {
            type(u"typo "_s + tag);
            key(Qt::Key_Return);
            QTRY_VERIFY(messageOf(u"typo "_s + tag));
            QTRY_COMPARE_WITH_TIMEOUT(textsAt(user, u"typo "_s + tag), 1, kWait);
            request("editMessageRequested", u"typo "_s + tag);
            QTRY_COMPARE(composerText(), u"typo "_s + tag);
            QTRY_COMPARE(bannerTitle(), u"Message beeing edited"_s);
            composer()->setProperty("text", QString());
        } else if (mode.startsWith(u"reply"_s)) {
            request("replyToMessageRequested", u"question "_s + tag);
            QTRY_VERIFY(bannerShown());
            QVERIFY(bannerTitle().startsWith(u"Reply to "_s));
            QVERIFY(field()->hasActiveFocus());
        }
        if (mode == u"reply-panel"_s) {
            // The reactions of the message, then back: the reply keeps its own target.
            request("showReactionsForMessageRequested", u"question "_s + tag);
            QTRY_COMPARE(panelName(), u"reactionsInfos"_s);
            click(shownIn(panelContent(), u"messageInfosBackButton"_s));
            QTRY_VERIFY(!sidePanel()->isVisible());
            QVERIFY(!view()->property("chatMessage").value<QObject *>());
            QVERIFY(bannerShown());
        }
        QStringList paths;
        if (withFiles) {
            paths = {file(u"plan-%1.pdf"_s.arg(tag), "%PDF-1.4 plan"), file(u"notes-%1.txt"_s.arg(tag), "notes")};
            QVERIFY(QMetaObject::invokeMethod(composer(), "dropped", Q_ARG(QVariant, QVariant(paths))));
            QTRY_COMPARE(trayCount(), 2);
            if (mode == u"reply"_s && !refused)
                render(u"tray-reply-banner"_s);
            if (mode == u"edit"_s)
                render(u"tray-edit-banner"_s);
            if (mode == u"new"_s)
                render(u"tray"_s);
        } else if (mode == u"reply"_s && !refused) {
            render(u"reply-banner"_s);
        }
        if (refused)
            inSdk([&] { tavrel::TestControl::setNetworkReachable(m_core, false); });
        const int uploadsBefore = int(m_sim.fileShare().files().size());
        const QString text = (mode == u"edit"_s ? u"fixed "_s : u"answer "_s) + tag;
        type(text);
        key(Qt::Key_Return);
        if (refused) {
            // The reply shows as not delivered, a refused edit in an error popup; nothing of
            // what was written is lost.
            if (mode == u"edit"_s)
                QTRY_VERIFY_WITH_TIMEOUT(hasToast(mainWindow(), u"the edit was not delivered"_s), kWait);
            else
                QTRY_VERIFY_WITH_TIMEOUT(stateOf(text) == NotDelivered || stateOf(text) == FileTransferError, kWait);
            waitSdkIdle();
            QTest::qWait(300);
            QCOMPARE(composerText(), text);
            QVERIFY(view()->property(mode == u"edit"_s ? "editingMessage" : "replyingToMessage").toBool());
            QVERIFY(bannerShown());
            QCOMPARE(trayCount(), withFiles ? 2 : 0);
            if (mode == u"edit"_s) {
                QCOMPARE(bannerTitle(), u"Message beeing edited"_s);
                QCOMPARE(in(u"chatReplyBannerQuote"_s)->property("text").toString(), u"typo "_s + tag);
                QCOMPARE(textsAt(user, text), 0);
                QVERIFY(messageOf(u"typo "_s + tag));
                QVERIFY(!messageOf(text));
            }
            if (!withFiles)
                render(mode == u"edit"_s ? u"edit-refused"_s : u"reply-refused"_s);
            dropToasts();
            inSdk([&] { tavrel::TestControl::setNetworkReachable(m_core, true); });
            const int before = textsAt(user, text);
            field()->forceActiveFocus();
            key(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(textsAt(user, text) > before, kWait);
        } else if (mode == u"edit"_s) {
            QTRY_VERIFY_WITH_TIMEOUT(textsAt(user, text) >= 1, kWait);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(textsAt(user, text) >= 1, kWait);
        }
        // Once sent: no mode, an empty field, an empty tray; the copies stay with the message.
        QTRY_VERIFY(!view()->property("replyingToMessage").toBool() && !view()->property("editingMessage").toBool());
        QTRY_COMPARE(composerText(), QString());
        QTRY_COMPARE(trayCount(), 0);
        QVERIFY(!bannerShown());
        if (mode == u"edit"_s) {
            // The message takes the new text once the peer has the edit, which it got once.
            QTRY_VERIFY(messageOf(text));
            QVERIFY(!messageOf(u"typo "_s + tag));
            waitSdkIdle();
            QCOMPARE(textsAt(user, text), 1);
        }
        if (withFiles && mode == u"new"_s) {
            QTRY_VERIFY_WITH_TIMEOUT(int(m_sim.fileShare().files().size()) > uploadsBefore, kWait);
            // The files' descriptions go before the text: in earlier requests, or first in the
            // request that carries the text.
            QStringList all;
            int lastFile = -1, textAt = -1;
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         all = messagesAt(user);
                                         lastFile = textAt = -1;
                                         for (int i = 0; i < all.size(); ++i) {
                                             if (all[i].contains(u"rcs-ft-http"_s) && !all[i].contains(u"question "_s))
                                                 lastFile = i;
                                             if (all[i].contains(text))
                                                 textAt = i;
                                         }
                                         return textAt >= 0 && lastFile >= 0;
                                     })(),
                                     kWait);
            const QString carrying = all[textAt];
            const bool inOne = textAt == lastFile;
            const QString body = carrying.mid(carrying.indexOf(u"|"_s) + 1);
            QVERIFY2(inOne ? body.indexOf(text) > 0 : lastFile < textAt,
                     qPrintable(all.join(u"\n"_s)));
        }
    }

    // Cancelling: a reply keeps its text, an edit empties it, both delete the tray's copies. The
    // tray is the conversation's: another conversation shows its own, and the files go with a
    // message of the conversation they were attached in.
    void cancelAndTrayPerConversation() {
        const QString user = u"fay"_s;
        openFromHistory(user);
        QVERIFY(activateMain());
        say(user, u"please review"_s);
        QTRY_VERIFY(messageOf(u"please review"_s));
        request("replyToMessageRequested", u"please review"_s);
        QTRY_VERIFY(bannerShown());
        const QString path = file(u"review.txt"_s, "review");
        QVERIFY(QMetaObject::invokeMethod(composer(), "dropped", Q_ARG(QVariant, QVariant(QStringList{path}))));
        QTRY_COMPARE(trayCount(), 1);
        const QString copyPath = trayPaths().value(0);
        QVERIFY(QFileInfo::exists(copyPath));
        QVERIFY(copyPath != path);
        type(u"kept text"_s);
        clickIn(u"chatCancelComposerButton"_s);
        QTRY_COMPARE(trayCount(), 0);
        QVERIFY(!view()->property("replyingToMessage").toBool());
        QCOMPARE(composerText(), u"kept text"_s);
        QTRY_VERIFY(!QFileInfo::exists(copyPath));
        QVERIFY(QFileInfo::exists(path));

        type(u" more"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(messageOf(u"kept text more"_s));
        request("editMessageRequested", u"kept text more"_s);
        QTRY_COMPARE(composerText(), u"kept text more"_s);
        clickIn(u"chatCancelComposerButton"_s);
        QTRY_VERIFY(!view()->property("editingMessage").toBool());
        QCOMPARE(composerText(), QString());

        // Files attached here stay here.
        QVERIFY(QMetaObject::invokeMethod(composer(), "dropped", Q_ARG(QVariant, QVariant(QStringList{path}))));
        QTRY_COMPARE(trayCount(), 1);
        QVariant fayChat = view()->property("chat");
        const auto other = oneToOne(u"gil"_s);
        switchTo(other);
        QTRY_COMPARE(trayCount(), 0);
        QVERIFY(!in(u"selectedFilesArea"_s));
        type(u"to gil alone"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(textsAt(u"gil"_s, u"to gil alone"_s), 1, kWait);
        QCOMPARE(int(messagesAt(u"gil"_s, u"rcs-ft-http"_s).size()), 0);
        view()->setProperty("chat", fayChat);
        QTRY_COMPARE(trayCount(), 1);
        const int filesBefore = int(messagesAt(user, u"rcs-ft-http"_s).size());
        type(u"with the file"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(int(messagesAt(user, u"rcs-ft-http"_s).size()), filesBefore + 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(textsAt(user, u"with the file"_s), 1, kWait);
    }

    // Forwarding to another conversation and to the one shown; deleting for me and for
    // everyone.
    void forwardAndDelete() {
        const QString user = u"hank"_s;
        const auto otherRoom = oneToOne(u"iris"_s);
        QVERIFY(otherRoom);
        openFromHistory(user);
        QVERIFY(activateMain());
        say(user, u"pass this on"_s);
        QTRY_VERIFY(messageOf(u"pass this on"_s));

        request("forwardMessageRequested", u"pass this on"_s);
        QTRY_COMPARE(panelName(), u"forwardToList"_s);
        QTRY_VERIFY(shownIn(panelContent(), u"forwardChatList"_s));
        render(u"panel-forward"_s);
        QQuickItem *chats = shownIn(panelContent(), u"forwardChatList"_s);
        const auto rowFor = [&](const QString &who) -> QQuickItem * {
            QList<QQuickItem *> rows;
            collect(chats, u"chatRow"_s, rows);
            for (QQuickItem *row : rows) {
                QObject *gui = row->property("chat").value<QObject *>();
                QObject *core = gui ? gui->property("core").value<QObject *>() : nullptr;
                if (core && core->property("peerAddress").toString().contains(who + u"@"_s))
                    return row;
            }
            return nullptr;
        };
        QTRY_VERIFY(rowFor(u"iris"_s));
        click(rowFor(u"iris"_s));
        QTRY_VERIFY(viewPeer().contains(u"iris@"_s));
        QVERIFY(!sidePanel()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(textsAt(u"iris"_s, u"pass this on"_s), 1, kWait);

        // Delete: own message for everyone, then another for me.
        type(u"retract me"_s);
        key(Qt::Key_Return);
        type(u"drop me"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(messageOf(u"retract me"_s) && messageOf(u"drop me"_s));
        const auto deleteVia = [&](const QString &part, const QString &button) {
            QList<QQuickItem *> bubbles;
            collect(list(), u"chatMessage"_s, bubbles);
            QQuickItem *bubble = nullptr;
            for (QQuickItem *b : bubbles) {
                QObject *gui = b->property("chatMessage").value<QObject *>();
                QObject *core = gui ? gui->property("core").value<QObject *>() : nullptr;
                if (core && core->property("text").toString().contains(part))
                    bubble = b;
            }
            QVERIFY(bubble);
            const QPoint centre = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2)).toPoint();
            QTest::mouseClick(mainWindow(), Qt::RightButton, {}, centre);
            // The menu is made when it is asked for.
            QObject *menu = nullptr;
            QTRY_VERIFY((menu = bubble->property("optionsMenu").value<QObject *>()));
            QTRY_VERIFY(menu->property("opened").toBool());
            click(shownIn(menu->property("contentItem").value<QQuickItem *>(), u"chatMessageDelete"_s));
            QObject *dialog = list()->property("deletionDialog").value<QObject *>();
            QTRY_VERIFY(dialog->property("opened").toBool());
            click(shownIn(dialog->property("contentItem").value<QQuickItem *>(), button));
            QTRY_VERIFY(!dialog->property("opened").toBool());
        };
        const auto irisRoom = otherRoom;
        const auto historyTexts = [&]() {
            return inSdk([&] {
                QStringList out;
                for (const auto &event : irisRoom->getHistoryEvents(50))
                    if (event && event->getChatMessage())
                        out << QString::fromStdString(event->getChatMessage()->getUtf8Text())
                                   + (event->getChatMessage()->isRetracted() ? u" (retracted)"_s : QString());
                return out;
            });
        };
        deleteVia(u"retract me"_s, u"deleteForEveryoneButton"_s);
        QTRY_VERIFY(historyTexts().join(u"|"_s).contains(u"(retracted)"_s));
        deleteVia(u"drop me"_s, u"deleteForMeButton"_s);
        QTRY_VERIFY(!historyTexts().join(u"|"_s).contains(u"drop me"_s));
        QTRY_VERIFY(!messageOf(u"drop me"_s));

        // To the conversation shown: the panel closes and the view stays on it.
        request("forwardMessageRequested", u"pass this on"_s);
        QTRY_COMPARE(panelName(), u"forwardToList"_s);
        QTRY_VERIFY((chats = shownIn(panelContent(), u"forwardChatList"_s)));
        const QString user2 = u"iris"_s;
        QTRY_VERIFY(rowFor(user2));
        const int before = int(messagesAt(user2, QString(), u"pass this on"_s).size());
        // The list makes its rows again as conversations change: a row found may be gone by the
        // time the layout has settled, so it is looked up again until a press lands on one.
        for (int attempt = 0; attempt < 5 && sidePanel()->isVisible(); ++attempt) {
            QPointer<QQuickItem> row;
            QTRY_VERIFY((row = rowFor(user2)) && row->isVisible() && row->isEnabled());
            QTest::qWait(50); // the layout settles
            if (!row)
                continue;
            QTest::mouseClick(row->window(), Qt::LeftButton, {},
                              row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            // Its outcome is the loop's condition, read again above.
            (void)QTest::qWaitFor([&] { return !sidePanel()->isVisible(); }, 3000);
        }
        QTRY_VERIFY(!sidePanel()->isVisible());
        QVERIFY(viewPeer().contains(user2 + u"@"_s));
        QTRY_VERIFY_WITH_TIMEOUT(int(messagesAt(user2, QString(), u"pass this on"_s).size()) > before, kWait);

        render(u"forwarded-same-conversation"_s);
    }

    // A voice message recorded in the composer reaches the peer as a file.
    void voiceMessage() {
        const QString user = u"kim"_s;
        openFromHistory(user);
        QVERIFY(activateMain());
        const int uploadsBefore = int(m_sim.fileShare().files().size());
        QTRY_VERIFY(shownIn(composer(), u"recordButton"_s));
        click(shownIn(composer(), u"recordButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(visibleIn(composer(), u"voiceMessage"_s), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(visibleIn(composer(), u"voiceMessage"_s), u"recorderGui ? recorderGui.core.state : -1"_s).toInt() == 2,
                                 kWait);
        QTest::qWait(500); // some sound in the file
        click(visibleIn(composer(), u"sendVoiceMessageButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(int(m_sim.fileShare().files().size()), uploadsBefore + 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!messagesAt(user, u"rcs-ft-http"_s).isEmpty(), kWait);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatViewFlows>(argc, argv);
}

#include "tst_ChatViewFlows.moc"
