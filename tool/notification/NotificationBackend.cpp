/*
 * Posts calls and messages to the desktop's notification service over D-Bus and carries the user's
 * answer back to the call or conversation. Each send wraps the handle in a Posted entry that the
 * reply's handler keeps alive; the id in the reply then files it in m_current, where the service's
 * signals find it. Calls also wait in m_pending, so that a state change before the reply is not
 * lost. m_owner ties it together: replies and signals are checked against it, and a new owner
 * empties m_current. Entries filed there otherwise leave through release(), which lets their
 * handles go.
 */
#include "NotificationBackend.h"

#include "tool/Utils.h"
#include "tool/enum/TavrelEnums.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaMethod>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(NotificationBackend)

namespace {
const QString NotificationsInterface = u"org.freedesktop.Notifications"_s;

QDBusMessage notificationsCall(const QString &method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(NotificationBackend::ServiceName),
                                          QString::fromLatin1(NotificationBackend::ServicePath),
                                          NotificationsInterface, method);
}
// Reads the core through the property system, so this code needs no knowledge of the handle's
// class. A null handle, or one without a core, gives null.
QObject *coreOf(QObject *call) {
    return call ? call->property("core").value<QObject *>() : nullptr;
}
} // namespace

NotificationBackend::NotificationBackend(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {
    // Without a bus there is never an owner, so m_offersActions stays false and both send methods
    // just delete the handle they are given.
    if (!m_bus.isConnected()) {
        qWarning().noquote() << log().arg(u"Notification service unavailable: no session bus"_s);
        return;
    }
    const QString service = QString::fromLatin1(ServiceName), path = QString::fromLatin1(ServicePath);
    // The bus delivers these only from the name's owner; fromOwner checks it once more.
    m_bus.connect(service, path, NotificationsInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(service, path, NotificationsInterface, u"NotificationClosed"_s, this,
                  SLOT(onNotificationClosed(QDBusMessage)));
    // Reports the name being taken, handed over or given up; in the last case the new owner is
    // empty and followOwner() only clears up.
    m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) { followOwner(owner); });
    // The current owner, without waiting.
    QDBusMessage ask = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                      u"org.freedesktop.DBus"_s, u"GetNameOwner"_s);
    ask << service;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QString> reply = *w;
        if (reply.isError()) {
            qInfo().noquote() << log().arg(u"Notification service unavailable: %1"_s.arg(reply.error().message()));
            return;
        }
        // The watcher may have reported an owner before this answer came; that one is kept, since
        // the answer could be older.
        if (m_owner.isEmpty())
            followOwner(reply.value());
    });
}

// Handles are children of the backend, so deleting them here also takes them off its child list
// and none is deleted twice. Chat handles are left to that child list. The reply watchers are
// children too, so no reply handler runs after destruction.
NotificationBackend::~NotificationBackend() {
    for (const auto &posted : std::as_const(m_current)) {
        if (posted->call)
            delete posted->call.data();
    }
    for (const auto &posted : std::as_const(m_pending)) {
        if (posted->call)
            delete posted->call.data();
    }
}

// Entries are dropped without CloseNotification, as the new owner might use the same numbers for
// other notifications. m_pending is left alone: its reply handlers compare the owner themselves.
// Actions count as not offered until the new owner has answered askCapabilities().
void NotificationBackend::followOwner(const QString &owner) {
    if (owner == m_owner)
        return;
    m_owner = owner;
    // Ids belong to the owner that gave them: a new owner knows none of them.
    for (const auto &posted : std::as_const(m_current)) {
        if (posted->call)
            posted->call->deleteLater();
    }
    m_current.clear();
    if (m_offersActions) {
        m_offersActions = false;
        emit offersActionsChanged(false);
    }
    if (!owner.isEmpty())
        askCapabilities();
}

void NotificationBackend::askCapabilities() {
    // The owner at the time of asking is captured. If A is asked and B takes the name before A's
    // answer arrives, the answer is ignored and only B's own counts.
    const QString owner = m_owner;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notificationsCall(u"GetCapabilities"_s)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, owner](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (owner != m_owner)
            return;
        // An error counts as offering no actions. The signal below is emitted only on a change,
        // after the member is set, so a receiver reading offersActions() sees the new value.
        const bool offers = !reply.isError() && reply.value().contains(u"actions"_s);
        if (reply.isError())
            qWarning().noquote() << log().arg(u"Notification service unavailable: %1"_s.arg(reply.error().message()));
        if (offers != m_offersActions) {
            m_offersActions = offers;
            emit offersActionsChanged(offers);
        }
    });
}

// Both sides are unique connection names, not the well-known service name. The check for an empty
// owner refuses all signals while nobody holds the name.
bool NotificationBackend::fromOwner(const QDBusMessage &message) const {
    return !m_owner.isEmpty() && message.service() == m_owner;
}

// Asks the core for its state at the moment of the call, so callers need not remember one. A
// handle that is gone counts as not ringing.
bool NotificationBackend::isRinging(QObject *call) const {
    QObject *core = coreOf(call);
    if (!core)
        return false;
    const auto state = TavrelEnums::CallState(core->property("state").toInt());
    return state == TavrelEnums::CallState::IncomingReceived || state == TavrelEnums::CallState::PushIncomingReceived ||
           state == TavrelEnums::CallState::IncomingEarlyMedia;
}

void NotificationBackend::sendCallNotification(const QVariantMap &data) {
    auto *call = data.value(u"call"_s).value<QObject *>();
    // The handle was taken over with the call, so it must be deleted even when nothing is posted.
    if (!m_offersActions) {
        delete call;
        return;
    }
    auto posted = std::make_shared<Posted>();
    posted->call = call;
    if (call)
        call->setParent(this);
    if (QObject *core = coreOf(call)) {
        // The signal is looked up by its exact text at run time. If the signature changes in the
        // core, the index is -1, nothing is connected, and the notification no longer closes when
        // the ringing stops.
        const int index = core->metaObject()->indexOfSignal("stateChanged(TavrelEnums::CallState)");
        if (index >= 0)
            connect(core, core->metaObject()->method(index), this,
                    metaObject()->method(metaObject()->indexOfSlot("onCallStateChanged()")));
    }
    // The C++ types decide the D-Bus types on the wire: uchar travels as a byte and qint32 as a
    // 32-bit integer, so a plain int for the urgency would arrive as another type.
    QVariantMap hints{{u"urgency"_s, QVariant::fromValue(uchar(2))},
                      {u"resident"_s, true},
                      {u"x-gnome-priority"_s, qint32(2)},
                      {u"x-gnome-stack"_s, u"persistent"_s},
                      {u"transient"_s, false},
                      {u"category"_s, u"call.incoming"_s}};
    // The catalogue's labels, or the English ones while the keys have no translation.
    const auto text = [](const char *key, const QString &english) {
        // tr() returns the key itself when it finds no translation, which is how a missing label
        // is noticed.
        const QString translated = tr(key);
        return translated == QLatin1String(key) ? english : translated;
    };
    // The list alternates key and label. The key, not the translated label, comes back in
    // ActionInvoked, so onActionInvoked() must compare with the same words.
    const QStringList actions{u"accept"_s, text("accept_button", u"Accept"_s), u"decline"_s,
                              text("decline_button", u"Decline"_s)};
    QDBusMessage notify = notificationsCall(u"Notify"_s);
    // The argument order and types are fixed by the service's interface. The 0 asks for a new
    // notification instead of replacing one, and -1 leaves the expiry to the service.
    notify << QCoreApplication::applicationName() << uint(0) << QString() << text("incoming_call", u"Incoming call"_s)
           << data.value(u"maskedDisplayName"_s).toString() << actions << hints << qint32(-1);
    // Queued before the reply can arrive, so that onCallStateChanged() can mark the entry while it
    // has no id yet.
    m_pending.append(posted);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    const QString owner = m_owner;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, posted, owner](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_pending.removeAll(posted);
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qWarning().noquote() << log().arg(u"Notify() failed: %1"_s.arg(reply.error().message()));
            if (posted->call)
                posted->call->deleteLater();
            return;
        }
        posted->id = reply.value();
        if (owner != m_owner) {
            // The service changed hands meanwhile: the id means nothing to the new owner.
            if (posted->call)
                posted->call->deleteLater();
            return;
        }
        // Filed before release() is considered, because release() ignores entries that are not in
        // m_current.
        m_current.insert(posted->id, posted);
        emit notificationPosted(posted->id);
        if (posted->closeOnArrival || !isRinging(posted->call))
            release(posted, true);
    });
}

// Follows the same path as a call, but without m_pending: a message has no ringing state that
// could end before its id arrives. Until then the entry lives only in the reply handler's capture.
void NotificationBackend::sendMessageNotification(const QVariantMap &data) {
    auto *chat = data.value(u"chat"_s).value<QObject *>();
    if (!m_offersActions) {
        delete chat;
        return;
    }
    auto posted = std::make_shared<Posted>();
    posted->chat = chat;
    if (chat)
        chat->setParent(this);
    const QVariantMap hints{{u"urgency"_s, QVariant::fromValue(uchar(1))}, {u"category"_s, u"im.received"_s}};
    // The default action is the notification's own click: it opens the conversation.
    const QString open = tr("open_conversation_button");
    const QStringList actions{u"default"_s, open == QLatin1String("open_conversation_button") ? u"Open"_s : open};
    QDBusMessage notify = notificationsCall(u"Notify"_s);
    notify << QCoreApplication::applicationName() << uint(0) << QString()
           << data.value(u"maskedChatRoomName"_s).toString() << data.value(u"message"_s).toString() << actions
           << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    const QString owner = m_owner;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, posted, owner](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // An id from a former owner is as useless as an error, so both end with the handle deleted
        // and nothing filed.
        if (reply.isError() || owner != m_owner) {
            if (reply.isError())
                qWarning().noquote() << log().arg(u"Notify() failed: %1"_s.arg(reply.error().message()));
            if (posted->chat)
                posted->chat->deleteLater();
            return;
        }
        posted->id = reply.value();
        m_current.insert(posted->id, posted);
        emit notificationPosted(posted->id);
    });
}

// Serves the cores of all posted calls; sender() tells which one changed. An entry without an id
// cannot be closed at the service yet, so it is only marked, and the reply handler closes it.
void NotificationBackend::onCallStateChanged() {
    QObject *core = sender();
    const auto matches = [core](const std::shared_ptr<Posted> &posted) { return coreOf(posted->call) == core; };
    for (const auto &posted : m_pending) {
        if (matches(posted) && !isRinging(posted->call))
            posted->closeOnArrival = true;
    }
    // Iterates over a copied list because release() removes entries from m_current.
    const auto current = m_current.values();
    for (const auto &posted : current) {
        if (matches(posted) && !isRinging(posted->call)) {
            qDebug().noquote() << log().arg(u"Call ended, answered or error, remove toast"_s);
            release(posted, true);
        }
    }
}

void NotificationBackend::release(const std::shared_ptr<Posted> &posted, bool closeAtService) {
    // Comparing the entry as well as the id makes a second release harmless, even if the id has
    // since been given to another notification.
    if (!m_current.contains(posted->id) || m_current.value(posted->id) != posted)
        return;
    // Removed before the service is asked to close it, so the NotificationClosed that answers
    // finds no entry and notificationClosed is not emitted for closings made here.
    m_current.remove(posted->id);
    if (QObject *core = coreOf(posted->call))
        disconnect(core, nullptr, this, nullptr);
    // Deletion is deferred because callers may still be inside a signal of the handle's core or
    // hold its pointer.
    if (posted->call)
        posted->call->deleteLater();
    if (posted->chat)
        posted->chat->deleteLater();
    if (closeAtService)
        closeNotification(posted->id);
}

void NotificationBackend::closeNotification(uint id) {
    QDBusMessage close = notificationsCall(u"CloseNotification"_s);
    close << id;
    // No reply is awaited; send() queues the message on the connection whatever becomes of us.
    m_bus.send(close);
}

// An invoked action ends the notification whatever its key. For example, "accept" for id 7 opens
// the call window, answers and releases entry 7; if the call has stopped ringing, only the release
// happens.
void NotificationBackend::onActionInvoked(const QDBusMessage &message) {
    if (!fromOwner(message) || message.arguments().size() < 2)
        return;
    // The size check above makes at(0) and at(1) valid; at() must not be called beyond the end of
    // the list.
    const uint id = message.arguments().at(0).toUInt();
    const QString key = message.arguments().at(1).toString();
    const auto posted = m_current.value(id);
    if (!posted)
        return;
    qDebug().noquote() << log().arg(u"Action invoked on %1: %2"_s.arg(id).arg(key));
    if (posted->chat && key == u"default"_s)
        Utils::openChat(posted->chat);
    QObject *call = posted->call;
    if (call && isRinging(call)) {
        // The popup's path: the call window first, then the answer.
        if (key == u"accept"_s) {
            Utils::openCallsWindow(call);
            // The core's methods are invoked by name, so renaming lAccept or lDecline there would
            // fail at run time, not when compiling.
            QMetaObject::invokeMethod(coreOf(call), "lAccept", Q_ARG(bool, false));
        } else if (key == u"decline"_s) {
            QMetaObject::invokeMethod(coreOf(call), "lDecline");
        }
    }
    // Comes last since it schedules the deletion of the handles used above.
    release(posted, true);
}

void NotificationBackend::onNotificationClosed(const QDBusMessage &message) {
    if (!fromOwner(message) || message.arguments().size() < 2)
        return;
    const uint id = message.arguments().at(0).toUInt();
    const uint reason = message.arguments().at(1).toUInt();
    const auto posted = m_current.value(id);
    if (!posted)
        return;
    // Dismissed or expired: forgotten, the call rings on.
    release(posted, false);
    emit notificationClosed(id, reason);
}
