// Window helpers of the desktop: bring a window to the front, tell whether it is there (the QML
// singleton DesktopToolsCpp); GUI thread.
// MINIMAL PLACEHOLDER of the desktop-integration tools: only the two operations the window
// helpers of the UI facade need and the dark palette, without the X11 activation message or the
// dark title bar, which the desktop integration adds.
#pragma once

#include <QObject>

class QWindow;

class DesktopTools : public QObject {
    Q_OBJECT

public:
    explicit DesktopTools(QObject *parent = nullptr);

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
};
