// Runs a step in a pass of the event loop of its own right after a window's next frame; GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <functional>

// A step that changes what a window shows (an answer's rows replacing a page of rows) is
// followed at once by the frame that shows it: a frame asked for starts without an idle wait
// (see SceneGraphChoice), and a running animation (the busy indicator shown while a search runs)
// keeps one asked for. Whatever else ran since the event loop last served its timers (the
// answer's taking over, an animation's frame) adds to the stretch of that step and its frame,
// and input waits for all of it. Started right after a frame, in a pass of its own, the step
// and its frame are the whole stretch; the work before it was served apart, input and timers
// between.
//
// One step waits at a time: a step asked while another waits runs the waiting one first, so
// steps run in the order they were asked and none is dropped. Without a window, or with one
// not exposed (no frame would come), a step runs at once. A frame that does not come within
// kLongestWaitMs (the window hidden meanwhile) lets the step run anyway.
class FramePacer : public QObject {
public:
    static constexpr int kLongestWaitMs = 100;

    explicit FramePacer(QObject *parent = nullptr);

    void setWindow(QQuickWindow *window);
    QQuickWindow *window() const { return m_window; }

    void afterNextFrame(std::function<void()> step);
    // Runs the waiting step now (nothing when none waits).
    void runWaiting();
    bool isWaiting() const { return bool(m_waiting); }

private:
    void onFrameSwapped();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swapped;
    std::function<void()> m_waiting;
    // The steps asked, and the one waiting (0: none): the waiting step runs from a queued call,
    // which skips a step that ran meanwhile.
    int m_asked = 0;
    int m_waitingFor = 0;
    QTimer m_longestWait;
};
