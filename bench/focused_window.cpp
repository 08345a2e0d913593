// The idle cost of a window whose text field holds the focus, under an X server (run it with
// xvfb-run): the signed-in main window with the cursor in the dial field (/1) against a bare
// window of the same size holding only a field of the same kind (/0), in the same process with
// the application started behind both. Nothing changes on screen but the blinking cursor, so
// each frame is one blink: CPU, frames and wake-ups a second per thread kind, and the CPU time
// one frame costs on the render thread and on the software rasteriser's workers. BM_FrameCost
// draws frames back to back for the same per-frame figures over many frames. BM_FocusedIdle/2 is
// the main window in the background: shown, its field focused, another window active in front.
#include "bench/SignedInBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
QQuickItem *findItem(QQuickItem *item, const QString &name) {
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Per kind of thread (the software rasteriser's workers together): how often its threads went
// to sleep and were woken (voluntary context switches), and their CPU time in nanoseconds.
struct ThreadUse {
    qint64 wakeUps = 0;
    qint64 cpuNs = 0;
};
std::map<QString, ThreadUse> threadUse() {
    std::map<QString, ThreadUse> use;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + u"/status"_s));
        QFile schedstat(tasks.filePath(tid + u"/schedstat"_s));
        if (!status.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        QString kind;
        qint64 wakeUps = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                kind = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                wakeUps = line.mid(24).trimmed().toLongLong();
        }
        if (kind.startsWith(u"llvmpipe"_s))
            kind = u"llvmpipe workers"_s;
        if (tid.toLongLong() == QCoreApplication::applicationPid())
            kind = u"GUI thread"_s; // the software scene graph draws here
        use[kind].wakeUps += wakeUps;
        use[kind].cpuNs += schedstat.readAll().split(' ').first().toLongLong(); // time on a CPU
    }
    return use;
}

class FocusedWindow : private SignedInBench {
public:
    std::string failure;

    enum class Shown { BareWindow, MainWindow, MainWindowBehind };

    bool run(Shown shown, bool backToBack, benchmark::State &state) {
        const bool mainWindow = shown != Shown::BareWindow;
        if (!startApp(u"rurufocusedwindowbench"_s))
            return stop("the application did not start");
        auto *appWindow = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        if (!appWindow)
            return stop("no main window");
        QQuickWindow *window = appWindow;
        QQuickItem *field = nullptr;
        std::unique_ptr<QQuickWindow> bare;
        if (mainWindow) {
            window->show();
            if (!QTest::qWaitFor([&] { return (field = findItem(window->contentItem(), u"dialerNumberInput"_s)); }, 30000))
                return stop("no dial field");
        } else {
            const QSize size = appWindow->size();
            appWindow->hide();
            QQmlComponent component(m_app->getEngine());
            component.setData(QStringLiteral("import QtQuick\nimport Tavrel\n"
                                             "Window { width: %1; height: %2; visible: true; color: DefaultStyle.grey_1000\n"
                                             "  PrivacyTextField { objectName: \"field\"; anchors.centerIn: parent; width: 300;"
                                             " height: 53; focus: true } }")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .toUtf8(),
                              QUrl(u"qrc:/bench/FocusedWindowBench.qml"_s));
            bare.reset(qobject_cast<QQuickWindow *>(component.create()));
            if (!bare)
                return stop(qPrintable(component.errorString()));
            window = bare.get();
            field = findItem(window->contentItem(), u"field"_s);
        }
        if (!field || !QTest::qWaitForWindowExposed(window))
            return stop("the window was not shown");
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, 5000))
            return stop("the window did not become active");
        field->forceActiveFocus();
        std::unique_ptr<QQuickWindow> front;
        if (shown == Shown::MainWindowBehind) {
            // The agent works in another program: a window of its own takes the activation.
            QQmlComponent component(m_app->getEngine());
            component.setData("import QtQuick\nWindow { width: 200; height: 100; visible: true }",
                              QUrl(u"qrc:/bench/FrontWindowBench.qml"_s));
            front.reset(qobject_cast<QQuickWindow *>(component.create()));
            if (!front || !QTest::qWaitForWindowExposed(front.get()))
                return stop("the window in front was not shown");
            front->requestActivate();
            if (!QTest::qWaitForWindowActive(front.get(), 5000) || window->isActive())
                return stop("the window in front did not take the activation");
        }
        QTest::qWait(4000); // first frames, fonts, the sign-in's own changes
        if (shown != Shown::MainWindowBehind && !field->hasActiveFocus())
            return stop("the field has no focus");

        int frames = 0;
        const auto counted = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; },
                                              Qt::DirectConnection);
        QMetaObject::Connection next;
        if (backToBack) {
            next = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window] { window->update(); },
                                    Qt::QueuedConnection);
            window->update();
        }
        const auto before = threadUse();
        QElapsedTimer clock;
        clock.start();
        serveEventsFor(backToBack ? 5000 : 15000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        const auto after = threadUse();
        QObject::disconnect(counted);
        QObject::disconnect(next);

        double wakeUps = 0;
        double cpuNs = 0;
        for (const auto &[kind, use] : after) {
            const ThreadUse was = before.count(kind) ? before.at(kind) : ThreadUse{};
            const double rate = (use.wakeUps - was.wakeUps) / seconds;
            const double frameMs = (use.cpuNs - was.cpuNs) / 1e6 / std::max(1, frames);
            wakeUps += rate;
            cpuNs += use.cpuNs - was.cpuNs;
            if (rate >= 0.5 || frameMs >= 0.05)
                std::fprintf(stderr, "  %-20s %7.1f wake-ups/s %7.2f ms of CPU a frame\n", qPrintable(kind), rate, frameMs);
            if (kind == u"QSGRenderThread"_s)
                state.counters["render_thread_ms_per_frame"] = frameMs;
            if (kind == u"llvmpipe workers"_s)
                state.counters["rasteriser_ms_per_frame"] = frameMs;
            if (kind == u"GUI thread"_s)
                state.counters["gui_thread_ms_per_frame"] = frameMs;
        }
        const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        std::fprintf(stderr, "  drawn by the %s scene graph\n", software ? "software" : "OpenGL");
        state.counters["software_scene_graph"] = software ? 1 : 0;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["cpu_percent"] = cpuNs / 1e7 / seconds;
        state.counters["wakeups_per_s"] = wakeUps;
        front.reset();
        bare.reset();
        appWindow->hide();
        stopApp();
        return true;
    }

private:
    bool stop(const char *why) {
        failure = why;
        return false;
    }
};

void runFocusedWindow(benchmark::State &state, bool backToBack) {
    for (auto _ : state) {
        FocusedWindow bench;
        if (!bench.run(FocusedWindow::Shown(state.range(0)), backToBack, state)) {
            state.SkipWithError(bench.failure.c_str());
            return;
        }
    }
}
void BM_FocusedIdle(benchmark::State &state) {
    runFocusedWindow(state, false);
}
void BM_FrameCost(benchmark::State &state) {
    runFocusedWindow(state, true);
}
// One application per process: run each case in its own process (--benchmark_filter=Idle/1).
BENCHMARK(BM_FocusedIdle)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCost)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
