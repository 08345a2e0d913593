// What the GUI benches share: their size settings, the GUI thread's longest busy slice, and
// percentiles of their figures.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace GuiSlices {

// Serves events in a loop that sleeps until something comes, as the application's does, until a
// frame's handler ends it through `current` or the time-out passes. QTest::qWait and qWaitFor
// sleep 10 ms at a time, and whatever came meanwhile (the answer, the update, the swap) waited.
inline void waitInSleepingLoop(QEventLoop *&current, int timeoutMs) {
    QEventLoop loop;
    current = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    current = nullptr;
}

// One frame at 60 Hz, the figures' yardstick.
constexpr double kFrameMs = 16.0;

// A size from the environment (RURU_BENCH_…), to shrink a run: a sanitizer build is many times
// slower.
inline int setting(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The longest stretch the GUI thread spent away from its event loop: a precise 1 ms timer on
// that thread, and the longest gap between two of its ticks (less the tick itself), with the
// thread's processor time in it (under load the rest of the gap is the thread waiting for a
// core, which no change to the program shortens). The
// dispatcher's awake/aboutToBlock pair is no measure: the GLib dispatcher signals awake once per
// source it serves, so work done before the last source of a pass went unseen.
class BusySlices : public QObject {
public:
    BusySlices() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double gap = m_clock.isValid() ? m_clock.nsecsElapsed() / 1e6 - 1.0 : 0;
            const double now = monotonicSeconds();
            const double cpu = threadCpuMs();
            if (gap > m_longestMs) {
                m_longestMs = gap;
                m_longestCpuMs = cpu - m_lastTickCpuMs;
                m_longestFrom = m_lastTick;
                m_longestTo = now;
            }
            m_lastTick = now;
            m_lastTickCpuMs = cpu;
            m_clock.start();
        });
        m_timer.start();
    }
    void reset() {
        m_longestMs = 0;
        m_longestCpuMs = 0;
        m_longestFrom = m_longestTo = 0;
        m_clock.start();
    }
    // Where the longest stretch lay, in seconds of the monotonic clock (as `perf record -k mono`
    // stamps its samples), to find it in a profile.
    double longestFrom() const { return m_longestFrom; }
    double longestTo() const { return m_longestTo; }
    // With the stretch still running since the last tick.
    double longestMs() const { return std::max(m_longestMs, m_clock.nsecsElapsed() / 1e6 - 1.0); }
    // The GUI thread's processor time in the longest stretch, in ms.
    double longestCpuMs() const {
        return m_clock.nsecsElapsed() / 1e6 - 1.0 > m_longestMs ? threadCpuMs() - m_lastTickCpuMs : m_longestCpuMs;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longestMs = 0;
    double m_longestCpuMs = 0;
    double m_lastTick = 0;
    double m_lastTickCpuMs = threadCpuMs();
    double m_longestFrom = 0;
    double m_longestTo = 0;

    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    static double monotonicSeconds() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
};

inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace GuiSlices
