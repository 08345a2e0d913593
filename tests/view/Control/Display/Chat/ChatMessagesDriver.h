// Drives the conversation's message list for the chat display tests: the signed-in application
// on the simulated network, conversations seeded in the simulated rooms, the list and its bubbles
// found by object name and driven by mouse and keys, what the window told and what the simulated
// rooms and parties received read back, and renders for a person to look at; test thread.
#pragma once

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

namespace chatmessages {
inline const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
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
} // namespace chatmessages

class ChatMessagesDriver : protected SignedInAppFixture {
protected:
    using Seed = chatmessages::Seed;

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
    // Whether a part of that name is made and shown: a bubble makes the parts of a message
    // that has them only.
    static bool shownIn(QQuickItem *from, const QString &name) {
        QQuickItem *part = find(from, name);
        return part && part->isVisible();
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
    // The first text a bubble shows.
    QQuickItem *textOf(QQuickItem *bubble) {
        QList<QQuickItem *> texts;
        collect(bubble, u"chatTextContent"_s, texts);
        const auto shown = std::find_if(texts.cbegin(), texts.cend(), [](QQuickItem *text) { return text->isVisible(); });
        return shown == texts.cend() ? nullptr : *shown;
    }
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

    // The signed-in application on a profile of its own and the test window over it; the test
    // object owns the gate's card.
    void startWindow(QObject *owner, const QString &profile) {
        startSignedInApp(m_app, profile, chatmessages::Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, owner);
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
    void stopWindow() {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"http"_s);
        if (m_window)
            hideChat();
        delete m_window;
        waitSdkIdle();
        inSdk([&] { m_room.reset(); });
        stopCoreModel();
    }
    // Each test starts from an empty one-to-one conversation, privacy off and no gate rule.
    void resetForTest() {
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_gate->setRules({});
        m_app->getSettings()->setPrivacyMode(false);
        m_window->setProperty("listHeight", 600);
        m_window->setProperty("listWidth", 720);
        m_room = newRoom();
    }
    void clearAfterTest() {
        hideChat();
        QTRY_COMPARE(count(list()), 0);
        const auto stage = m_window->property("stage").value<QQuickItem *>();
        for (QQuickItem *child : stage->childItems())
            delete child;
    }
};
