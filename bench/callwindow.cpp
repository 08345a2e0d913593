// Frame times of the application's call window during a connected call on the simulated
// engine, with the statistics page open in its side panel and the call's statistics arriving
// every second: frames drawn, median, 99th percentile and longest frame (from the start of a
// frame to its end, sync, render and swap, on the thread that draws: the render loop is the one
// Qt picks for the program). Under an X server (run it with xvfb-run); the measurement lasts
// RURU_BENCH_SECONDS (60 by default). A figure, not a pass or fail.
#include "bench/SignedInBench.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
struct FrameFigures {
    size_t frames = 0;
    double p50Ms = 0, p99Ms = 0, longestMs = 0;
};

FrameFigures figuresOf(std::vector<double> times) {
    FrameFigures figures;
    figures.frames = times.size();
    if (times.empty())
        return figures;
    std::sort(times.begin(), times.end());
    auto at = [&](double fraction) { return times[std::min(times.size() - 1, size_t(fraction * double(times.size())))]; };
    figures.p50Ms = at(0.50);
    figures.p99Ms = at(0.99);
    figures.longestMs = times.back();
    return figures;
}

class CallWindowFrames : private SignedInBench {
public:
    bool run(int seconds, FrameFigures *figures) {
        if (!startApp(u"rurucallwindowbench"_s) || !connectedCall())
            return false;
        const QSharedPointer<App> &app = m_app;
        auto *window = qobject_cast<QQuickWindow *>(app->getCallsWindow());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        // The statistics page, opened as its header button opens it.
        QQmlExpression open(qmlContext(window), window, u"headerItem.togglePage(\"statsPanel\", statsPanel)"_s);
        open.evaluate();
        QQmlExpression shown(qmlContext(window), window, u"rightPanel.visible && rightPanel.loadedPageName()"_s);
        if (open.hasError() || shown.evaluate().toString() != u"statsPanel"_s)
            return false;
        // The call's statistics every second, as the media engine reports them.
        const auto sdkCall = inSdk([&] { return m_core->getCalls().front(); });
        int tick = 0;
        QTimer stats;
        QObject::connect(&stats, &QTimer::timeout, [&] {
            ++tick;
            inSdk([&] {
                tavrel::TestControl::fireStatsUpdated(sdkCall, 64.f + float(tick % 5), 63.f + float(tick % 7), float(tick % 3),
                                                      float(tick % 4) / 2.f, 2.f + float(tick % 9), 0.04f + float(tick % 3) / 100.f);
            });
        });
        stats.start(1000);
        QTest::qWait(3000); // settle: first frames, fonts, the first statistics

        // The frame's begin and end come on the thread that draws, the render thread of the
        // threaded loop: the times go through a lock, in a block the connections share.
        struct Frames {
            std::mutex lock;
            std::vector<double> times;
            QElapsedTimer frame; // the drawing thread's alone
        };
        const auto frames = std::make_shared<Frames>();
        QObject::connect(window, &QQuickWindow::beforeFrameBegin, window, [frames] { frames->frame.start(); },
                         Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::afterFrameEnd, window,
            [frames] {
                if (!frames->frame.isValid())
                    return;
                const double ms = double(frames->frame.nsecsElapsed()) / 1e6;
                const std::lock_guard locked(frames->lock);
                frames->times.push_back(ms);
            },
            Qt::DirectConnection);
        serveEventsFor(seconds * 1000);
        QObject::disconnect(window, &QQuickWindow::beforeFrameBegin, window, nullptr);
        QObject::disconnect(window, &QQuickWindow::afterFrameEnd, window, nullptr);
        stats.stop();
        {
            const std::lock_guard locked(frames->lock);
            *figures = figuresOf(frames->times);
        }
        inSdk([&] { m_core->terminateAllCalls(); });
        // The figures are taken; a call left over is said, as the next run would meet it.
        if (!QTest::qWaitFor([&] { return app->getCallList()->rowCount() == 0; }, 10000))
            qWarning("the call did not end within 10 s of its hang-up");
        stopApp();
        return true;
    }
};

void BM_CallWindowFrames(benchmark::State &state) {
    const int seconds = qEnvironmentVariableIntValue("RURU_BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("RURU_BENCH_SECONDS") : 60;
    for (auto _ : state) {
        FrameFigures figures;
        CallWindowFrames bench;
        if (!bench.run(seconds, &figures)) {
            state.SkipWithError("the call or the call window could not be set up");
            return;
        }
        state.counters["frames"] = double(figures.frames);
        state.counters["p50_ms"] = figures.p50Ms;
        state.counters["p99_ms"] = figures.p99Ms;
        state.counters["longest_ms"] = figures.longestMs;
    }
}
BENCHMARK(BM_CallWindowFrames)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char **argv) {
    // The render loop is Qt's choice, as in the program.
    return runSignedInBenchmarks(argc, argv);
}
