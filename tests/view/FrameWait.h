// TestCase's waitForRendering for the QML tests, without its race with the render thread;
// GUI thread.
#pragma once

#include <QObject>

class QQuickItem;

class FrameWait : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Asks the item's window for a frame and waits until one synchronised after the call is
    // drawn; false after the time-out or without a window.
    Q_INVOKABLE bool waitForRendering(QQuickItem *item, int timeoutMs = 5000);
};
