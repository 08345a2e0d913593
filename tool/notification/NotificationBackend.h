// The client of the desktop's notification service (org.freedesktop.Notifications): a ringing
// call posted with Accept and Decline, closed when it stops ringing; GUI thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class QDBusServiceWatcher;

// Every call is asynchronous. The backend follows the owner of the service name: it offers
// itself (offersActions) only while the current owner answered GetCapabilities with "actions".
// Signals count only when they come from that owner and name an id it gave us; the ids of a
// previous owner are forgotten. A call that stops ringing before its id arrives is closed when
// the id arrives. Accept and Decline act only while the call still rings; a dismissal declines
// nothing.
class NotificationBackend : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    static constexpr const char *ServiceName = "org.freedesktop.Notifications";
    static constexpr const char *ServicePath = "/org/freedesktop/Notifications";

    explicit NotificationBackend(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~NotificationBackend() override;

    bool offersActions() const { return m_offersActions; }
    // The call's data map (Notifier's incoming-call map): "maskedDisplayName" is the body and
    // "call" the handle (a CallGui, taken over). Nothing when the service offers no actions.
    void sendCallNotification(const QVariantMap &data);
    // Messages of one conversation: the summary names it ("maskedChatRoomName"), the body is the
    // map's "message" (the text itself only when the user shows contents); no actions.
    void sendMessageNotification(const QVariantMap &data);
    void closeNotification(uint id);
    // Posted notifications whose id came and that are not closed yet.
    int currentCount() const { return int(m_current.size()); }

signals:
    void offersActionsChanged(bool offers);
    // A Notify reply arrived with the id (tests).
    void notificationPosted(uint id);
    void notificationClosed(uint id, uint reason);

private slots:
    void onActionInvoked(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);
    void onCallStateChanged();

private:
    struct Posted {
        QPointer<QObject> call; // the CallGui handle, owned here
        QPointer<QObject> chat; // the ChatGui handle of a message's conversation, owned here
        uint id = 0;            // 0 until the reply came
        bool closeOnArrival = false;
    };

    void followOwner(const QString &owner);
    void askCapabilities();
    // True when the message comes from the name's current owner.
    bool fromOwner(const QDBusMessage &message) const;
    bool isRinging(QObject *call) const;
    // Forgets the posted notification and asks the service to close it when it has an id.
    void release(const std::shared_ptr<Posted> &posted, bool closeAtService);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    QString m_owner;
    bool m_offersActions = false;
    // Posted by id, and those whose id has not arrived yet.
    QMap<uint, std::shared_ptr<Posted>> m_current;
    QList<std::shared_ptr<Posted>> m_pending;
};
