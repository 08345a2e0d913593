// Window helpers of the desktop: bring a window to the front, tell whether it is there, hold the
// screen saver off (the QML singleton DesktopToolsCpp); GUI thread.
// MINIMAL PLACEHOLDER of the desktop-integration tools: only the two operations the window
// helpers of the UI facade need, the screen saver's inhibition a full-screen window asks for and
// the dark palette, without the X11 activation message or the dark title bar, which the desktop
// integration adds.
#pragma once

#include <QObject>
#include <optional>

class QDBusPendingCallWatcher;
class QWindow;

class DesktopTools : public QObject {
    Q_OBJECT
    // True while the screen saver may run; false holds it off through the session's screen
    // saver service (org.freedesktop.ScreenSaver Inhibit, UnInhibit when true again). Without
    // that service the value is kept and nothing is held.
    Q_PROPERTY(bool screenSaverStatus READ screenSaverStatus WRITE setScreenSaverStatus NOTIFY screenSaverStatusChanged)

public:
    explicit DesktopTools(QObject *parent = nullptr);
    // Lets the screen saver run again if this object held it off.
    ~DesktopTools() override;

    bool screenSaverStatus() const { return m_screenSaverStatus; }
    void setScreenSaverStatus(bool status);

    // Gives the application its dark palette (black canvas, white text, lime highlight), so
    // that what no style colours itself is dark as well. GUI thread.
    static void init();

    // Nothing for null; raises the window and requests its activation.
    Q_INVOKABLE static void bringToFront(QWindow *window);
    // True when the window exists, is exposed and is active.
    static bool isInForeground(const QWindow *window);
    // Placeholder of the dark title bar: only marks the window (dynamic property
    // "darkTitleBar"); the window manager hint comes with the desktop integration. Null: nothing.
    static void applyDarkTitleBar(QWindow *window);

signals:
    void screenSaverStatusChanged();

private:
    void inhibit();
    void uninhibit();
    void onInhibitReply(QDBusPendingCallWatcher *watcher);

    bool m_screenSaverStatus = true;
    // The service's cookie for our inhibition, while one holds.
    std::optional<uint> m_cookie;
    // The Inhibit call waiting for its cookie, if any.
    QDBusPendingCallWatcher *m_pendingInhibit = nullptr;
};
