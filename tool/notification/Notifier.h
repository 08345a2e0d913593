// The desktop notifier: announces incoming calls by a popup window on every screen, or by the
// desktop's notification service when it offers actions; requests in the SDK thread, windows in
// the GUI thread.
#pragma once

#include "sdk/Call.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "tool/notification/INotifierPort.h"
#include "tool/thread/AbstractObject.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <list>
#include <memory>

class NotificationBackend;
class QQmlComponent;
class QQmlEngine;
class QQuickWindow;
class QScreen;

// Popups: one window per screen from the scene of the request's type, bottom-right of the
// screen's available area, stacked upward; more than MaxLivePopups live windows refuse a request.
// Each window goes once: after its lifetime, when the scene asks, or when it is closed.
class Notifier : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    enum NotificationType { ReceivedMessage = 0, ReceivedCall = 1 };
    Q_ENUM(NotificationType)

    struct Notification {
        QString filename;
        int displayTimeS = 0;
        // 1: a lifetime of 30000 ms whatever the display time.
        int flag = 0;
    };
    static const QHash<int, Notification> Notifications;
    static constexpr const char *NotificationsPath = "qrc:/qt/qml/Tavrel/view/Control/Popup/Notification/";
    static constexpr const char *NotificationPropertyData = "notificationData";
    static constexpr const char *NotificationPropertyTimer = "__timer";
    // Requests are refused while more windows than this are live.
    static constexpr int MaxLivePopups = 4;
    static constexpr int OnScreenFallbackMs = 500;

    // For tests: a notifier without the port's SDK side. The engine makes the windows; the
    // backend (may be null) posts desktop notifications when its service offers actions.
    Notifier(QQmlEngine *engine, INotifierPort *port, NotificationBackend *backend = nullptr);
    // Only for code that overrides the two requests (tests of the SDK thread's callers).
    explicit Notifier(QObject *parent = nullptr);
    ~Notifier() override;

    // SDK thread. An incoming call to announce (or to hand to the called account's own rules).
    virtual void notifyReceivedCall(const std::shared_ptr<tavrel::Call> &call);
    // SDK thread. Messages of one chat room; the list may be empty.
    virtual void notifyReceivedMessages(const std::shared_ptr<tavrel::ChatRoom> &room,
                                        const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages);

    // GUI thread: the announcement of a prepared call (what notifyReceivedCall hands over);
    // callOnScreen follows with the call's SIP Call-ID.
    void announceCall(const INotifierPort::IncomingCall &call, const QString &callId = {});
    // GUI thread: the end of notifyReceivedMessages (the conversation's rules and the popup).
    void announceMessages(const std::shared_ptr<tavrel::ChatRoom> &room, const QString &text, const QString &sender,
                          const INotifierPort::Conversation &chat);
    // GUI thread: one window per screen, listed in made when given; false when refused by the cap.
    bool createNotification(NotificationType type, QVariantMap data, QList<QQuickWindow *> *made = nullptr);
    void showNotification(QQuickWindow *window, int timeout);

    int liveCount() const;
    // For tests: lifetimes shortened to this many ms (0: the table's).
    void setLifetimeOverrideMs(int ms) { m_lifetimeOverrideMs = ms; }
    // For tests: the wait for a popup's first frame before callOnScreen comes without it.
    void setOnScreenFallbackMs(int ms) { m_onScreenFallbackMs = ms; }
    // False when a scene did not compile at construction.
    bool scenesValid() const { return m_scenesValid; }

public slots:
    void deleteNotification(const QVariant &notification);
    void deleteNotificationOnTimeout(const QVariant &notification);

private slots:
    void onWindowClosing();

signals:
    // A window was placed and shown (tests, renders).
    void notificationShown(QQuickWindow *window);
    // An incoming call was announced to the user (by popup or desktop notification): a call the
    // do-not-disturb routing turned away never is. The call's SIP Call-ID.
    void callAnnounced(const QString &callId);
    // An announced call's popup drew its first frame, in a later turn of the event loop: what
    // builds a window for the ringing call waits for it, so the popup is not drawn only after
    // that build. Also when the desktop's service took the announcement, when no popup could be
    // made, and OnScreenFallbackMs after the popups were made if none drew (a window the
    // display never exposes).
    void callOnScreen(const QString &callId);

private:
    void place(QObject *object, QScreen *screen, NotificationType type);
    // callOnScreen once, at the first frame of any of the windows (none: in the next turn).
    void reportOnScreen(const QString &callId, const QList<QQuickWindow *> &windows);
    // SDK thread: the notification text of one unread message (its file, its texts or its
    // invitation), empty when it has none.
    QString messageText(const tavrel::ChatMessage &message) const;

    QPointer<QQmlEngine> m_engine;
    INotifierPort *m_port = nullptr;
    QPointer<NotificationBackend> m_backend;
    QList<QQmlComponent *> m_components;
    bool m_scenesValid = true;
    mutable QMutex m_mutex;
    int m_liveCount = 0;
    QHash<QString, int> m_stackOffsets;
    int m_lifetimeOverrideMs = 0;
    int m_onScreenFallbackMs = OnScreenFallbackMs;
};
