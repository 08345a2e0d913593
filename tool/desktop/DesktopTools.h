// What the softphone needs of the Linux desktop beyond Qt: the dark palette and title bar,
// raising windows, the X11 window list, captures and icons for screen sharing, and holding the
// screen saver off (the QML singleton DesktopToolsCpp); GUI thread, the X11 functions any thread.
#pragma once

#include "tool/desktop/ScreenSaverDBus.h"
#include "tool/desktop/ScreenSaverXdg.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QVariantList>

class QWindow;

// The screen saver is held off while a call is live or a window is full screen: the service's
// inhibition first, `xdg-screensaver reset` every 30 s only while the service does not answer.
// Each X11 function opens its own display connection and closes it before it returns, so the
// image providers may call them from their loader threads.
class DesktopTools : public QObject {
    Q_OBJECT
    // Read: true while the screen saver may run. Written by the windows: false while one of them
    // is full screen, true when it leaves full screen.
    Q_PROPERTY(bool screenSaverStatus READ getScreenSaverStatus WRITE setScreenSaverStatus NOTIFY screenSaverStatusChanged)

public:
    // The largest icon side read from a window (pixels); a larger claim gives no icon.
    static constexpr int MaxIconSide = 1024;
    // The largest capture side; a larger window gives no capture.
    static constexpr int MaxCaptureSide = 16384;

    explicit DesktopTools(QObject *parent = nullptr,
                          QDBusConnection bus = QDBusConnection::sessionBus());
    // Lets the screen saver run again (the cookie goes back asynchronously).
    ~DesktopTools() override;

    bool getScreenSaverStatus() const { return m_screenSaverStatus; }
    // The full-screen reason: false while a window is full screen.
    void setScreenSaverStatus(bool status);
    // The call reason: true while any call is live.
    void setCallActive(bool active);
    bool callActive() const { return m_callActive; }

    ScreenSaverDBus &screenSaverDBus() { return m_dbus; }
    ScreenSaverXdg &screenSaverXdg() { return m_xdg; }

    // The application's dark palette.
    static void init();
    // The dark window-manager title bar ("_GTK_THEME_VARIANT" = "dark") under X11; else nothing.
    static void applyDarkTitleBar(QWindow *window);
    static bool isInForeground(const QWindow *window);
    // Raises and activates through Qt, then asks the window manager (_NET_ACTIVE_WINDOW) under X11.
    Q_INVOKABLE static void bringToFront(QWindow *window);

    // The window's contents; null when it cannot be read.
    static QImage takeScreenshot(quint64 windowId);
    // The first icon of the window's _NET_WM_ICON, alpha premultiplied; null when it has none,
    // when the property is shorter than it claims or when a side is 0 or above MaxIconSide.
    static QImage getWindowIcon(quint64 windowId);
    // {"name", "windowId"} for each window of _NET_CLIENT_LIST, in its order.
    static QVariantList getWindows();
    static void *getDisplayIndex(void *screenHandle) { return screenHandle; }
    static QRect getWindowGeometry(quint64 windowId);

signals:
    void screenSaverStatusChanged(bool status);

private:
    void applyReasons();
    void updateStatus();

    bool m_fullScreen = false;
    bool m_callActive = false;
    bool m_screenSaverStatus = true;
    ScreenSaverDBus m_dbus;
    ScreenSaverXdg m_xdg;
};
