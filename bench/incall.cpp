// Process CPU of the in-call view during a connected audio call: the same call for the same
// time with the centre view, keypad and quality light loaded in the stand-in call window, and
// with the window empty; the difference is what the view costs. Under an X server (run it
// with xvfb-run); each phase lasts RURU_BENCH_SECONDS (60 by default). Aim: under 1 % of a
// core, nothing animating or polling while it is not seen.
#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallGui.h"
#include "core/call/CallList.h"
#include "sdk/TestControl.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/PrivateSessionBus.h"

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
    QTest::qWait(seconds * 1000);
    return 100.0 * (processCpuSeconds() - before) / (clock.elapsed() / 1000.0);
}

class InCallCpu : private CoreModelFixture {
public:
    bool run(int seconds, double *withView, double *withoutView) {
        if (!makeProfile(u"ruruincallbench"_s, "[sip]\ndefault_proxy=0\n[proxy_0]\nreg_identity=sip:alice@example.org\n"
                                                 "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                                                 "[ui]\nrc_version=10\n"))
            return false;
        QSharedPointer<App> app(App::getInstance(), [](App *) {});
        if (!pairApp(app) || !QTest::qWaitFor([&] { return app->getCoreStarted() && app->getCallList(); }, 60000))
            return false;
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "bob", "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            party->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:bob@example.org", false));
        });
        if (!QTest::qWaitFor([&] { return app->getCallList()->rowCount() == 1; }, 10000))
            return false;
        const auto call = app->getCallList()->getSharedList<CallCore>().first();
        if (!QTest::qWaitFor([&] { return call->getState() == TavrelEnums::CallState::StreamsRunning; }, 10000))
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
        releaseApp(app);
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
    qputenv("QT_QPA_PLATFORM", "xcb");
    PrivateSessionBus bus;
    if (!bus.start() || !bus.startKeyring())
        return 1;
    bus.exportAddress();
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
