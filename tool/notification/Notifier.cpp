#include "Notifier.h"

#include "tool/accessibility/AccessibilityHelper.h"
#include "tool/desktop/WindowDisposal.h"
#include "tool/notification/NotificationBackend.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"

#include "sdk/CallLog.h"

#include <QGuiApplication>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(Notifier)

const QHash<int, Notifier::Notification> Notifier::Notifications = {
    {Notifier::ReceivedMessage, {u"NotificationReceivedMessage.qml"_s, 10, 0}},
    {Notifier::ReceivedCall, {u"NotificationReceivedCall.qml"_s, 30, 1}},
};

namespace {
QUrl sceneUrl(int type) {
    return QUrl(QString::fromLatin1(Notifier::NotificationsPath) + Notifier::Notifications.value(type).filename);
}
// The catalogue's text, or the English one while the key has no translation.
QString notifierText(const QString &translated, const QString &english) {
    return translated.startsWith(u"new_"_s) ? english : translated;
}
int lifetimeOf(int type) {
    const Notifier::Notification row = Notifier::Notifications.value(type);
    return row.flag == 1 ? 30000 : row.displayTimeS * 1000;
}
} // namespace

Notifier::Notifier(QObject *parent) : QObject(parent) {}

Notifier::Notifier(QQmlEngine *engine, INotifierPort *port, NotificationBackend *backend)
    : QObject(engine), m_engine(engine), m_port(port), m_backend(backend) {
    Thread::mustBeInMainThread(log().arg(u"Notifier"_s));
    m_components.resize(Notifications.size(), nullptr);
    for (auto it = Notifications.cbegin(); it != Notifications.cend(); ++it) {
        auto *component = new QQmlComponent(engine, sceneUrl(it.key()), this);
        if (component->isError()) {
            // Start-up only: a program whose popups cannot be made stops with -1.
            qCritical().noquote() << log().arg(u"Errors found in `Notification` component %1: %2"_s.arg(it.key()).arg(
                                         component->errorString()));
            m_scenesValid = false;
            continue;
        }
        m_components[it.key()] = component;
    }
}

Notifier::~Notifier() {
    if (m_engine)
        Thread::mustBeInMainThread(log().arg(u"~Notifier"_s));
}

int Notifier::liveCount() const {
    QMutexLocker lock(&m_mutex);
    return m_liveCount;
}

void Notifier::notifyReceivedCall(const std::shared_ptr<tavrel::Call> &call) {
    Thread::mustBeInTavrelThread(log().arg(u"notifyReceivedCall"_s));
    if (!call || !m_port)
        return;
    std::optional<INotifierPort::IncomingCall> prepared = m_port->prepareIncomingCall(call);
    if (!prepared)
        return;
    const auto callLog = call->getCallLog();
    const QString callId = callLog ? QString::fromStdString(callLog->getCallId()) : QString();
    m_port->postToGui([self = QPointer<Notifier>(this), announcement = std::move(*prepared), callId] {
        if (!self)
            return;
        self->announceCall(announcement, callId);
        emit self->callAnnounced(callId);
    });
}

void Notifier::notifyReceivedMessages(const std::shared_ptr<tavrel::ChatRoom> &room,
                                      const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages) {
    Thread::mustBeInTavrelThread(log().arg(u"notifyReceivedMessages"_s));
    if (!room || !m_port || room->getMuted() || messages.empty())
        return;
    const auto &first = messages.front();
    switch (m_port->messageRule(first)) {
    case INotifierPort::MessageRule::FromSelf:
        qDebug().noquote() << log().arg(u"sender is current account, return"_s);
        return;
    case INotifierPort::MessageRule::NotificationsOff:
        qInfo().noquote() << log().arg(u"Notifications have been disabled for this account - not creating a "
                                       u"notification for incoming message"_s);
        return;
    case INotifierPort::MessageRule::Allowed:
        break;
    }
    QString text, sender;
    if (messages.size() == 1 && m_port->displayNotificationContent()) {
        if (first->isRead())
            return;
        sender = m_port->senderName(first);
        text = messageText(*first);
        if (text.isEmpty()) {
            qDebug().noquote() << log().arg(u"empty notif, return"_s);
            return;
        }
    } else {
        int unread = 0;
        for (const auto &message : messages) {
            if (!message || message->isRead())
                continue;
            if (unread++ == 0)
                sender = m_port->senderName(message);
        }
        if (unread == 0)
            return;
        text = unread == 1 ? notifierText(tr("new_chat_room_message"), u"New message received!"_s)
                           : notifierText(tr("new_chat_room_messages"), u"New messages received !"_s);
    }
    // The sound does not wait for the conversation's rules below: an open conversation still
    // rings.
    m_port->playMessageSound();
    // The conversation is looked up, or made, here; whether it is on screen is the GUI thread's
    // to say: the rest of the decision is taken there.
    INotifierPort::Conversation chat = m_port->conversation(room);
    m_port->postToGui([self = QPointer<Notifier>(this), room, text, sender, chat = std::move(chat)] {
        if (self)
            self->announceMessages(room, text, sender, chat);
    });
}

QString Notifier::messageText(const tavrel::ChatMessage &message) const {
    if (const auto file = message.getFileTransferInformation()) {
        return file->isVoiceRecording() ? notifierText(tr("new_voice_message"), u"Voice message received!"_s)
                                        : notifierText(tr("new_file_message"), u"File received!"_s);
    }
    QString text;
    const auto contents = message.getContents();
    for (const auto &content : contents)
        if (content && content->isText())
            text += QString::fromStdString(content->getUtf8Text());
    if (text.isEmpty() && message.hasConferenceInvitationContent()) {
        for (const auto &content : contents)
            if (content && content->isIcalendar())
                return m_port->invitationText(content);
    }
    return text;
}

void Notifier::announceMessages(const std::shared_ptr<tavrel::ChatRoom> &room, const QString &text,
                                const QString &sender, const INotifierPort::Conversation &given) {
    Thread::mustBeInMainThread(log().arg(u"announceMessages"_s));
    if (!m_port)
        return;
    if (m_port->chatOnScreen(room)) {
        qInfo().noquote() << log().arg(u"Chat is currently displayed in the view, do not show notification"_s);
        return;
    }
    INotifierPort::Conversation chat = given;
    if (chat.describe)
        chat.describe(chat);
    const bool mask = m_port->privacyMode() && !chat.isGroupChat;
    QString announcement = tr("new_message_alert_accessible_name");
    if (!announcement.contains(u"%1"_s))
        announcement = u"New message on chatroom %1"_s;
    AccessibilityHelper::announceMessage(announcement.arg(PrivacyPolicy::maskDisplay(chat.title, mask)));
    QObject *handle = chat.makeChatHandle ? chat.makeChatHandle() : nullptr;
    QVariantMap data{{u"message"_s, text},
                     {u"remoteAddress"_s, sender},
                     {u"chatRoomName"_s, chat.title},
                     {u"chatRoomAddress"_s, chat.address},
                     {u"avatarUri"_s, chat.avatarUri},
                     {u"isGroupChat"_s, chat.isGroupChat},
                     {u"chat"_s, QVariant::fromValue(handle)}};
    if (m_port->dndEnabled()) {
        delete handle;
        return;
    }
    if (m_backend && m_backend->offersActions()) {
        // The service's notification keeps the conversation's handle for its default action.
        data.insert(u"maskedChatRoomName"_s, PrivacyPolicy::maskDisplay(chat.title, mask));
        m_backend->sendMessageNotification(data);
        return;
    }
    createNotification(ReceivedMessage, data);
}

void Notifier::announceCall(const INotifierPort::IncomingCall &call, const QString &callId) {
    Thread::mustBeInMainThread(log().arg(u"announceCall"_s));
    qInfo().noquote() << log().arg(u"Display call notification"_s);
    const bool mask = (!m_port || m_port->privacyMode()) && !call.isConferenceSubject;
    // The catalogue's text, or the English one while the key has no translation.
    QString announcement = tr("new_call_alert_accessible_name");
    if (!announcement.contains(u"%1"_s))
        announcement = u"New call from %1"_s;
    AccessibilityHelper::announceMessage(announcement.arg(PrivacyPolicy::maskDisplay(call.displayName, mask)));
    QVariantMap data{{u"displayName"_s, call.displayName},
                     {u"isConferenceSubject"_s, call.isConferenceSubject},
                     {u"remoteNumber"_s, call.remoteNumber},
                     {u"remoteAddress"_s, call.remoteNumber}};
    QObject *handle = call.makeCallHandle ? call.makeCallHandle() : nullptr;
    data.insert(u"call"_s, QVariant::fromValue(handle));
    if (m_backend && m_backend->offersActions()) {
        data.insert(u"maskedDisplayName"_s, PrivacyPolicy::maskDisplay(call.displayName, mask));
        m_backend->sendCallNotification(data);
        reportOnScreen(callId, {});
        return;
    }
    QList<QQuickWindow *> made;
    createNotification(ReceivedCall, data, &made);
    reportOnScreen(callId, made);
}

void Notifier::reportOnScreen(const QString &callId, const QList<QQuickWindow *> &windows) {
    // The connections and the fallback go with the watch, deleted at the first report.
    auto *watch = new QObject(this);
    const auto reported = std::make_shared<bool>(false);
    const auto report = [this, watch, reported, callId] {
        if (std::exchange(*reported, true))
            return;
        watch->deleteLater();
        emit callOnScreen(callId);
    };
    if (windows.isEmpty()) {
        QMetaObject::invokeMethod(watch, report, Qt::QueuedConnection);
        return;
    }
    // Swapped on the thread that draws; reported on this one, once the frame is out.
    for (QQuickWindow *window : windows)
        connect(window, &QQuickWindow::frameSwapped, watch, report, Qt::QueuedConnection);
    QTimer::singleShot(m_onScreenFallbackMs, watch, report);
}

bool Notifier::createNotification(NotificationType type, QVariantMap data, QList<QQuickWindow *> *made) {
    QMutexLocker lock(&m_mutex);
    Thread::mustBeInMainThread(log().arg(u"createNotification"_s));
    qInfo().noquote() << log().arg(u"Create notification"_s);
    // The request's handles live as long as one of its windows does.
    std::shared_ptr<QObject> handles;
    for (const QString &key : {u"call"_s, u"chat"_s}) {
        if (QObject *handle = data.value(key).value<QObject *>()) {
            if (!handles)
                handles = std::shared_ptr<QObject>(new QObject, [](QObject *o) { o->deleteLater(); });
            handle->setParent(handles.get());
        }
    }
    if (m_liveCount > MaxLivePopups) {
        qWarning().noquote() << log().arg(u"Unable to create another notification."_s);
        return false;
    }
    QQmlComponent *component = m_components.value(type);
    if (!component || !m_engine)
        return false;
    for (QScreen *screen : QGuiApplication::screens()) {
        // The data is in place before the scene's own bindings first run.
        QObject *object = component->createWithInitialProperties({{QString::fromLatin1(NotificationPropertyData), data}},
                                                                 m_engine->rootContext());
        if (!object) {
            // Logged and dropped: a ringing call never ends the program.
            qCritical().noquote() << log().arg(u"Notification scene could not be made: %1"_s.arg(component->errorString()));
            continue;
        }
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            delete object;
            continue;
        }
        ++m_liveCount;
        if (made)
            made->append(window);
        QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
        // One of the engine's windows, which the UI's teardown deletes before the engine: a
        // popup still showing at exit would otherwise outlive the engine's last collection,
        // which wakes the scene's bindings on the look-ups it frees (a crash in the dying engine).
        window->QObject::setParent(m_engine);
        if (handles)
            connect(window, &QObject::destroyed, [handles] {});
        // Placed in a later turn of the event loop, never inside this call.
        QMetaObject::invokeMethod(
            this, [this, guarded = QPointer<QQuickWindow>(window), screen = QPointer<QScreen>(screen), type] {
                if (guarded)
                    place(guarded, screen, type);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void Notifier::place(QObject *object, QScreen *screen, NotificationType type) {
    auto *window = qobject_cast<QQuickWindow *>(object);
    // One removed before its turn came (its call stopped ringing) is on its way out: never shown.
    if (!window || window->property("__valid").toBool())
        return;
    window->setTransientParent(nullptr);
    if (screen)
        window->setScreen(screen);
    window->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    const int lifetime = m_lifetimeOverrideMs > 0 ? m_lifetimeOverrideMs : lifetimeOf(type);
    {
        QMutexLocker lock(&m_mutex);
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // Screens of separate X screens may share a name: the screen object tells them apart.
        const QString name = screen ? screen->name() + u'@' + QString::number(quintptr(screen), 16) : QString();
        const int offset = m_stackOffsets.value(name, 0);
        const int height = window->height();
        window->setX(area.right() + 1 - window->width());
        window->setY(area.bottom() + 1 - offset - height);
        m_stackOffsets.insert(name, offset + height);
    }
    // The close event's type is private to Qt Quick: the signal is connected by name.
    connect(window, SIGNAL(closing(QQuickCloseEvent *)), this, SLOT(onWindowClosing()));
    // The window's kind and place only: its title names the caller or the sender.
    qInfo().noquote() << log().arg(u"Create notification:"_s) << window->objectName() << window->geometry();
    showNotification(window, lifetime);
}

void Notifier::showNotification(QQuickWindow *window, int timeout) {
    auto *timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(timeout);
    window->setProperty(NotificationPropertyTimer, QVariant::fromValue<QObject *>(timer));
    // A window shown before is hidden first, so that it comes up again as a fresh popup; a new
    // one is not: hiding it would close the scene's content popup for good.
    if (window->isVisible())
        window->hide();
    window->showNormal();
    qInfo().noquote() << log().arg(u"Notification visibility : visible = %1 size = %2x%3"_s.arg(window->isVisible())
                                       .arg(window->width())
                                       .arg(window->height()));
    connect(timer, &QTimer::timeout, this, [this, guarded = QPointer<QQuickWindow>(window)] {
        if (guarded)
            deleteNotificationOnTimeout(QVariant::fromValue<QObject *>(guarded.data()));
    });
    if (window->metaObject()->indexOfSignal("deleteNotification(QVariant)") >= 0)
        connect(window, SIGNAL(deleteNotification(QVariant)), this, SLOT(deleteNotification(QVariant)));
    timer->start();
    emit notificationShown(window);
}

void Notifier::onWindowClosing() {
    qDebug().noquote() << log().arg(u"closing notification"_s);
    if (QObject *window = sender())
        deleteNotification(QVariant::fromValue<QObject *>(window));
}

void Notifier::deleteNotificationOnTimeout(const QVariant &notification) {
    deleteNotification(notification);
}

void Notifier::deleteNotification(const QVariant &notification) {
    QMutexLocker lock(&m_mutex);
    QObject *window = notification.value<QObject *>();
    if (!window || window->property("__valid").toBool())
        return;
    --m_liveCount;
    qInfo().noquote() << log().arg(u"Delete notification: %1 left"_s.arg(m_liveCount));
    window->setProperty("__valid", true);
    if (auto *timer = window->property(NotificationPropertyTimer).value<QObject *>())
        qobject_cast<QTimer *>(timer)->stop();
    if (m_liveCount <= 0) {
        m_liveCount = 0;
        m_stackOffsets.clear();
    }
    lock.unlock();
    // Deleted once the events posted for its last frames ran (see WindowDisposal).
    if (auto *asWindow = qobject_cast<QWindow *>(window))
        WindowDisposal::deleteAfterLastFrame(asWindow);
    else
        window->deleteLater();
}
