// The bubbles of the message list and their contents over the signed-in application on the
// simulated network: links from peers (INVITEs at the simulated parties, through the pre-dial
// gate), peer text shown as plain text, files, emoji-only texts, reactions and the full picker,
// a bubble that hugs its contents, selecting part of a text and copying it from the menu, the
// text's editor made only for a pointer that moves or presses, and the bubbles in their states
// rendered for a person to look at, in a one-to-one conversation and a group with its event rows.
#include "tests/view/Control/Display/Chat/ChatMessagesDriver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>
#include <functional>

class TestChatBubbles : public QObject, private ChatMessagesDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startWindow(this, u"ruruchatbubbles"_s); }
    void cleanupTestCase() { stopWindow(); }
    void init() { resetForTest(); }
    void cleanup() { clearAfterTest(); }

    // A link in a peer's message acts by its scheme alone: sip:, sips: and tel: dial through the
    // window's guarded dispatch (one INVITE; none for a do-not-call number, which the window
    // tells in a toast that shows no number in privacy mode; one for a double click), https:
    // goes to the browser, sipx: and file: do nothing.
    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("party");
        QTest::addColumn<int>("invites");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("browser");
        QTest::newRow("sip, allowed") << u"sip:+33611111111@example.org"_s << u"+33611111111"_s << 1 << false << false << false;
        QTest::newRow("sip, double click") << u"sip:+33612121212@example.org"_s << u"+33612121212"_s << 1 << true << false << false;
        QTest::newRow("sips, allowed") << u"sips:+33613131313@example.org"_s << u"+33613131313"_s << 1 << false << false << false;
        QTest::newRow("sip, do not call") << u"sip:+33622222222@example.org"_s << u"+33622222222"_s << 0 << false << true << false;
        QTest::newRow("https") << u"https://example.org/page"_s << QString() << 0 << false << false << true;
        QTest::newRow("sipx") << u"sipx:+33633333333@example.org"_s << u"+33633333333"_s << 0 << false << false << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString() << 0 << false << false << false;
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(QString, party);
        QFETCH(int, invites);
        QFETCH(bool, doubleClick);
        QFETCH(bool, refused);
        QFETCH(bool, browser);
        m_gate->setRules({{u"+33622222222"_s, Decision::BlockDnc}});
        m_app->getSettings()->setPrivacyMode(refused);
        if (!party.isEmpty())
            this->party(party);
        appendMessage({link});
        show(m_room);
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = bubbleOf(link)));
        QQuickItem *text = textOf(bubble);
        QVERIFY(text);
        const int toastsBefore = toastCount();
        const int openedBefore = m_browser.opened.size();
        const QString rich = text->property("text").toString();
        const bool anchored = rich.contains(u"href="_s);
        if (anchored) {
            // On the link, which is the whole text.
            const QPoint at = text->mapToScene(QPointF(8, text->height() / 2)).toPoint();
            if (doubleClick)
                QTest::mouseDClick(m_window, Qt::LeftButton, {}, at);
            else
                QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
        } else {
            // Not made a link by the encoder: the text's handler is given it as a link would.
            QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, link));
        }
        if (invites > 0)
            QTRY_COMPARE_WITH_TIMEOUT(this->invites(party), invites, 20000);
        if (refused) {
            QTRY_VERIFY(toastCount() > toastsBefore);
            const QString told = lastToast().value(u"title"_s).toString() + lastToast().value(u"description"_s).toString();
            QVERIFY2(!told.isEmpty(), "the refusal is told");
            QVERIFY2(!told.contains(u"2222222"_s), qPrintable(told));
        }
        if (browser)
            QTRY_COMPARE(m_browser.opened.size(), openedBefore + 1);
        // Whatever the gate and the SDK thread would still do has been done.
        QTest::qWait(500);
        waitSdkIdle();
        if (!party.isEmpty())
            QCOMPARE(this->invites(party), invites);
        if (!browser)
            QCOMPARE(m_browser.opened.size(), openedBefore);
        else
            QCOMPARE(m_browser.opened.last(), QUrl(link));
        // End the calls that the links placed.
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY(inSdk([&] { return m_core->getCallsNb() == 0; }));
    }

    // A peer's text, name and reaction are shown as written: markup, entities and a
    // right-to-left override literally, and an image tag aimed at a listener here fetches nothing.
    void peerTextIsPlain_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold tag") << u"<b>bold</b> claim"_s;
        QTest::newRow("entity") << u"fish &amp; chips"_s;
        QTest::newRow("right-to-left override") << u"invoice\u202Egpj.exe"_s;
        QTest::newRow("image") << u"<img src=\"http://127.0.0.1:%1/pixel.png\">"_s;
    }
    void peerTextIsPlain() {
        QFETCH(QString, text);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        text = text.contains(u"%1"_s) ? text.arg(listener.serverPort()) : text;
        m_room = newRoom(true);
        const auto message = appendMessage({text, false, true, u"\"%1\" <sip:eve@example.org>"_s.arg(text)});
        inSdk([&] { TestControl::receiveReaction(message, address(u"sip:carol@example.org"_s), text.toStdString()); });
        show(m_room);
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = bubbleOf(text)));
        QQuickItem *shown = textOf(bubble);
        // What the text shows, read as the user reads it: the words of its rich form, or its
        // plain text as it is.
        QTextDocument document;
        const QString source = shown->property("text").toString();
        if (shown->property("textFormat").toInt() == 1 /* Text.RichText */)
            document.setHtml(source);
        else
            document.setPlainText(source);
        QString plain = document.toPlainText();
        // The encoder keeps an invisible separator before each angle bracket, and a space after
        // an address it made a link.
        plain.remove(QChar(0x2063));
        QCOMPARE(plain.remove(u' '), QString(text).remove(u' '));
        QQuickItem *name = find(bubble, u"chatMessageSenderName"_s);
        QVERIFY(name->isVisible());
        auto *nameText = name->property("item").value<QQuickItem *>();
        QVERIFY(nameText);
        QCOMPARE(nameText->property("textFormat").toInt(), 0 /* Text.PlainText */);
        QQuickItem *reaction = nullptr;
        QTRY_VERIFY((reaction = find(bubble, u"chatMessageReactionBody"_s)));
        QCOMPARE(reaction->property("text").toString(), text);
        QCOMPARE(reaction->property("textFormat").toInt(), 0);
        QTest::qWait(1000); // time for an image fetch to arrive
        QVERIFY(!listener.hasPendingConnections());
        QVERIFY(!listener.waitForNewConnection(0));
    }

    // The files of a message: one picture large and no grid; several files in a grid of the
    // fewest rows (2 in 2 columns, 4 in 2 × 2, 5 in 3 columns); a voice recording above the
    // picture of the same message, which is no file of the grid.
    void files_data() {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("documents");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("columns");
        QTest::newRow("one picture") << 1 << 0 << false << true << 0;
        QTest::newRow("one picture and a voice recording") << 1 << 0 << true << true << 0;
        QTest::newRow("one document") << 0 << 1 << false << false << 1;
        QTest::newRow("two pictures") << 2 << 0 << false << false << 2;
        QTest::newRow("four files") << 2 << 2 << false << false << 2;
        QTest::newRow("five files") << 3 << 2 << false << false << 3;
        QTest::newRow("twelve files") << 6 << 6 << false << false << 3;
    }
    void files() {
        QFETCH(int, pictures);
        QFETCH(int, documents);
        QFETCH(bool, voice);
        QFETCH(bool, large);
        QFETCH(int, columns);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QStringList paths;
        for (int i = 0; i < pictures; ++i)
            paths << picture(u"%1-picture%2.png"_s.arg(tag).arg(i), QColor::fromHsv(40 * i, 160, 220));
        for (int i = 0; i < documents; ++i)
            paths << document(u"%1-report%2.pdf"_s.arg(tag).arg(i));
        QVERIFY(!paths.contains(QString()));
        if (voice) {
            const QString wav = m_files.filePath(tag + u".wav"_s);
            QVERIFY(writeWav(wav, 900));
            appendFiles({wav}, 900);
            // The voice recording and the picture in one message.
            inSdk([&] {
                auto message = m_room->getLastMessageInHistory();
                auto content = std::make_shared<tavrel::Content>(paths.first().toStdString());
                content->setType("image");
                content->setSubtype("png");
                content->setName(QFileInfo(paths.first()).fileName().toStdString());
                TestControl::addChatMessageContent(message, content);
            });
        } else {
            appendFiles(paths, 0, u"%1 for you"_s.arg(tag));
        }
        show(m_room);
        QQuickItem *view = list();
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = bubbleIn(row(view, 0))));
        QQuickItem *grid = find(bubble, u"chatFilesGrid"_s);
        QQuickItem *image = find(bubble, u"chatLargeImage"_s);
        QTRY_COMPARE(image->isVisible(), large);
        QCOMPARE(grid->isVisible(), !large);
        if (large) {
            // No tiles behind the large view.
            QCOMPARE(grid->property("itemCount").toInt(), 0);
        } else {
            QTRY_COMPARE(grid->property("itemCount").toInt(), pictures + documents);
            QCOMPARE(grid->property("columns").toInt(), columns);
        }
        if (voice) {
            QQuickItem *voiceView = find(bubble, u"chatVoiceContent"_s);
            QVERIFY(voiceView && voiceView->isVisible());
            QVERIFY(voiceView->mapToScene(QPointF()).y() < image->mapToScene(QPointF()).y());
        }
        render(u"bubbles-files-"_s + tag);
    }

    // Emoji only: one text of emoji is drawn large without a bubble; with a file beside it the
    // text stays large but the bubble is drawn; a text with a star alone is not emoji.
    void emojiOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("bubbleDrawn");
        QTest::newRow("three emoji") << u"\U0001F600\U0001F44D\U0001F389"_s << false << true << false;
        QTest::newRow("heart with selector") << u"\u2764\uFE0F"_s << false << true << false;
        QTest::newRow("emoji beside a file") << u"\U0001F600"_s << true << true << true;
        QTest::newRow("star alone") << u"\u2B50"_s << false << false << true;
        QTest::newRow("words") << u"hello \U0001F600"_s << false << false << true;
    }
    void emojiOnly() {
        QFETCH(QString, text);
        QFETCH(bool, withFile);
        QFETCH(bool, large);
        QFETCH(bool, bubbleDrawn);
        if (withFile)
            appendFiles({document(u"emoji-report.pdf"_s)}, 0, text);
        else
            appendMessage({text});
        show(m_room);
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = bubbleIn(row(list(), 0))));
        QQuickItem *shown = textOf(bubble);
        QVERIFY(shown);
        QCOMPARE(shown->property("isOnlyEmojis").toBool(), large);
        // The emoji size or the body's, as the style scales them for this screen.
        const int expected = evalIn(shown, large ? u"Typography.emoji.pixelSize"_s : u"Typography.p1.pixelSize"_s).toInt();
        QVERIFY(expected > 0);
        QCOMPARE(shown->property("font").value<QFont>().pixelSize(), expected);
        QCOMPARE(find(bubble, u"chatMessageBubbleFill"_s)->isVisible(), bubbleDrawn);
    }

    // A message of two texts shows both, in their order; each emoji-only text is drawn large,
    // and a message of two texts is not emoji alone: its bubble is drawn.
    void twoTexts() {
        const auto message = appendMessage({u"\U0001F600"_s});
        inSdk([&] {
            auto second = std::make_shared<tavrel::Content>();
            second->setType("text");
            second->setSubtype("plain");
            second->setUtf8Text("\xF0\x9F\x8E\x89"); // U+1F389
            TestControl::addChatMessageContent(message, second);
        });
        show(m_room);
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = bubbleIn(row(list(), 0))));
        QTest::qWait(300); // the layout settled
        QList<QQuickItem *> texts;
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == u"chatTextContent"_s && item->isVisible())
                texts << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(bubble);
        QCOMPARE(texts.size(), 2);
        std::sort(texts.begin(), texts.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        QCOMPARE(texts[0]->property("text").toString(), u"\U0001F600"_s);
        QCOMPARE(texts[1]->property("text").toString(), u"\U0001F389"_s);
        QVERIFY(texts[0]->mapToScene({}).y() + texts[0]->height() <= texts[1]->mapToScene({}).y() + 1);
        const int emoji = evalIn(texts[0], u"Typography.emoji.pixelSize"_s).toInt();
        for (QQuickItem *text : std::as_const(texts))
            QCOMPARE(text->property("font").value<QFont>().pixelSize(), emoji);
        QVERIFY(find(bubble, u"chatMessageBubbleFill"_s)->isVisible());
    }

    // Emoji are drawn in colour wherever a bubble shows them: in the text, alone or among
    // words, in the reactions under it and in the quick reactions of its popup; the words
    // beside them stay in the text's own colour (a one-colour outline has none).
    void emojiDrawnInColour() {
        appendMessage({u"No emoji here"_s});
        const auto mixed = appendMessage({u"Lunch \U0001F355 at noon"_s});
        appendMessage({u"\U0001F600"_s});
        inSdk([&] { TestControl::receiveReaction(mixed, address(u"sip:bob@example.org"_s), "\U0001F44D"); });
        show(m_room);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *plain = nullptr, *words = nullptr, *alone = nullptr;
        QTRY_VERIFY((plain = bubbleOf(u"No emoji here"_s)) && (words = bubbleOf(u"Lunch \U0001F355 at noon"_s))
                    && (alone = bubbleOf(u"\U0001F600"_s)));
        QTRY_VERIFY(find(words, u"chatMessageReactionBody"_s) && find(words, u"chatMessageReactionBody"_s)->isVisible());
        QTest::qWait(300); // a frame for the layout
        QCOMPARE(colourfulPixels(textOf(plain)), 0);
        QVERIFY2(colourfulPixels(textOf(words)) > 20, "emoji among words");
        QVERIFY2(colourfulPixels(textOf(alone)) > 200, "emoji alone, drawn large");
        QVERIFY2(colourfulPixels(find(words, u"chatMessageReactionBody"_s)) > 20, "reaction");

        words->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(words->hasActiveFocus());
        click(find(words, u"chatMessageReactButton"_s));
        auto *reactions = words->property("reactionsPopup").value<QObject *>();
        QTRY_VERIFY(reactions->property("opened").toBool());
        QList<QQuickItem *> quick;
        collect(reactions->property("contentItem").value<QQuickItem *>(), u"chatMessageQuickReaction"_s, quick);
        QVERIFY(!quick.isEmpty());
        QTest::qWait(300);
        for (QQuickItem *button : quick)
            QVERIFY2(colourfulPixels(button) > 20, qPrintable(button->property("text").toString()));
        render(u"bubble-reactions-open"_s);
        QMetaObject::invokeMethod(reactions, "close");
        QTRY_VERIFY(!reactions->property("visible").toBool());
    }

    // "More emojis" in the reaction popup opens the full picker; a chosen emoji becomes the
    // user's reaction in the room, or withdraws it when it is the reaction already held, and
    // both popups close.
    void reactWithMoreEmojis_data() {
        QTest::addColumn<bool>("alreadyHeld");
        QTest::newRow("new reaction") << false;
        QTest::newRow("same as held withdraws") << true;
    }
    void reactWithMoreEmojis() {
        QFETCH(bool, alreadyHeld);
        const auto message = appendMessage({u"Pick one"_s});
        show(m_room);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *bubble = nullptr;
        QTRY_VERIFY((bubble = bubbleIn(row(list(), 0))));
        auto *core = bubble->property("messageCore").value<QObject *>();
        QVERIFY(core);
        auto bodiesInRoom = [&] {
            return inSdk([&] {
                QStringList out;
                for (const auto &reaction : message->getReactions())
                    out << QString::fromStdString(reaction->getFromAddress()->getUsername()) + u" "_s
                               + QString::fromStdString(reaction->getBody());
                return out;
            });
        };

        bubble->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(bubble->hasActiveFocus());
        click(find(bubble, u"chatMessageReactButton"_s));
        // Popups that nothing shows any more are let go of with the buttons beside the bubble.
        QPointer<QObject> reactions = bubble->property("reactionsPopup").value<QObject *>();
        QVERIFY(reactions);
        QTRY_VERIFY(reactions->property("opened").toBool());
        click(find(reactions->property("contentItem").value<QQuickItem *>(), u"chatMessageMoreEmojis"_s));
        QPointer<QObject> more = bubble->property("moreEmojisPopup").value<QObject *>();
        QVERIFY(more);
        QTRY_VERIFY(more->property("opened").toBool());
        // Made for this opening.
        QPointer<QQuickItem> picker = find(more->property("contentItem").value<QQuickItem *>(), u"chatMessageEmojiPicker"_s);
        QVERIFY(picker);
        QTRY_VERIFY(picker->hasActiveFocus());
        QCOMPARE(more->property("width").toReal(), evalIn(picker, u"Utils.getSizeWithScreenRatio(393)"_s).toReal());

        // The first emoji of the first category, once the picker is laid out as the user sees it:
        // its lines settle over the first frames after it opens, and a cell taken before can end
        // up below the list, under the skin tones.
        QQuickItem *emojiList = find(picker, u"emojiList"_s);
        QVERIFY(emojiList);
        const QString first = evalIn(picker, u"cellText(categories[0], 0)"_s).toString();
        QVERIFY(!first.isEmpty());
        auto firstCell = [&]() -> QQuickItem * {
            QList<QQuickItem *> cells;
            collect(picker, u"emojiCell"_s, cells);
            const QRectF shown = emojiList->mapRectToScene(QRectF(0, 0, emojiList->width(), emojiList->height()));
            for (QQuickItem *cell : cells) {
                const QRectF at = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
                if (cell->isVisible() && cell->property("emoji").toString() == first && shown.contains(at))
                    return cell;
            }
            return nullptr;
        };
        QQuickItem *cell = nullptr;
        QTRY_VERIFY((cell = firstCell()));
        const QString emoji = cell->property("emoji").toString();
        QVERIFY(!emoji.isEmpty());
        if (alreadyHeld) {
            QMetaObject::invokeMethod(core, "lSendReaction", Q_ARG(QString, emoji));
            QTRY_COMPARE(bubble->property("ownReaction").toString(), emoji);
            QCOMPARE(bodiesInRoom(), QStringList{u"alice "_s + emoji});
            // The reaction shown under the bubble moved the bubble and its popups.
            QTRY_VERIFY((cell = firstCell()));
        } else {
            render(u"bubble-more-emojis-open"_s);
        }
        click(cell);
        QTRY_VERIFY(!more || !more->property("visible").toBool());
        QTRY_VERIFY(!reactions || !reactions->property("visible").toBool());
        if (alreadyHeld) {
            QTRY_COMPARE(bodiesInRoom(), QStringList());
            QTRY_COMPARE(bubble->property("ownReaction").toString(), QString());
        } else {
            QTRY_COMPARE(bodiesInRoom(), QStringList{u"alice "_s + emoji});
            QTRY_COMPARE(bubble->property("ownReaction").toString(), emoji);
            QTRY_VERIFY(find(bubble, u"chatMessageReactions"_s)->isVisible());
        }
        // Closed, the picker is let go of: the next opening starts from the categories.
        QTRY_VERIFY(picker.isNull());
    }

    // A bubble is as tall as what it shows: the text's lines, the footer under them and the
    // bubble's padding, with no empty band, however the text wraps, in a narrow panel or a
    // wide one, and whatever line breaks a peer's text ends with.
    void bubbleHugsItsContent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<int>("lines");
        const QString answer = u"Got it, thanks! The demo number read your message."_s;
        QTest::newRow("one line, wide") << u"Fine"_s << 720 << false << 1;
        QTest::newRow("wrapped, narrow panel") << answer << 330 << false << 2;
        QTest::newRow("line break at the end") << answer + u"\r\n"_s << 330 << false << 2;
        QTest::newRow("own, wrapped, narrow panel") << answer << 330 << true << 2;
        QTest::newRow("two lines of its own") << u"first line\nsecond line"_s << 720 << false << 2;
    }
    void bubbleHugsItsContent() {
        QFETCH(QString, text);
        QFETCH(int, listWidth);
        QFETCH(bool, outgoing);
        QFETCH(int, lines);
        m_window->setProperty("listWidth", listWidth);
        appendMessage({u"before"_s});
        appendMessage({text, outgoing});
        show(m_room);
        QQuickItem *message = nullptr;
        QTRY_VERIFY((message = bubbleIn(row(list(), 0))));
        QQuickItem *bubble = find(message, u"chatMessageBubble"_s);
        QQuickItem *shown = textOf(message);
        QQuickItem *footer = find(message, u"chatMessageFooter"_s);
        QVERIFY(bubble && shown && footer);
        QTest::qWait(300); // the layout settled
        const qreal lineHeight = QFontMetricsF(shown->property("font").value<QFont>()).lineSpacing();
        const qreal textHeight = shown->property("contentHeight").toReal();
        QVERIFY2(qAbs(textHeight - lines * lineHeight) < lineHeight / 2,
                 qPrintable(u"%1 for %2 lines of %3"_s.arg(textHeight).arg(lines).arg(lineHeight)));
        const auto top = [&](QQuickItem *item) { return item->mapToItem(bubble, QPointF(0, 0)).y(); };
        const qreal padding = bubble->property("topPadding").toReal();
        const qreal spacing = evalIn(bubble, u"Utils.getSizeWithScreenRatio(5)"_s).toReal();
        // The text starts at the padding, the footer follows its last line, the bubble ends
        // after the footer.
        QVERIFY2(qAbs(top(shown) - padding) <= 3, qPrintable(QString::number(top(shown))));
        QVERIFY2(qAbs(top(footer) - (top(shown) + textHeight + spacing)) <= 3,
                 qPrintable(u"footer at %1, text %2 + %3"_s.arg(top(footer)).arg(top(shown)).arg(textHeight)));
        QVERIFY2(qAbs(bubble->height() - (top(footer) + footer->height() + bubble->property("bottomPadding").toReal())) <= 3,
                 qPrintable(u"bubble %1, footer %2 + %3"_s.arg(bubble->height()).arg(top(footer)).arg(footer->height())));
        // The row is as tall as the bubble.
        QVERIFY(qAbs(message->height() - bubble->height()) <= 3);
        if (listWidth < 400)
            render(u"bubble-narrow-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u','));
    }

    // Part of a text selected with the mouse: the message's menu, opened by a right click on the
    // text or from the options button beside the bubble, reads "Copy selection" and puts that
    // part on the clipboard. Without a selection, or once the focus went to another message, it
    // reads "Copy" and copies the whole text.
    void copySelection_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("fromOptionsButton");
        QTest::addColumn<bool>("focusElsewhere");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("copied");
        const QString whole = u"Select the middle words of this message"_s;
        QTest::newRow("selection, right click") << true << false << false << u"Copy selection"_s << u"middle words"_s;
        QTest::newRow("selection, options button") << true << true << false << u"Copy selection"_s << u"middle words"_s;
        QTest::newRow("selection, then another message") << true << false << true << u"Copy"_s << whole;
        QTest::newRow("no selection") << false << false << false << u"Copy"_s << whole;
    }
    void copySelection() {
        QFETCH(bool, select);
        QFETCH(bool, fromOptionsButton);
        QFETCH(bool, focusElsewhere);
        QFETCH(QString, entry);
        QFETCH(QString, copied);
        const QString whole = u"Select the middle words of this message"_s;
        appendMessage({u"Another message"_s});
        appendMessage({whole});
        show(m_room);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *bubble = nullptr, *other = nullptr;
        QTRY_VERIFY((bubble = bubbleOf(whole)) && (other = bubbleOf(u"Another message"_s)));
        QQuickItem *text = textOf(bubble);
        QVERIFY(text);
        QTest::qWait(300); // the layout settled
        if (select) {
            // The pointer moves onto the text, which makes the editor that selects.
            const QPointF middle(text->width() / 2, text->height() / 2);
            QTest::mouseMove(m_window, text->mapToScene(middle - QPointF(6, 0)).toPoint());
            QTest::mouseMove(m_window, text->mapToScene(middle).toPoint());
            QQuickItem *editor = nullptr;
            QTRY_VERIFY((editor = text->property("editor").value<QQuickItem *>()));
            const auto edge = [&](int position) {
                QRectF rect;
                QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
                return editor->mapToScene(QPointF(rect.x() + 0.5, rect.center().y())).toPoint();
            };
            const int from = int(whole.indexOf(u"middle"_s));
            const QPoint start = edge(from), end = edge(from + 12);
            QTest::mousePress(m_window, Qt::LeftButton, {}, start);
            QTest::mouseMove(m_window, (start + end) / 2);
            QTest::mouseMove(m_window, end);
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, end);
            QTRY_COMPARE(editor->property("selectedText").toString(), u"middle words"_s);
            if (focusElsewhere) {
                click(textOf(other));
                QTRY_COMPARE(text->property("lastTextSelected").toString(), QString());
            }
        }
        QGuiApplication::clipboard()->clear();
        // Where the click went and what the button was then: a loaded run once saw no menu open
        // after the options button's click.
        QString clicked;
        if (fromOptionsButton) {
            QQuickItem *options = nullptr;
            QTRY_VERIFY((options = find(bubble, u"chatMessageOptionsButton"_s)));
            const QQuickItem *loader = find(bubble, u"chatMessageActionsLoader"_s);
            const QRectF rect = options->mapRectToScene(QRectF(0, 0, options->width(), options->height()));
            clicked = u"the options button at (%1, %2) %3 by %4, enabled %5, opacity %6, its loader's status %7, "
                      "the bubble's actions shown %8"_s
                          .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                          .arg(options->isEnabled()).arg(options->opacity())
                          .arg(loader ? loader->property("status").toInt() : -1)
                          .arg(bubble->property("actionsShown").toBool());
            click(options);
        } else {
            clicked = u"the text with the right button"_s;
            click(text, Qt::RightButton);
        }
        QObject *menu = nullptr;
        QTRY_VERIFY((menu = bubble->property("optionsMenu").value<QObject *>()));
        QTRY_VERIFY2(menu->property("opened").toBool(),
                     qPrintable(u"clicked %1; the menu visible %2"_s.arg(clicked).arg(menu->property("visible").toBool())));
        QQuickItem *copy = find(menu->property("contentItem").value<QQuickItem *>(), u"chatMessageCopy"_s);
        QVERIFY(copy);
        QCOMPARE(copy->property("text").toString(), entry);
        if (select && !focusElsewhere && !fromOptionsButton)
            render(u"bubble-menu-copy-selection"_s);
        click(copy);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    // A text that scrolls in under a pointer resting on the list (as a wheel scrolls it) makes no
    // editor: the first move of the pointer over it does, and so does a press on it where the
    // pointer rests, so that the next press selects.
    void editorForAMovingPointer() {
        m_window->setProperty("listHeight", 300);
        for (int i = 0; i < 40; ++i)
            appendMessage({u"line %1 of a conversation that scrolls"_s.arg(i)});
        show(m_room);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *view = list();
        // Over the start of the received messages' texts, at the left.
        const QPoint rest = view->mapToScene(QPointF(40, view->height() / 2)).toPoint();
        QTest::mouseMove(m_window, rest - QPoint(0, 20));
        QTest::mouseMove(m_window, rest);
        // The text of a made row under the resting pointer, and its editor.
        const auto textUnderPointer = [&]() -> QQuickItem * {
            QList<QQuickItem *> texts;
            collect(view, u"chatTextContent"_s, texts);
            for (QQuickItem *text : std::as_const(texts)) {
                // Well inside: the pointer on an edge is over neither side.
                if (text->isVisible() && text->mapRectToScene(QRectF(2, 2, text->width() - 4, text->height() - 4)).contains(rest))
                    return text;
            }
            return nullptr;
        };
        const auto editorOf = [](QQuickItem *text) { return text->property("editor").value<QQuickItem *>(); };
        // Scrolled by the wheel's steps until another text rests under the pointer.
        const auto scrollUnderPointer = [&]() -> QQuickItem * {
            QQuickItem *before = textUnderPointer();
            for (int step = 0; step < 40; ++step) {
                view->setProperty("contentY", view->property("contentY").toReal() - 7);
                QTest::qWait(50); // frames, each followed by the window's hover at the pointer
                QQuickItem *now = textUnderPointer();
                if (now && now != before)
                    return now;
            }
            return nullptr;
        };
        QQuickItem *text = nullptr;
        QVERIFY((text = scrollUnderPointer()));
        QTest::qWait(200);
        QVERIFY2(!editorOf(text), qPrintable(text->property("text").toString()));
        QTest::mouseMove(m_window, rest + QPoint(4, 0));
        QTRY_VERIFY(editorOf(text));
        QTest::mouseMove(m_window, rest);

        QVERIFY((text = scrollUnderPointer()));
        QTest::qWait(200);
        QVERIFY(!editorOf(text));
        QTest::mousePress(m_window, Qt::LeftButton, {}, rest);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, rest);
        QTRY_VERIFY(editorOf(text));
        // A double click there now selects a word of it.
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, rest);
        QTRY_VERIFY(!editorOf(text)->property("selectedText").toString().isEmpty());
    }

    // The bubbles in their states, in a one-to-one conversation and in a group, and the event rows.
    void renders() {
        m_window->setProperty("listHeight", 740);
        const auto original = appendMessage({u"Can you send me the report?"_s});
        appendMessage({u"Sure, one moment"_s, true});
        const auto reply = appendMessage({u"Here it is, as promised"_s, true});
        const auto forward = appendMessage({u"A forwarded note from the team"_s});
        appendMessage({u"\U0001F600\U0001F44D\u2764\uFE0F"_s});
        const auto edited = appendMessage({u"Typo fixed"_s, true});
        const auto retracted = appendMessage({u"oops"_s, true});
        const auto reacted = appendMessage({u"Lunch at noon?"_s});
        const auto failed = appendMessage({u"This one did not go"_s, true});
        const auto pending = appendMessage({u"Waiting to go"_s, true});
        const auto sending = appendMessage({u"On its way"_s, true});
        const auto seen = appendMessage({u"Read by bob"_s, true});
        const auto ephemeral = appendMessage({u"This disappears"_s, true});
        inSdk([&] {
            TestControl::setChatMessageRelations(reply, original->getMessageId(), false);
            TestControl::setChatMessageRelations(forward, "", true);
            TestControl::editChatMessage(edited, "Typo fixed, really");
            m_room->retractMessage(retracted);
            TestControl::receiveReaction(reacted, address(u"sip:bob@example.org"_s), "\u2764\uFE0F");
            TestControl::setChatMessageState(failed, MessageState::NotDelivered);
            TestControl::setChatMessageState(pending, MessageState::PendingDelivery);
            TestControl::setChatMessageState(sending, MessageState::InProgress);
            TestControl::setChatMessageState(seen, MessageState::Displayed);
            TestControl::setChatMessageEphemeral(ephemeral, 3600, time(nullptr) + 3500);
        });
        show(m_room);
        QQuickItem *view = list();
        QTRY_COMPARE(count(view), 13);
        render(u"bubbles-one-to-one-newest"_s);
        // Each footer's date and time on one line, whatever their digits' widths.
        for (int i = 0; i < count(view); ++i) {
            if (QQuickItem *bubble = bubbleIn(row(view, i))) {
                QQuickItem *time = find(bubble, u"chatMessageTime"_s);
                QVERIFY(time);
                QCOMPARE(time->property("lineCount").toInt(), 1);
            }
        }
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
        render(u"bubbles-one-to-one-oldest"_s);
        // A one-to-one conversation: no name line, no avatar.
        QQuickItem *first = bubbleOf(u"Lunch at noon?"_s);
        QVERIFY(!shownIn(first, u"chatMessageSenderName"_s));
        QVERIFY(!find(first, u"chatMessageAvatar"_s)->isVisible());
        QVERIFY(find(first, u"chatMessageReactions"_s)->isVisible());
        hideChat();
        QTRY_COMPARE(count(view), 0);

        m_room = newRoom(true);
        inSdk([&] { TestControl::appendRoomEvent(m_room, EventType::ConferenceCreated, ++m_clock); });
        appendMessages({{u"Welcome everyone"_s, false, true, u"sip:+33611223344@example.org"_s},
                        {u"Agenda follows"_s, false, true, u"sip:+33611223344@example.org"_s}});
        inSdk([&] {
            TestControl::appendRoomEvent(m_room, EventType::ConferenceParticipantAdded, ++m_clock, address(u"sip:+33699887766@example.org"_s));
            TestControl::appendRoomEvent(m_room, EventType::ConferenceParticipantSetAdmin, ++m_clock, address(u"sip:+33699887766@example.org"_s));
            TestControl::appendRoomEvent(m_room, EventType::ConferenceSubjectChanged, ++m_clock, nullptr, "Quarterly review");
            TestControl::appendRoomEvent(m_room, EventType::ConferenceEphemeralMessageEnabled, ++m_clock, nullptr, {}, 86400);
            TestControl::appendRoomEvent(m_room, EventType::ConferenceEphemeralMessageLifetimeChanged, ++m_clock, nullptr, {}, 259200);
        });
        appendMessages({{u"Thanks Bob"_s, false, true, u"sip:+33655667788@example.org"_s}, {u"See you all"_s, true}});
        inSdk([&] {
            TestControl::appendRoomEvent(m_room, EventType::ConferenceEphemeralMessageDisabled, ++m_clock);
            TestControl::appendRoomEvent(m_room, EventType::ConferenceSecurityEvent, ++m_clock, address(u"sip:+33655667788@example.org"_s), {},
                                         0, tavrel::EventLog::SecurityEventType::SecurityLevelDowngraded);
            TestControl::appendRoomEvent(m_room, EventType::ConferenceParticipantRemoved, ++m_clock, address(u"sip:+33699887766@example.org"_s));
            // Never rows: device events, a lifetime of 0.
            TestControl::appendRoomEvent(m_room, EventType::ConferenceParticipantDeviceAdded, ++m_clock);
            TestControl::appendRoomEvent(m_room, EventType::ConferenceEphemeralMessageLifetimeChanged, ++m_clock, nullptr, {}, 0);
        });
        show(m_room);
        QTRY_COMPARE(count(view), 13);
        render(u"group-conversation-events"_s);
        // The name line only on the first of a run from one sender; the avatar on every remote one.
        QQuickItem *agenda = bubbleOf(u"Agenda follows"_s);
        QQuickItem *welcome = bubbleOf(u"Welcome everyone"_s);
        QVERIFY(welcome && agenda);
        QVERIFY(shownIn(welcome, u"chatMessageSenderName"_s));
        QVERIFY(!shownIn(agenda, u"chatMessageSenderName"_s));
        QVERIFY(find(agenda, u"chatMessageAvatar"_s)->isVisible());
        m_app->getSettings()->setPrivacyMode(true);
        render(u"group-conversation-events-privacy"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatBubbles>(argc, argv);
}

#include "tst_ChatBubbles.moc"
