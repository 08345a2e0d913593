// The popups of the desktop notifier on an X server of the test's own with two screens: one
// window per screen, the cap, the stacking, the lifetimes, one removal per window, and what the
// call popup shows (masked in privacy mode); renders of the popups go to the build folder.
#include "app/App.h"
#include "tool/notification/NotificationBackend.h"
#include "tool/notification/Notifier.h"
#include "sdk/TestControl.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TwoScreenXServer.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

#include <atomic>
#include <memory>


using namespace Qt::StringLiterals;

namespace {
PrivateSessionBus *privateBus = nullptr;

// A port without an SDK: the GUI settings the notifier reads.
class SettingsPort : public INotifierPort {
public:
    bool privacy = false;
    bool dnd = false;
    bool content = true;
    bool onScreen = false;
    MessageRule rule = MessageRule::Allowed;
    std::optional<IncomingCall> prepareIncomingCall(const std::shared_ptr<tavrel::Call> &) override { return {}; }
    void postToGui(std::function<void()> step) override { step(); }
    bool privacyMode() const override { return privacy; }
    bool dndEnabled() const override { return dnd; }
    MessageRule messageRule(const std::shared_ptr<tavrel::ChatMessage> &) override { return rule; }
    bool displayNotificationContent() override { return content; }
    QString senderName(const std::shared_ptr<tavrel::ChatMessage> &message) override {
        return QString::fromStdString(message->getFromAddress()->getUsername());
    }
    QString invitationText(const std::shared_ptr<tavrel::Content> &content) override {
        return u"invitation: "_s + QString::fromStdString(content->getUtf8Text());
    }
    void playMessageSound() override { ++sounds; }
    int sounds = 0;
    bool chatOnScreen(const std::shared_ptr<tavrel::ChatRoom> &) override { return onScreen; }
    Conversation conversation(const std::shared_ptr<tavrel::ChatRoom> &) override {
        return {title, u"sip:support@example.org"_s, QString(), false, [] { return new QObject; }, {}};
    }
    QString title = u"Support"_s;
};

// The desktop's notification service as a recording stand-in offering actions.
class RecordingNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<QStringList> posted; // summary, body, actions joined
public slots:
    QStringList GetCapabilities() { return {u"actions"_s, u"body"_s}; }
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int) {
        posted << QStringList{summary, body, actions.join(u',')};
        return uint(posted.size());
    }
    void CloseNotification(uint) {}
};

QVariantMap callData(QObject *handle = nullptr) {
    return {{u"displayName"_s, u"0612345678"_s},
            {u"isConferenceSubject"_s, false},
            {u"remoteNumber"_s, u"+33612345678"_s},
            {u"remoteAddress"_s, u"+33612345678"_s},
            {u"call"_s, QVariant::fromValue(handle)}};
}
QVariantMap messageData() {
    return {{u"message"_s, u"Can you call me back about the invoice?"_s},
            {u"remoteAddress"_s, u"Grace Hopper"_s},
            {u"chatRoomName"_s, u"Grace Hopper"_s},
            {u"chatRoomAddress"_s, u"sip:grace@example.org"_s},
            {u"avatarUri"_s, QString()},
            {u"isGroupChat"_s, false}};
}
} // namespace

class TestNotifier : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    SettingsPort m_port;
    Notifier *m_notifier = nullptr;
    QList<QPointer<QQuickWindow>> m_shown;

    int liveShown() const {
        return int(std::count_if(m_shown.cbegin(), m_shown.cend(), [](const QPointer<QQuickWindow> &w) {
            return w && !w->property("__valid").toBool();
        }));
    }
    void drain() {
        // Every window goes, so the next test starts with no live popup and no offsets; windows
        // still on their way to their place are waited for.
        QTRY_COMPARE(liveShown(), m_notifier->liveCount());
        for (const auto &window : m_shown) {
            if (window)
                m_notifier->deleteNotification(QVariant::fromValue<QObject *>(window.data()));
        }
        QTRY_COMPARE(m_notifier->liveCount(), 0);
        m_shown.clear();
    }
    QList<QQuickWindow *> windowsOn(QScreen *screen) {
        QList<QQuickWindow *> list;
        for (const auto &window : m_shown) {
            if (window && !window->property("__valid").toBool() && window->screen() == screen)
                list.append(window);
        }
        return list;
    }
    QString text(QQuickWindow *window) {
        // The visible texts of the window's item tree, as a reader sees them.
        QStringList texts;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            const QVariant value = item->property("text");
            if (value.isValid() && !value.toString().isEmpty())
                texts << value.toString();
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return texts.join(u'|');
    }
    // The scene's card is a popup of its own, opened once the window shows.
    static bool cardOpen(QQuickWindow *window) {
        const auto popups = window->findChildren<QObject *>();
        for (QObject *object : popups) {
            const QString name = object->objectName();
            if ((name == u"incomingCallContent"_s || name == u"messageCard"_s) && object->property("opened").toBool())
                return true;
        }
        return false;
    }
    void render(QQuickWindow *window, const QString &name) {
        const QString dir = QStringLiteral(RURU_RENDER_DIR);
        QDir().mkpath(dir);
        QTRY_VERIFY(window->isExposed());
        QTRY_VERIFY(cardOpen(window));
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/Notification_"_s + name + u".png"_s));
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        App::initCppInterfaces();
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine.get());
        m_notifier = new Notifier(m_engine.get(), &m_port);
        QVERIFY(m_notifier->scenesValid());
        connect(m_notifier, &Notifier::notificationShown, this, [this](QQuickWindow *w) { m_shown.append(w); });
    }
    void cleanup() { drain(); }
    void cleanupTestCase() { m_engine.reset(); }

    // A request makes one window per screen, each in the bottom-right corner of its screen's
    // available area; removing one leaves the other.
    void oneWindowPerScreen() {
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedCall, callData()));
        QCOMPARE(m_notifier->liveCount(), 2);
        QTRY_COMPARE(m_shown.size(), 2);
        for (QScreen *screen : QGuiApplication::screens()) {
            const auto on = windowsOn(screen);
            QCOMPARE(on.size(), 1);
            const QRect area = screen->availableGeometry();
            QCOMPARE(on.first()->x() + on.first()->width(), area.right() + 1);
            QCOMPARE(on.first()->y() + on.first()->height(), area.bottom() + 1);
            QVERIFY(on.first()->flags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(on.first()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
            QVERIFY(on.first()->isVisible());
        }
        m_notifier->deleteNotification(QVariant::fromValue<QObject *>(m_shown.first().data()));
        QCOMPARE(m_notifier->liveCount(), 1);
        QVERIFY(m_shown.last()->isVisible());
    }

    // More than four live windows refuse a request; the count is compared once per request, so a
    // request made at four on two screens brings it to six.
    void cap() {
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
        QCOMPARE(m_notifier->liveCount(), 4);
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
        QCOMPARE(m_notifier->liveCount(), 6);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Unable to create another notification"_s));
        QVERIFY(!m_notifier->createNotification(Notifier::ReceivedCall, callData()));
        QCOMPARE(m_notifier->liveCount(), 6);
        QTRY_COMPARE(m_shown.size(), 6);
        m_notifier->deleteNotification(QVariant::fromValue<QObject *>(m_shown[0].data()));
        m_notifier->deleteNotification(QVariant::fromValue<QObject *>(m_shown[1].data()));
        QCOMPARE(m_notifier->liveCount(), 4);
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedCall, callData()));
        QCOMPARE(m_notifier->liveCount(), 6);
    }

    // Windows of one screen stack upward; one that goes leaves its place while others live; once
    // none lives the next starts at the bottom again.
    void stacking() {
        QScreen *screen = QGuiApplication::screens().first();
        const int bottom = screen->availableGeometry().bottom() + 1;
        for (int i = 0; i < 2; ++i)
            QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
        QTRY_COMPARE(m_shown.size(), 4);
        auto on = windowsOn(screen);
        QCOMPARE(on.size(), 2);
        QCOMPARE(on[0]->y() + on[0]->height(), bottom);
        QCOMPARE(on[1]->y() + on[1]->height(), on[0]->y());
        const int top = on[1]->y();
        m_notifier->deleteNotification(QVariant::fromValue<QObject *>(on[0]));
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
        QTRY_COMPARE(m_shown.size(), 6);
        on = windowsOn(screen);
        QCOMPARE(on.last()->y() + on.last()->height(), top); // the gap stays
        drain();
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
        QTRY_COMPARE(m_shown.size(), 2);
        QCOMPARE(windowsOn(screen).first()->y() + windowsOn(screen).first()->height(), bottom);
    }

    // The table's lifetimes arm each window's timer; a shortened lifetime removes the windows.
    void lifetimes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("lifetime");
        QTest::newRow("call") << int(Notifier::ReceivedCall) << 30000;
        QTest::newRow("message") << int(Notifier::ReceivedMessage) << 10000;
    }
    void lifetimes() {
        QFETCH(int, type);
        QFETCH(int, lifetime);
        QVERIFY(m_notifier->createNotification(Notifier::NotificationType(type),
                                               type == Notifier::ReceivedCall ? callData() : messageData()));
        QTRY_COMPARE(m_shown.size(), 2);
        auto *timer = qobject_cast<QTimer *>(m_shown.first()->property("__timer").value<QObject *>());
        QVERIFY(timer);
        QCOMPARE(timer->interval(), lifetime);
        QVERIFY(timer->isActive());
        drain();

        m_notifier->setLifetimeOverrideMs(100);
        QVERIFY(m_notifier->createNotification(Notifier::NotificationType(type), messageData()));
        QTRY_COMPARE(m_shown.size(), 2);
        QTRY_COMPARE(m_notifier->liveCount(), 0);
        m_notifier->setLifetimeOverrideMs(0);
    }

    // The timer, the scene's request and the window's closing each remove the window, once; the
    // request's call handle goes with the last of its windows.
    void oneRemovalPerWindow() {
        QPointer<QObject> handle = new QObject;
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedCall, callData(handle)));
        QTRY_COMPARE(m_shown.size(), 2);
        QQuickWindow *first = m_shown[0];
        m_notifier->deleteNotificationOnTimeout(QVariant::fromValue<QObject *>(first));
        QMetaObject::invokeMethod(first, "deleteNotificationSlot");
        m_notifier->deleteNotification(QVariant::fromValue<QObject *>(first));
        QCOMPARE(m_notifier->liveCount(), 1);
        QVERIFY(handle);
        m_shown[1]->close();
        QCOMPARE(m_notifier->liveCount(), 0);
        QTRY_VERIFY(!handle);
    }

    // The rules of a message popup: muted rooms, the account's word, content display, what is
    // unread, the conversation on screen and do-not-disturb; what a file, a voice message or an
    // invitation says; whether the message sound is asked for.
    void messageRules_data() {
        // "from:text" unread, "*from:text" read; a text "#file", "#voice" or "#invite" is a
        // message carrying that content instead ("#invite+text" carries the text too).
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("setting");      // muted, hidden, screen, dnd, off, self or empty
        QTest::addColumn<QString>("shown");        // the popup's text, empty for no popup
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("sound");
        QTest::newRow("one, content shown") << QStringList{u"ann:hello"_s} << QString() << u"hello"_s << u"ann"_s << true;
        QTest::newRow("one, no text") << QStringList{u"ann:"_s} << QString() << QString() << QString() << false;
        QTest::newRow("one, read") << QStringList{u"*ann:hello"_s} << QString() << QString() << QString() << false;
        QTest::newRow("one, content hidden") << QStringList{u"ann:hello"_s} << u"hidden"_s << u"New message received!"_s
                                             << u"ann"_s << true;
        QTest::newRow("file") << QStringList{u"ann:#file"_s} << QString() << u"File received!"_s << u"ann"_s << true;
        QTest::newRow("voice message") << QStringList{u"ann:#voice"_s} << QString() << u"Voice message received!"_s
                                       << u"ann"_s << true;
        QTest::newRow("invitation") << QStringList{u"ann:#invite"_s} << QString() << u"invitation: BEGIN:VCALENDAR"_s
                                    << u"ann"_s << true;
        QTest::newRow("invitation with text") << QStringList{u"ann:#invite+text"_s} << QString() << u"see you"_s
                                              << u"ann"_s << true;
        QTest::newRow("file, content hidden") << QStringList{u"ann:#file"_s} << u"hidden"_s
                                              << u"New message received!"_s << u"ann"_s << true;
        QTest::newRow("three, two unread") << QStringList{u"*ann:a"_s, u"bob:b"_s, u"cat:c"_s} << QString()
                                           << u"New messages received !"_s << u"bob"_s << true;
        QTest::newRow("all read") << QStringList{u"*ann:a"_s, u"*bob:b"_s} << QString() << QString() << QString() << false;
        QTest::newRow("muted room") << QStringList{u"ann:hello"_s} << u"muted"_s << QString() << QString() << false;
        QTest::newRow("conversation on screen") << QStringList{u"ann:hello"_s} << u"screen"_s << QString() << QString()
                                                << true;
        QTest::newRow("do-not-disturb") << QStringList{u"ann:hello"_s} << u"dnd"_s << QString() << QString() << true;
        QTest::newRow("account notifications off") << QStringList{u"ann:hello"_s} << u"off"_s << QString() << QString()
                                                   << false;
        QTest::newRow("sent by our own account") << QStringList{u"ann:hello"_s} << u"self"_s << QString() << QString()
                                                 << false;
    }
    void messageRules() {
        QFETCH(QStringList, messages);
        QFETCH(QString, setting);
        QFETCH(QString, shown);
        QFETCH(QString, sender);
        QFETCH(bool, sound);
        const auto me = tavrel::Address::parse("sip:me@example.org");
        const auto room = tavrel::TestControl::createChatRoom(me, tavrel::Address::parse("sip:support@example.org"));
        room->setMuted(setting == u"muted"_s);
        m_port.content = setting != u"hidden"_s;
        m_port.onScreen = setting == u"screen"_s;
        m_port.dnd = setting == u"dnd"_s;
        m_port.rule = setting == u"off"_s    ? INotifierPort::MessageRule::NotificationsOff
                      : setting == u"self"_s ? INotifierPort::MessageRule::FromSelf
                                             : INotifierPort::MessageRule::Allowed;
        std::list<std::shared_ptr<tavrel::ChatMessage>> list;
        for (QString entry : messages) {
            const bool read = entry.startsWith(u'*');
            if (read)
                entry.remove(0, 1);
            const QString from = entry.section(u':', 0, 0);
            QString text = entry.section(u':', 1);
            const QString kind = text.startsWith(u'#') ? text.mid(1) : QString();
            if (!kind.isEmpty())
                text = kind.endsWith(u"+text"_s) ? u"see you"_s : QString();
            auto message = tavrel::TestControl::createChatMessage(
                tavrel::Address::parse("sip:" + from.toStdString() + "@example.org"), me, false, text.toStdString());
            if (!kind.isEmpty()) {
                auto content = std::make_shared<tavrel::Content>();
                if (kind.startsWith(u"invite"_s)) {
                    content->setType("text");
                    content->setSubtype("calendar");
                    content->setUtf8Text("BEGIN:VCALENDAR");
                } else {
                    content->setType("audio");
                    content->setFileTransfer(true);
                    content->setVoiceRecording(kind == u"voice"_s);
                }
                tavrel::TestControl::addChatMessageContent(message, content);
            }
            tavrel::TestControl::setChatMessageRead(message, read);
            list.push_back(message);
        }
        m_notifier->notifyReceivedMessages(room, list);
        QCOMPARE(m_port.sounds, sound ? 1 : 0);
        m_port = SettingsPort{};
        if (shown.isEmpty()) {
            QCOMPARE(m_notifier->liveCount(), 0);
            return;
        }
        QCOMPARE(m_notifier->liveCount(), 2);
        QTRY_COMPARE(m_shown.size(), 2);
        const QVariantMap data = m_shown.first()->property("notificationData").toMap();
        QCOMPARE(data.value(u"message"_s).toString(), shown);
        QCOMPARE(data.value(u"remoteAddress"_s).toString(), sender);
        QCOMPARE(data.value(u"chatRoomName"_s).toString(), u"Support"_s);
    }

    // With a notification service that offers actions, messages go there: the conversation's
    // name masked in privacy mode, the text as body only when contents are shown; no popup.
    void messagesThroughTheService() {
        RecordingNotifications service;
        QDBusConnection bus = QDBusConnection::connectToBus(privateBus->address(), u"notifications"_s);
        QVERIFY(bus.registerObject(u"/org/freedesktop/Notifications"_s, &service, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_s));
        NotificationBackend backend(QDBusConnection::sessionBus());
        QTRY_VERIFY(backend.offersActions());
        Notifier notifier(m_engine.get(), &m_port, &backend);
        const auto me = tavrel::Address::parse("sip:me@example.org");
        const auto room = tavrel::TestControl::createChatRoom(me, tavrel::Address::parse("sip:support@example.org"));
        const auto message = tavrel::TestControl::createChatMessage(tavrel::Address::parse("sip:ann@example.org"), me,
                                                                    false, "call me on 0612345678");
        m_port.privacy = true;
        m_port.title = u"+33612345678"_s;
        notifier.notifyReceivedMessages(room, {message});
        m_port.content = false;
        notifier.notifyReceivedMessages(room, {message});
        m_port = SettingsPort{};
        QTRY_COMPARE(service.posted.size(), 2);
        QVERIFY(!service.posted[0][0].contains(u"612345678"_s));
        QVERIFY(!service.posted[0][0].isEmpty());
        QCOMPARE(service.posted[0][1], u"call me on 0612345678"_s);
        // Its click, the default action, opens the conversation.
        QCOMPARE(service.posted[0][2], u"default,Open"_s);
        QCOMPARE(service.posted[1][1], u"New message received!"_s);
        QCOMPARE(notifier.liveCount(), 0);
        bus.unregisterService(u"org.freedesktop.Notifications"_s);
        QDBusConnection::disconnectFromBus(u"notifications"_s);
    }

    // A ringing call's callOnScreen comes in a later turn of the event loop, once the call's popup
    // drew its first frame (what builds the calls window waits for it); with the Call-ID; also
    // when the cap refused the popup, when the desktop's service took the call, and after the
    // fallback when no popup drew (the call stopped ringing before it was placed).
    void callOnScreenFollowsTheFirstFrame_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("popup drawn") << u"popup"_s;
        QTest::newRow("popup refused by the cap") << u"cap"_s;
        QTest::newRow("popup gone before it drew") << u"gone"_s;
        QTest::newRow("desktop service") << u"service"_s;
    }
    void callOnScreenFollowsTheFirstFrame() {
        QFETCH(QString, road);
        std::unique_ptr<RecordingNotifications> service;
        std::unique_ptr<NotificationBackend> backend;
        std::unique_ptr<Notifier> own;
        Notifier *notifier = m_notifier;
        if (road == u"service"_s) {
            service = std::make_unique<RecordingNotifications>();
            QDBusConnection bus = QDBusConnection::connectToBus(privateBus->address(), u"notifications"_s);
            QVERIFY(bus.registerObject(u"/org/freedesktop/Notifications"_s, service.get(), QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_s));
            backend = std::make_unique<NotificationBackend>(QDBusConnection::sessionBus());
            QTRY_VERIFY(backend->offersActions());
            own = std::make_unique<Notifier>(m_engine.get(), &m_port, backend.get());
            notifier = own.get();
        }
        const auto unregister = qScopeGuard([&] {
            if (!service)
                return;
            QDBusConnection::connectToBus(privateBus->address(), u"notifications"_s)
                .unregisterService(u"org.freedesktop.Notifications"_s);
            QDBusConnection::disconnectFromBus(u"notifications"_s);
        });
        // A frame that took longer than the fallback on a loaded machine would pass for none.
        notifier->setOnScreenFallbackMs(road == u"gone"_s ? 50 : 60000);
        const auto restore = qScopeGuard([&] { notifier->setOnScreenFallbackMs(Notifier::OnScreenFallbackMs); });
        if (road == u"cap"_s) {
            for (int i = 0; i < 3; ++i)
                QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
            QTRY_COMPARE(m_shown.size(), 6);
        }
        const int before = int(m_shown.size());
        // Frames counted from each window's show on (the first frame always comes after it).
        auto frames = std::make_shared<std::atomic<int>>(0);
        const auto counting = connect(notifier, &Notifier::notificationShown, this, [frames](QQuickWindow *window) {
            connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
        });
        int framesAtReport = -1;
        QSignalSpy onScreen(notifier, &Notifier::callOnScreen);
        connect(notifier, &Notifier::callOnScreen, this, [&] { framesAtReport = frames->load(); });
        INotifierPort::IncomingCall call{u"Ann Caller"_s, u"+33612345678"_s, false, [] { return new QObject; }};
        notifier->announceCall(call, u"call-id-1"_s);
        QCOMPARE(onScreen.count(), 0); // never inside the announcement
        if (road == u"gone"_s) {
            // Taken away before its queued placement: no window ever shows.
            const auto windows = m_engine->findChildren<QQuickWindow *>();
            for (QQuickWindow *window : windows)
                if (window->objectName() == u"incomingCallNotification"_s && !window->isVisible())
                    notifier->deleteNotification(QVariant::fromValue<QObject *>(window));
        }
        QTRY_COMPARE(onScreen.count(), 1);
        disconnect(counting);
        QCOMPARE(onScreen.first().first().toString(), u"call-id-1"_s);
        if (road == u"popup"_s) {
            QCOMPARE(m_shown.size(), before + 2);
            QVERIFY2(framesAtReport >= 1, "reported before the popup's first frame");
        } else {
            QCOMPARE(m_shown.size(), before);
            QCOMPARE(framesAtReport, 0);
        }
        if (road == u"service"_s)
            QTRY_COMPARE(service->posted.size(), 1);
        // Once only, the fallback included.
        QTest::qWait(100);
        QCOMPARE(onScreen.count(), 1);
    }

    // The diagnostics a user sends carry no person's data: no line the notifier writes, from the
    // request to the window shown, holds the caller's name or number or a message's text or sender.
    void logsNoPersonalData() {
        static QStringList lines;
        lines.clear();
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            lines << message;
            if (previous)
                previous(type, context, message);
        });
        QVariantMap call = callData();
        call[u"displayName"_s] = u"Dana Demo"_s;
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedCall, call));
        QTRY_COMPARE(m_shown.size(), 2);
        QTRY_VERIFY(cardOpen(m_shown.first()));
        drain();
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
        QTRY_COMPARE(m_shown.size(), 2);
        QTRY_VERIFY(cardOpen(m_shown.first()));
        qInstallMessageHandler(previous);
        QVERIFY(lines.join(u'\n').contains(u"Create notification"_s));
        for (const QString &line : std::as_const(lines))
            for (const QString &personal : {u"Dana"_s, u"612345678"_s, u"invoice"_s, u"Grace"_s, u"grace@"_s})
                QVERIFY2(!line.contains(personal), qPrintable(line));
    }

    // The call popup names the caller and the number, masked in privacy mode, or a meeting by
    // its subject, masked too; renders of each, and of the message popup.
    void callPopupShows_data() {
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("renderName");
        QTest::newRow("plain") << false << false << u"call"_s;
        QTest::newRow("privacy mode") << true << false << u"call_masked"_s;
        QTest::newRow("meeting, privacy mode") << true << true << u"call_meeting_masked"_s;
    }
    void callPopupShows() {
        QFETCH(bool, privacy);
        QFETCH(bool, meeting);
        QFETCH(QString, renderName);
        QVariantMap data = callData();
        if (meeting) {
            data[u"displayName"_s] = u"Review 2024 accounts 0612345678"_s;
            data[u"isConferenceSubject"_s] = true;
            data[u"remoteNumber"_s] = QString();
            data[u"remoteAddress"_s] = QString();
        }
        QVERIFY(m_notifier->createNotification(Notifier::ReceivedCall, data));
        QTRY_COMPARE(m_shown.size(), 2);
        QQuickWindow *window = m_shown.first();
        QQmlExpression privacyMode(qmlContext(window), window, u"SettingsCpp.privacyMode = %1"_s.arg(privacy));
        privacyMode.evaluate();
        QVERIFY2(!privacyMode.hasError(), qPrintable(privacyMode.error().toString()));
        QTRY_VERIFY(cardOpen(window));
        const QString shown = text(window);
        if (meeting) {
            // A subject is text from outside: masked as a name is.
            QVERIFY2(shown.contains(u"Review *024 accounts *******678"_s), qPrintable(shown));
            QVERIFY2(!shown.contains(u"0612345678"_s), qPrintable(shown));
        } else {
            // Privacy mode masks the numbers, the caller's shown name being one here.
            QVERIFY2(shown.contains(u"0612345678"_s) == !privacy, qPrintable(shown));
            QCOMPARE(shown.contains(u"+33612345678"_s), !privacy);
        }
        render(window, renderName);
        drain();
        if (!privacy && !meeting) {
            QVERIFY(m_notifier->createNotification(Notifier::ReceivedMessage, messageData()));
            QTRY_COMPARE(m_shown.size(), 2);
            QTRY_VERIFY(cardOpen(m_shown.first()));
            QVERIFY(text(m_shown.first()).contains(u"invoice"_s));
            render(m_shown.first(), u"message"_s);
        }
    }
};

int main(int argc, char *argv[]) {
    TwoScreenXServer xserver;
    if (!xserver.start())
        return 1;
    // A bus of the test's own, where it offers the notification service.
    PrivateSessionBus bus;
    if (!bus.start())
        return 1;
    bus.exportAddress();
    privateBus = &bus;
    QGuiApplication app(argc, argv);
    TestNotifier test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Notifier.moc"
