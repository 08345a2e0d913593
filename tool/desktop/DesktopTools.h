// Window helpers of the desktop: bring a window to the front, tell whether it is there (the QML
// singleton DesktopToolsCpp); GUI thread.
// MINIMAL PLACEHOLDER of the desktop-integration tools: only the two operations the window
// helpers of the UI facade need, without the X11 activation message, the dark title bar or the
// palette, which the desktop-integration issue adds.
#pragma once

#include <QObject>

class QWindow;

class DesktopTools : public QObject {
    Q_OBJECT

public:
    explicit DesktopTools(QObject *parent = nullptr);

    // Nothing for null; raises the window and requests its activation.
    Q_INVOKABLE static void bringToFront(QWindow *window);
    // True when the window exists, is exposed and is active.
    static bool isInForeground(const QWindow *window);
    // Placeholder of the dark title bar: only marks the window (dynamic property
    // "darkTitleBar"); the window manager hint comes with the desktop integration. Null: nothing.
    static void applyDarkTitleBar(QWindow *window);
};
