// Process CPU of the in-call view during a connected audio call: the same call for the same
// time with the centre view, keypad and quality light loaded in the stand-in call window, and
// with the window empty; the difference is what the view costs. Under an X server (run it
// with xvfb-run); each phase lasts RURU_BENCH_SECONDS (60 by default). Aim: under 1 % of a
// core, nothing animating or polling while it is not seen.
#include "bench/SignedInBench.h"
#include "core/call/CallGui.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Serves the event loop for the time and returns the process CPU used, in % of one core.
double cpuPercentOver(int seconds) {
    const double before = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    serveEventsFor(seconds * 1000);
    return 100.0 * (processCpuSeconds() - before) / (clock.elapsed() / 1000.0);
}

class InCallCpu : private SignedInBench {
public:
    bool run(int seconds, double *withView, double *withoutView) {
        if (!startApp(u"ruruincallbench"_s))
            return false;
        const QSharedPointer<App> &app = m_app;
        const auto call = connectedCall();
        if (!call)
            return false;
        if (auto *callsWindow = qobject_cast<QWindow *>(app->getCallsWindow()))
            callsWindow->hide(); // the application's own stand-in window stays out of both phases
        QQmlComponent component(app->getEngine(), QUrl(u"qrc:/bench/InCallTestWindow.qml"_s));
        auto *window = qobject_cast<QQuickWindow *>(component.create());
        if (!window)
            return false;
        auto *handle = new CallGui(call);
        QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
        window->setProperty("call", QVariant::fromValue(handle));
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        QTest::qWait(3000); // settle: first frames, fonts, the call's first statistics
        *withoutView = cpuPercentOver(seconds);
        QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, u"layout"_s));
        QTest::qWait(3000);
        // What the view holds: a video item means it draws frames.
        std::function<int(QQuickItem *)> videoItems = [&](QQuickItem *item) {
            int count = item->objectName() == u"cameraItem"_s && item->isVisible() ? 1 : 0;
            for (QQuickItem *child : item->childItems())
                count += videoItems(child);
            return count;
        };
        fprintf(stderr, "video items in the view: %d\n", videoItems(window->contentItem()));
        *withView = cpuPercentOver(seconds);
        delete window;
        delete handle;
        stopApp();
        return true;
    }
};

void BM_InCallViewCpu(benchmark::State &state) {
    const int seconds = qEnvironmentVariableIntValue("RURU_BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("RURU_BENCH_SECONDS") : 60;
    for (auto _ : state) {
        double withView = 0, withoutView = 0;
        InCallCpu bench;
        if (!bench.run(seconds, &withView, &withoutView)) {
            state.SkipWithError("the call or the window could not be set up");
            return;
        }
        state.counters["cpu_with_view_pct"] = withView;
        state.counters["cpu_without_view_pct"] = withoutView;
        state.counters["view_cost_pct"] = withView - withoutView;
    }
}
BENCHMARK(BM_InCallViewCpu)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
