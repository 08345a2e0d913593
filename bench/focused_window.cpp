// The idle cost of a window whose text field holds the focus, under an X server (run it with
// xvfb-run), each case a process of its own measured from outside through /proc:
// BM_FocusedIdle/1 is the demo program signed in against the platform simulator (tests/job's
// world: scripts/demo with kamailio over TLS at both edges of the edge list), its main window
// active with the cursor in the dial field; /0 the floor, a bare program (startup_floor) drawing
// a window of the same size with one focused field in software, as the program draws under
// Xvfb; /2 the demo program with its main window in the background (the bare program's small
// window active in front), which no blink wakes. CPU and wake-ups a second of every thread of
// the process, printed per thread kind on the standard error.
// BM_FrameCost draws frames back to back in the application's own process (a bare window of the
// main window's size, bare_*, then the signed-in main window on the simulated engine, main_*),
// each frame a blink of the focused field's cursor with the pointer resting on the field: the
// CPU one blink costs on each drawing thread, and the items of each window.
#include "bench/SignedInBench.h"
#include "tests/job/JobWorld.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The main window's size on the benchmark's 1280 x 1024 screen: the floor draws one as large.
constexpr int kWindowWidth = 1259;
constexpr int kWindowHeight = 818;
constexpr int kSettleMs = 4000;   // first frames, fonts, the sign-in's own changes
constexpr int kMeasureMs = 20000; // forty blinks; the registrations' keep-alives come every few seconds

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

// Per kind of thread (the software rasteriser's workers together, a pool's threads together):
// how often its threads went to sleep and were woken (voluntary context switches), and their
// CPU time in nanoseconds.
struct ThreadUse {
    qint64 wakeUps = 0;
    qint64 cpuNs = 0;
};
using Use = std::map<QString, ThreadUse>;

Use threadUse(qint64 pid) {
    Use use;
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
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
        // Numbered threads of one kind ("Thread (pooled)", "QSGRenderThr2") together.
        kind.remove(QRegularExpression(u"[0-9]+$"_s));
        if (tid.toLongLong() == pid)
            kind = u"main thread"_s;
        use[kind].wakeUps += wakeUps;
        use[kind].cpuNs += schedstat.readAll().split(' ').first().toLongLong(); // time on a CPU
    }
    return use;
}

// Serves this process's events for the time (the world's notification service answers from
// them), asleep between.
void serveFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(qMax<qint64>(1, deadline.remainingTime())));
}

// The process's CPU and wake-ups over the time, per thread kind on the standard error, into the
// benchmark's counters.
bool measure(qint64 pid, int ms, benchmark::State &state) {
    const Use before = threadUse(pid);
    QElapsedTimer clock;
    clock.start();
    serveFor(ms);
    const Use after = threadUse(pid);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (after.empty())
        return false;
    double wakeUps = 0, cpuNs = 0;
    for (const auto &[kind, use] : after) {
        const ThreadUse was = before.count(kind) ? before.at(kind) : ThreadUse{};
        const double rate = double(use.wakeUps - was.wakeUps) / seconds;
        const double percent = double(use.cpuNs - was.cpuNs) / 1e7 / seconds;
        wakeUps += rate;
        cpuNs += double(use.cpuNs - was.cpuNs);
        if (rate >= 0.2 || percent >= 0.001)
            std::fprintf(stderr, "  %-24s %7.1f wake-ups/s %7.3f %% of a core\n", qPrintable(kind), rate, percent);
    }
    state.counters["cpu_percent"] = cpuNs / 1e7 / seconds;
    state.counters["wakeups_per_s"] = wakeUps;
    return true;
}

// A bare program of its own, drawing in software: the floor, or a window in front.
class BareProgram {
public:
    ~BareProgram() { stop(); }
    // On the display named, else on this process's.
    bool start(int width, int height, const QString &display = {}) {
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        if (!display.isEmpty())
            environment.insert(u"DISPLAY"_s, display);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(RURU_FLOOR), {u"software"_s, QString::number(width), QString::number(height)});
        if (!m_process.waitForStarted())
            return false;
        m_process.setReadChannel(QProcess::StandardError);
        // It says so once a frame showed its field focused.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            m_said += QString::fromUtf8(m_process.readAllStandardError());
            if (m_said.contains(u"user name focused"_s))
                return true;
        }
        return false;
    }
    qint64 pid() const { return m_process.processId(); }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
    QString m_said;
};

// The demo program's window that holds the item, as its inspection channel lists it (its
// size, whether it is active).
QJsonObject windowHolding(JobWorld &world, const QString &item) {
    const QString name = world.ask({{u"op"_s, u"find"_s}, {u"name"_s, item}}).value(u"window"_s).toString();
    const QJsonArray windows = world.ask({{u"op"_s, u"windows"_s}}).value(u"windows"_s).toArray();
    for (const QJsonValue &value : windows)
        if (!name.isEmpty() && value.toObject().value(u"name"_s).toString() == name)
            return value.toObject();
    return {};
}

bool eventually(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        serveFor(250);
    }
    return condition();
}

// The demo program signed in, its line registered over TLS, its main window shown with the cursor
// in the dial field; in front of it, when asked, another program's window holds the activation.
bool runDemoProgram(bool behind, benchmark::State &state, QString *error) {
    JobWorld world;
    if (!world.start(u"agent1"_s, error))
        return false;
    // Kamailio notes a saved binding so, naming the edge: the line's registration is in.
    const auto registered = [&] { return world.log(u"kamailio.log"_s).contains(u"SAVED <sip:agent1@"_s); };
    if (!eventually([&] { return world.shown(u"dialerNumberInput"_s) && registered(); }, 180000)) {
        *error = u"not signed in and registered: "_s + world.diagnostics().right(3000);
        return false;
    }
    const QJsonObject main = windowHolding(world, u"dialerNumberInput"_s);
    if (main.value(u"width"_s).toInt() != kWindowWidth || main.value(u"height"_s).toInt() != kWindowHeight)
        std::fprintf(stderr, "  the main window is %d x %d, the floor's %d x %d\n", main.value(u"width"_s).toInt(),
                     main.value(u"height"_s).toInt(), kWindowWidth, kWindowHeight);
    world.ask({{u"op"_s, u"focus"_s}, {u"name"_s, u"dialerNumberInput"_s}});
    if (!world.click(u"dialerNumberInput"_s) ||
        !eventually([&] { return world.property(u"dialerNumberInput"_s, u"activeFocus"_s).toBool(); }, 10000)) {
        *error = u"the dial field did not take the focus"_s;
        return false;
    }
    BareProgram front;
    if (behind) {
        // The agent works in another program: a window of its own, on the world's X server,
        // takes the activation.
        if (!front.start(200, 100, world.display())) {
            *error = u"the window in front did not show"_s;
            return false;
        }
        if (!eventually([&] { return !windowHolding(world, u"dialerNumberInput"_s).value(u"active"_s).toBool(); }, 10000)) {
            *error = u"the window in front did not take the activation"_s;
            return false;
        }
    }
    serveFor(kSettleMs);
    if (!behind && !world.property(u"dialerNumberInput"_s, u"activeFocus"_s).toBool()) {
        *error = u"the dial field lost the focus"_s;
        return false;
    }
    const qint64 pid = world.pidOf(u"rururarezov"_s);
    if (pid <= 0 || !measure(pid, kMeasureMs, state)) {
        *error = u"the program's threads could not be read"_s;
        return false;
    }
    state.counters["window_width"] = main.value(u"width"_s).toInt();
    state.counters["window_height"] = main.value(u"height"_s).toInt();
    front.stop();
    world.stop();
    return true;
}

void BM_FocusedIdle(benchmark::State &state) {
    for (auto _ : state) {
        QString error;
        bool done = false;
        if (state.range(0) == 0) {
            BareProgram floor;
            done = floor.start(kWindowWidth, kWindowHeight);
            if (!done)
                error = u"the bare program did not show its focused field"_s;
            else
                serveFor(kSettleMs);
            done = done && measure(floor.pid(), kMeasureMs, state);
        } else {
            done = runDemoProgram(state.range(0) == 2, state, &error);
        }
        if (!done) {
            state.SkipWithError(qPrintable(error.isEmpty() ? u"no figure"_s : error));
            return;
        }
    }
}

// Frames drawn back to back in the application's process, the application started once: a bare
// window of the main window's size holding one field of the same kind (bare_*), then the
// signed-in main window on the simulated engine (main_*); each frame shows or hides the field's
// cursor, as a blink does; the CPU one frame costs on each drawing thread.
class FrameCost : private SignedInBench {
public:
    std::string failure;

    bool run(benchmark::State &state) {
        if (!startApp(u"rurufocusedwindowbench"_s))
            return stop("the application did not start");
        auto *appWindow = qobject_cast<QQuickWindow *>(m_app->getMainWindow());
        if (!appWindow)
            return stop("no main window");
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
        std::unique_ptr<QQuickWindow> bare(qobject_cast<QQuickWindow *>(component.create()));
        if (!bare)
            return stop(qPrintable(component.errorString()));
        if (!drawBackToBack(bare.get(), findItem(bare->contentItem(), u"field"_s), "bare_", state))
            return false;
        bare.reset();
        appWindow->show();
        QQuickItem *field = nullptr;
        if (!QTest::qWaitFor([&] { return (field = findItem(appWindow->contentItem(), u"dialerNumberInput"_s)); }, 30000))
            return stop("no dial field");
        if (!drawBackToBack(appWindow, field, "main_", state))
            return false;
        appWindow->hide();
        stopApp();
        return true;
    }

private:
    bool drawBackToBack(QQuickWindow *window, QQuickItem *field, const std::string &prefix, benchmark::State &state) {
        if (!field || !QTest::qWaitForWindowExposed(window))
            return stop("the window was not shown");
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, 5000))
            return stop("the window did not become active");
        field->forceActiveFocus();
        QTest::qWait(kSettleMs);
        // The pointer rests on the field, as after the click that focused it: Qt Quick looks for
        // what it hovers after each frame that changed an item.
        QTest::mouseMove(window, field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint());
        QTest::qWait(100);
        reportItems(window, prefix, state);
        // Each frame shows the cursor or hides it, as a blink does; a frame asked for with
        // nothing changed draws nothing in software and times the loop alone.
        int frames = 0;
        const auto counted = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; },
                                              Qt::DirectConnection);
        const auto next = QObject::connect(window, &QQuickWindow::frameSwapped, field,
                                           [field] { field->setProperty("cursorVisible", !field->property("cursorVisible").toBool()); },
                                           Qt::QueuedConnection);
        field->setProperty("cursorVisible", !field->property("cursorVisible").toBool());
        const qint64 pid = QCoreApplication::applicationPid();
        const Use before = threadUse(pid);
        QElapsedTimer clock;
        clock.start();
        serveEventsFor(5000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const Use after = threadUse(pid);
        QObject::disconnect(counted);
        QObject::disconnect(next);
        std::fprintf(stderr, "  %swindow:\n", prefix.c_str());
        double cpuNs = 0;
        for (const auto &[kind, use] : after) {
            const ThreadUse was = before.count(kind) ? before.at(kind) : ThreadUse{};
            const double frameMs = double(use.cpuNs - was.cpuNs) / 1e6 / std::max(1, frames);
            cpuNs += double(use.cpuNs - was.cpuNs);
            if (frameMs >= 0.05)
                std::fprintf(stderr, "  %-24s %7.2f ms of CPU a frame\n", qPrintable(kind), frameMs);
            if (kind == u"QSGRenderThread"_s)
                state.counters[prefix + "render_thread_ms_per_frame"] = frameMs;
            if (kind == u"llvmpipe workers"_s)
                state.counters[prefix + "rasteriser_ms_per_frame"] = frameMs;
            if (kind == u"main thread"_s)
                state.counters[prefix + "gui_thread_ms_per_frame"] = frameMs;
        }
        const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        state.counters["software_scene_graph"] = software ? 1 : 0;
        state.counters[prefix + "frames_per_s"] = frames / seconds;
        state.counters[prefix + "cpu_ms_per_frame"] = cpuNs / 1e6 / std::max(1, frames);
        return true;
    }

    // The window's items: all, those drawn (visible), and those that take hover events, whose
    // ancestors the hover search after each frame walks into.
    static void reportItems(QQuickWindow *window, const std::string &prefix, benchmark::State &state) {
        int items = 0, shown = 0, hovering = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            ++items;
            shown += item->isVisible() ? 1 : 0;
            hovering += item->acceptHoverEvents() ? 1 : 0;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem());
        std::fprintf(stderr, "  %swindow: %d items, %d visible, %d taking hover\n", prefix.c_str(), items, shown, hovering);
        state.counters[prefix + "items"] = items;
        state.counters[prefix + "visible_items"] = shown;
        state.counters[prefix + "hover_items"] = hovering;
    }

    bool stop(const char *why) {
        failure = why;
        return false;
    }
};

void BM_FrameCost(benchmark::State &state) {
    for (auto _ : state) {
        FrameCost bench;
        if (!bench.run(state)) {
            state.SkipWithError(bench.failure.c_str());
            return;
        }
    }
}
// The idle cases each start a program of their own; the frame cost starts the application in
// this process, once.
BENCHMARK(BM_FocusedIdle)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCost)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv) {
    return runSignedInBenchmarks(argc, argv);
}
