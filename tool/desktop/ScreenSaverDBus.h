// Holds the screen saver off through the session's org.freedesktop.ScreenSaver service; GUI thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

class QDBusPendingCallWatcher;

// Asynchronous: setScreenSaverStatus(false) sends one Inhibit and keeps the cookie that comes
// back; true sends UnInhibit with that cookie. The service is asked at /org/freedesktop/ScreenSaver
// first and at /ScreenSaver when the first path has no such object. What the caller wants may
// change while a reply is on its way: the reply is then squared with the wish (a cookie that
// arrives once nothing wants it is handed back at once), so there is never more than one
// inhibition and never a lost cookie.
class ScreenSaverDBus : public QObject {
    Q_OBJECT

public:
    static constexpr const char *ServiceName = "org.freedesktop.ScreenSaver";
    static constexpr const char *ServicePath = "/org/freedesktop/ScreenSaver";
    static constexpr const char *LegacyServicePath = "/ScreenSaver";

    explicit ScreenSaverDBus(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    // Hands a held cookie back (asynchronously: the message is queued on the connection).
    ~ScreenSaverDBus() override;

    // True while the screen saver may run: no cookie is held.
    bool screenSaverStatus() const { return !m_cookie.has_value(); }
    void setScreenSaverStatus(bool status);
    // False once the service could not be reached (absent, or neither path answers); true again
    // when an Inhibit succeeds.
    bool serviceAnswers() const { return m_serviceAnswers; }

signals:
    void screenSaverStatusChanged(bool status);
    // The service stopped or started answering.
    void serviceAnswersChanged(bool answers);

private:
    void sendInhibit(const QString &path);
    void onInhibitReply(QDBusPendingCallWatcher *watcher, const QString &path);
    void sendUnInhibit();
    void onUnInhibitReply(QDBusPendingCallWatcher *watcher, uint cookie);
    void setServiceAnswers(bool answers);

    QDBusConnection m_bus;
    bool m_wantInhibit = false;
    bool m_inhibitPending = false;
    bool m_unInhibitPending = false;
    // The path that answered last; the standard one until then.
    QString m_path;
    std::optional<uint> m_cookie;
    bool m_serviceAnswers = true;
};
