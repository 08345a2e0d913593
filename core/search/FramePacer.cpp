#include "FramePacer.h"

FramePacer::FramePacer(QObject *parent) : QObject(parent) {
    m_longestWait.setSingleShot(true);
    m_longestWait.setInterval(kLongestWaitMs);
    connect(&m_longestWait, &QTimer::timeout, this, &FramePacer::runWaiting);
}

void FramePacer::setWindow(QQuickWindow *window) {
    if (window == m_window)
        return;
    runWaiting();
    disconnect(m_swapped);
    m_window = window;
    if (window)
        // Heard at once where the GUI thread draws the frames (the software scene graph's
        // loop); from a render thread, queued to this object's thread, which also keeps the
        // handler from running while this object goes.
        m_swapped = connect(window, &QQuickWindow::frameSwapped, this, &FramePacer::onFrameSwapped);
}

void FramePacer::afterNextFrame(std::function<void()> step) {
    runWaiting();
    if (!m_window || !m_window->isExposed()) {
        step();
        return;
    }
    m_waiting = std::move(step);
    m_waitingFor = ++m_asked;
    m_longestWait.start();
    // A frame comes even when nothing else asks for one.
    m_window->update();
}

void FramePacer::onFrameSwapped() {
    // This object's thread: the step is served in a pass of its own, after the one that drew
    // the frame.
    const int asked = m_waitingFor;
    if (!asked)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, asked] {
            if (asked == m_waitingFor)
                runWaiting();
        },
        Qt::QueuedConnection);
}

void FramePacer::runWaiting() {
    if (!m_waiting)
        return;
    m_longestWait.stop();
    m_waitingFor = 0;
    const std::function<void()> step = std::move(m_waiting);
    m_waiting = nullptr;
    step();
}
