// The message list, its bubbles, their texts and the event rows over the signed-in application
// on the simulated network: conversations seeded in the simulated rooms, the list driven by its
// rows' objectNames and keys, and checked by what the user sees, what the simulated rooms keep
// and what the simulated parties receive (INVITEs from links, through the pre-dial gate). The
// bubbles in their states and the event rows are rendered for a person to look at.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "core/media/SoundPlayerGui.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "sdk/Address.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/EventLog.h"
#include "sdk/Factory.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/BrowserStandIn.h"
#include "tests/support/ColourPixels.h"
#include "tests/support/NumberGate.h"
#include "tests/support/SilentWav.h"
#include "tests/support/SignedInAppFixture.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QDir>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using tavrel::TestControl;
using Decision = PreDialGate::Decision;
using MessageState = tavrel::ChatMessage::State;
using EventType = tavrel::EventLog::Type;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\n";

// One seeded history entry: a message (received unless outgoing) or a room event.
struct Seed {
    QString text;
    bool outgoing = false;
    bool read = true;
    QString from = u"sip:bob@example.org"_s;
};
} // namespace

class TestChatMessages : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    std::shared_ptr<NumberGate> m_gate = std::make_shared<NumberGate>();
    PreDialCore *m_preDial = nullptr;
    QQuickWindow *m_window = nullptr;
    BrowserStandIn m_browser;
    std::shared_ptr<tavrel::ChatRoom> m_room;
    QSharedPointer<ChatCore> m_chat;
    time_t m_clock = 1790000000;
    int m_roomSerial = 0;
    QTemporaryDir m_files;
    QString m_peerUser;

    static std::shared_ptr<tavrel::Address> address(const QString &text) {
        return tavrel::Factory::get()->createAddress(text.toStdString());
    }
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    static QQuickItem *find(QQuickItem *from, const QString &name) {
        QList<QQuickItem *> found;
        collect(from, name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem *list() { return m_window->property("list").value<QQuickItem *>(); }
    static int count(QQuickItem *view) { return view->property("count").toInt(); }
    static QQuickItem *row(QQuickItem *view, int index) {
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
        return found;
    }
    static void positionAt(QQuickItem *view, int index, int mode) {
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, mode));
    }
    // The row of the list at the view's bottom edge.
    static int rowAtBottom(QQuickItem *view) {
        int found = -1;
        const qreal x = view->property("contentX").toReal() + 5;
        const qreal y = view->property("contentY").toReal() + view->height() - 2;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, found), Q_ARG(qreal, x), Q_ARG(qreal, y));
        return found;
    }
    // The bubble of a message row, null for another row.
    static QQuickItem *bubbleIn(QQuickItem *rowItem) { return rowItem ? rowItem->property("bubble").value<QQuickItem *>() : nullptr; }
    // The text of the message of a row.
    static QString utf8TextOf(QQuickItem *rowItem) {
        QQuickItem *bubble = bubbleIn(rowItem);
        QObject *core = bubble ? bubble->property("messageCore").value<QObject *>() : nullptr;
        return core ? core->property("utf8Text").toString() : QString();
    }
    // The bubble whose message has that text, among the rows made.
    QQuickItem *bubbleOf(const QString &text) {
        QQuickItem *view = list();
        for (int i = 0; i < count(view); ++i) {
            QQuickItem *r = row(view, i);
            if (utf8TextOf(r) == text)
                return bubbleIn(r);
        }
        return nullptr;
    }
    // The text of the message at a row of the list's model, made into a row or not.
    QString textAtRow(int index) {
        return evalIn(list(), u"(e => e && e.core && e.core.chatMessageGui ? e.core.chatMessageGui.core.utf8Text : '')(eventLogProxy.getEventAtIndex(%1))"_s
                                  .arg(index))
            .toString();
    }
    // The bubble of the first retracted message among the rows made.
    QQuickItem *retractedBubble() {
        QQuickItem *view = list();
        for (int i = 0; i < count(view); ++i) {
            QQuickItem *bubble = bubbleIn(row(view, i));
            QObject *core = bubble ? bubble->property("messageCore").value<QObject *>() : nullptr;
            if (core && core->property("isRetracted").toBool())
                return bubble;
        }
        return nullptr;
    }
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton, QPointF at = {-1, -1}) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        const QPointF local = at.x() < 0 ? QPointF(target->width() / 2, target->height() / 2) : at;
        QTest::mouseClick(target->window(), button, {}, target->mapToScene(local).toPoint());
    }
    QVariant evalIn(QObject *scope, const QString &expression) {
        QQmlExpression e(qmlContext(scope), scope, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    int toastCount() { return m_window->property("toasts").toList().size(); }
    QVariantMap lastToast() {
        const QVariantList toasts = m_window->property("toasts").toList();
        return toasts.isEmpty() ? QVariantMap() : toasts.last().toMap();
    }
    // The description of the newest toast of the application's main window.
    QString lastMainWindowToast() {
        return evalIn(m_app->getMainWindow(),
                      u"popupLayout.popupList.length > 0 ? popupLayout.popupList[popupLayout.popupList.length - 1].description : ''"_s)
            .toString();
    }
    void render(const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/chatmessages"_s;
        QDir().mkpath(dir);
        QTest::qWait(300); // a frame for the icons, avatars and layout
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }

    // A new conversation with bob (a group of the local user, bob and carol when group), its
    // history seeded oldest first, shown in the list once loaded.
    std::shared_ptr<tavrel::ChatRoom> newRoom(bool group = false) {
        m_peerUser = u"bob%1"_s.arg(++m_roomSerial);
        const QString peer = group ? u"sip:group%1@conference.example.org"_s.arg(m_roomSerial) : u"sip:%1@example.org"_s.arg(m_peerUser);
        return inSdk([&] {
            auto room = TestControl::createChatRoom(address(u"sip:alice@example.org"_s), address(peer));
            if (group)
                TestControl::setChatRoomCapabilities(room, 4);
            TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            return room;
        });
    }
    std::shared_ptr<tavrel::ChatMessage> appendMessage(const Seed &seed) {
        return inSdk([&] {
            auto message = seed.outgoing ? m_room->createMessageFromUtf8(seed.text.toStdString())
                                         : TestControl::createChatMessage(address(seed.from), address(u"sip:alice@example.org"_s), false,
                                                                          seed.text.toStdString());
            TestControl::appendHistoryMessage(m_room, message, ++m_clock);
            if (seed.outgoing)
                TestControl::setChatMessageState(message, MessageState::Delivered);
            TestControl::setChatMessageRead(message, seed.read);
            return message;
        });
    }
    void appendMessages(const QList<Seed> &seeds) {
        for (const Seed &seed : seeds)
            appendMessage(seed);
    }
    // Shows the room in the list and waits for its first page.
    void show(const std::shared_ptr<tavrel::ChatRoom> &room) {
        m_chat = inSdk([&] { return ChatList::createChatCore(room); });
        QVERIFY(m_chat);
        m_window->setProperty("chat", QVariant::fromValue<QObject *>(new ChatGui(m_chat)));
        QQuickItem *view = list();
        QTRY_VERIFY(!view->property("loading").toBool() && count(view) > 0);
    }
    void hideChat() {
        m_window->setProperty("chat", QVariant::fromValue<QObject *>(nullptr));
        m_chat.clear();
    }
    int historyMessageCount(const std::shared_ptr<tavrel::ChatRoom> &room) {
        return inSdk([&] {
            int n = 0;
            for (const auto &event : room->getHistoryEvents(0))
                n += event->getChatMessage() ? 1 : 0;
            return n;
        });
    }
    QQuickItem *textOf(QQuickItem *bubble) { return find(bubble, u"chatTextContent"_s); }
    // A received message of files (local, downloaded), a voice recording when voiceMs > 0.
    std::shared_ptr<tavrel::ChatMessage> appendFiles(const QStringList &paths, int voiceMs = 0, const QString &text = {}) {
        return inSdk([&] {
            auto message = TestControl::createChatMessage(address(u"sip:bob@example.org"_s), address(u"sip:alice@example.org"_s), false,
                                                          text.toStdString());
            for (const QString &path : paths) {
                auto content = std::make_shared<tavrel::Content>(path.toStdString());
                const bool wav = path.endsWith(u".wav"_s);
                const bool png = path.endsWith(u".png"_s);
                content->setType(wav ? "audio" : png ? "image" : "application");
                content->setSubtype(wav ? "wav" : png ? "png" : "pdf");
                content->setName(QFileInfo(path).fileName().toStdString());
                content->setSize(size_t(QFileInfo(path).size()));
                if (voiceMs > 0) {
                    content->setVoiceRecording(true);
                    content->setFileDuration(voiceMs);
                }
                TestControl::addChatMessageContent(message, content);
            }
            TestControl::appendHistoryMessage(m_room, message, ++m_clock);
            return message;
        });
    }
    QString picture(const QString &name, const QColor &colour) {
        const QString path = m_files.filePath(name);
        QImage image(160, 100, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path) ? path : QString();
    }
    QString document(const QString &name) {
        const QString path = m_files.filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n%%EOF\n") > 0 ? path : QString();
    }
    static TavrelEnums::PlaybackState playbackOf(QQuickItem *bubble) {
        QQuickItem *loader = find(bubble, u"voicePlayerLoader"_s);
        auto *player = qobject_cast<SoundPlayerGui *>(loader ? loader->property("item").value<QObject *>() : nullptr);
        const auto core = player ? player->getSharedCore() : nullptr;
        return core ? core->getPlaybackState() : TavrelEnums::PlaybackState::ErrorState;
    }

private slots:
    void initTestCase() {
        startSignedInApp(m_app, u"ruruchatmessages"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        PreDialGate::setShared(m_gate);
        m_browser.follow = false;
        QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "openUrl");
        QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "openUrl");
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/ChatMessagesTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_window->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"http"_s);
        if (m_window)
            hideChat();
        delete m_window;
        waitSdkIdle();
        inSdk([&] { m_room.reset(); });
        stopCoreModel();
    }
    void init() {
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_gate->setRules({});
        m_app->getSettings()->setPrivacyMode(false);
        m_window->setProperty("listHeight", 600);
        m_window->setProperty("listWidth", 720);
        m_room = newRoom();
    }
    void cleanup() {
        hideChat();
        QTRY_COMPARE(count(list()), 0);
        const auto stage = m_window->property("stage").value<QQuickItem *>();
        for (QQuickItem *child : stage->childItems())
            delete child;
    }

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
        QString plain;
        QMetaObject::invokeMethod(shown, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, shown->property("length").toInt()));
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
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
        render(u"bubbles-one-to-one-oldest"_s);
        // A one-to-one conversation: no name line, no avatar.
        QQuickItem *first = bubbleOf(u"Lunch at noon?"_s);
        QVERIFY(!find(first, u"chatMessageSenderName"_s)->isVisible());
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
        QVERIFY(find(welcome, u"chatMessageSenderName"_s)->isVisible());
        QVERIFY(!find(agenda, u"chatMessageSenderName"_s)->isVisible());
        QVERIFY(find(agenda, u"chatMessageAvatar"_s)->isVisible());
        m_app->getSettings()->setPrivacyMode(true);
        render(u"group-conversation-events-privacy"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatMessages>(argc, argv);
}

#include "tst_ChatMessages.moc"
