// Start-up of the program against a bare Qt Quick window with a focused field (the floor), in
// one run: the time from the process start to the first frame that shows the sign-in page with
// the user-name field focused (the floor: its field), as each reports it on standard error,
// on an X display of the benchmark's own, and the peak resident memory once it is up. The
// program starts in full (encrypted profile on a keyring of the benchmark's own bus); each
// iteration is a fresh process over the same home folder, so the first, which creates the
// profile, runs as a warm-up. The floor starts twice in each iteration, drawn by each scene
// graph the program chooses between (OpenGL, software), then the program, one after the
// other. The program's trace says which it chose; the floor drawn the same way is the one its
// figures are read against. At the end: the medians and their ratios to both floors.
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProcessStop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
struct Environment {
    QTemporaryDir home;
    PrivateSessionBus bus;
    QProcess xvfb;
    QString display;
    bool ready = false;

    Environment() {
        if (!home.isValid() || !bus.start() || !bus.startKeyring())
            return;
        for (int n = 140; n < 180 && display.isEmpty(); ++n) {
            if (QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(n)) || QFile::exists(u"/tmp/.X%1-lock"_s.arg(n)))
                continue;
            // As a desktop's server, which its other clients keep from resetting: left by its
            // last client, the server reset itself (30 to 170 ms), while the next start connected.
            xvfb.start(u"Xvfb"_s, {u":%1"_s.arg(n), u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s,
                                   u"-noreset"_s});
            if (!xvfb.waitForStarted(10000))
                return;
            display = u":%1"_s.arg(n);
        }
        for (int i = 0; i < 200 && !QFile::exists(u"/tmp/.X11-unix/X"_s + display.mid(1)); ++i)
            QThread::msleep(50);
        ready = !display.isEmpty();
    }
    ~Environment() {
        stopProcess(xvfb);
    }

    QProcessEnvironment processEnvironment() const {
        QProcessEnvironment env = bus.environment();
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.path() + u"/config"_s);
        env.insert(u"XDG_DATA_HOME"_s, home.path() + u"/data"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home.path() + u"/cache"_s);
        env.insert(u"DISPLAY"_s, display);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.remove(u"TAVREL_TEST_INSTANCE_ID"_s);
        env.insert(u"RURURAREZOV_STARTUP_TRACE"_s, u"1"_s);
        return env;
    }

    bool viewable(const QString &title) const {
        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        info.setProcessEnvironment(env);
        info.start(u"xwininfo"_s, {u"-name"_s, title});
        return info.waitForFinished(10000) && info.readAllStandardOutput().contains("IsViewable");
    }
};

Environment &environment() {
    static Environment env;
    return env;
}

// Peak resident set of a running process, in MiB.
double peakMiB(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// What the program and the floor print once their focused field is on screen.
const QByteArray ShownLine = "sign-in page shown, user name focused";

struct Samples {
    std::vector<double> seconds;
    std::vector<double> peakMiB;
    std::vector<QByteArray> traces;
};
std::map<QString, Samples> &samples() {
    static std::map<QString, Samples> all;
    return all;
}
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One start of a program to its focused field: the seconds it took, its peak memory and the
// start-up trace it wrote (the lines "startup: ..."); an empty answer when the field did not show.
struct Start {
    double seconds = 0;
    double peakMiB = 0;
    QByteArray trace;
};
std::optional<Start> startOnce(const QString &program, const QStringList &arguments) {
    Environment &env = environment();
    QProcess process;
    process.setProcessEnvironment(env.processEnvironment());
    process.setStandardOutputFile(QProcess::nullDevice());
    // The line that ends the clock comes on the standard error: waiting on the default channel,
    // the standard output sent nowhere, woke only at each 50 ms time-out, and every start was
    // read a whole number of those.
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    bool shown = false;
    QByteArray errors;
    double seconds = 0;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        process.waitForReadyRead(50);
        errors += process.readAllStandardError();
        if ((shown = errors.contains(ShownLine))) {
            seconds = double(clock.nsecsElapsed()) / 1e9;
            break;
        }
    }
    // Settled for a moment, as a user would see it.
    QThread::msleep(500);
    const double peak = peakMiB(process.processId());
    if (process.state() != QProcess::NotRunning) {
        ::kill(pid_t(process.processId()), SIGINT);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    if (!shown)
        return std::nullopt;
    errors += process.readAllStandardError();
    Start start{seconds, peak, {}};
    for (const QByteArray &line : errors.split('\n'))
        if (line.startsWith("startup: "))
            start.trace += line + '\n';
    return start;
}

// Which scene graph the program drew with, from its trace: true for software.
bool drewInSoftware(const QByteArray &trace) {
    return trace.contains("scene graph chosen: software");
}

// The medians of the floors and the program, and the program's as a ratio of each floor's.
void reportRatios() {
    const Samples &app = samples()[u"program"_s];
    if (app.seconds.empty())
        return;
    const double appMs = median(app.seconds) * 1000, appMiB = median(app.peakMiB);
    std::printf("\nMedians of %zu starts to the focused field (the program drew with %s):\n", app.seconds.size(),
                drewInSoftware(app.traces.front()) ? "software" : "OpenGL");
    std::printf("  program         %8.1f ms  %8.1f MiB\n", appMs, appMiB);
    for (const auto &[key, what] : {std::pair{u"floor_software"_s, "floor, software"},
                                    std::pair{u"floor_opengl"_s, "floor, OpenGL"}}) {
        const Samples &floor = samples()[key];
        if (floor.seconds.empty())
            continue;
        const double floorMs = median(floor.seconds) * 1000, floorMiB = median(floor.peakMiB);
        std::printf("  %-15s %8.1f ms  %8.1f MiB   program %.2f x, %+.1f MiB\n", what, floorMs, floorMiB,
                    appMs / floorMs, appMiB - floorMiB);
    }
    // Each step's median over all starts (its time since main and since the step before): one
    // start's trace moves with the load from step to step.
    struct Step {
        std::vector<double> sinceMain, sinceBefore, processor;
    };
    std::vector<QByteArray> order;
    std::map<QByteArray, Step> steps;
    for (const QByteArray &trace : app.traces) {
        for (const QByteArray &line : trace.split('\n')) {
            // "startup: 417.3 ms (+241.3) start-up job", a step of the main thread
            // "startup: 48.0 ms (+45.6, main thread 11.2 ms processor, 60 waits) Qt application"
            const int ms = line.indexOf(" ms (+"), close = line.indexOf(") ", ms);
            if (!line.startsWith("startup: ") || ms < 0 || close < 0)
                continue;
            const QByteArray name = line.mid(close + 2);
            const QList<QByteArray> figures = line.mid(ms + 6, close - ms - 6).split(',');
            if (!steps.count(name))
                order.push_back(name);
            Step &step = steps[name];
            step.sinceMain.push_back(line.mid(9, ms - 9).toDouble());
            step.sinceBefore.push_back(figures.value(0).toDouble());
            if (figures.size() > 1)
                step.processor.push_back(figures.value(1).trimmed().split(' ').value(2).toDouble());
        }
    }
    std::printf("\nEach step's median over the program's starts (since main, since the step before, and for\n"
                "a step of the main thread the processor time it used since its step before):\n");
    for (const QByteArray &name : order) {
        const Step &step = steps[name];
        const QByteArray processor =
            step.processor.empty() ? QByteArray(13, ' ') : QByteArray::number(median(step.processor), 'f', 1).rightJustified(8) + " ms";
        std::printf("  %8.1f ms  %+7.1f ms  %s  %s\n", median(step.sinceMain), median(step.sinceBefore),
                    processor.constData(), name.constData());
    }
    // The steps of the program's start closest to its median, as its trace wrote them.
    std::size_t closest = 0;
    for (std::size_t i = 1; i < app.seconds.size(); ++i)
        if (std::abs(app.seconds[i] * 1000 - appMs) < std::abs(app.seconds[closest] * 1000 - appMs))
            closest = i;
    std::printf("\nThe program's start closest to its median:\n%s", app.traces[closest].constData());
}

// RURU_BENCH_PROGRAM names another build of the program (a saved one, for a before/after
// comparison on the same machine state); by default the one built with the benchmark.
QString program() {
    const QString other = qEnvironmentVariable("RURU_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(RURU_PROGRAM) : other;
}

// Each iteration starts the floor in OpenGL, the floor in software and then the program, so
// that a change in the machine's load during the run weighs on all alike. The iteration's time
// is the program's.
void BM_StartFloorThenProgram(benchmark::State &state) {
    if (!environment().ready) {
        state.SkipWithError("no display, bus or keyring");
        return;
    }
    Samples &openGL = samples()[u"floor_opengl"_s];
    Samples &software = samples()[u"floor_software"_s];
    Samples &app = samples()[u"program"_s];
    const auto keep = [](Samples &into, const Start &start) {
        into.seconds.push_back(start.seconds);
        into.peakMiB.push_back(start.peakMiB);
        into.traces.push_back(start.trace);
    };
    for (auto _ : state) {
        const auto openGLStart = startOnce(QStringLiteral(RURU_FLOOR), {u"opengl"_s});
        const auto softwareStart = openGLStart ? startOnce(QStringLiteral(RURU_FLOOR), {u"software"_s}) : std::nullopt;
        const auto appStart = softwareStart ? startOnce(program(), {}) : std::nullopt;
        if (!appStart) {
            state.SkipWithError(softwareStart ? "the program's focused field did not show"
                                              : "the floor's focused field did not show");
            return;
        }
        keep(openGL, *openGLStart);
        keep(software, *softwareStart);
        keep(app, *appStart);
        state.SetIterationTime(appStart->seconds);
    }
    // The floor the program's own choice of scene graph sets, and both.
    const bool inSoftware = drewInSoftware(app.traces.front());
    const Samples &chosen = inSoftware ? software : openGL;
    state.counters["program_software"] = inSoftware ? 1 : 0;
    state.counters["floor_ms"] = median(chosen.seconds) * 1000;
    state.counters["floor_peak_MiB"] = median(chosen.peakMiB);
    state.counters["floor_opengl_ms"] = median(openGL.seconds) * 1000;
    state.counters["floor_opengl_peak_MiB"] = median(openGL.peakMiB);
    state.counters["floor_software_ms"] = median(software.seconds) * 1000;
    state.counters["floor_software_peak_MiB"] = median(software.peakMiB);
    state.counters["program_ms"] = median(app.seconds) * 1000;
    state.counters["peak_MiB"] = median(app.peakMiB);
}
} // namespace

BENCHMARK(BM_StartFloorThenProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The program's first start creates its profile: not part of what is measured.
    {
        Environment &env = environment();
        if (env.ready) {
            QProcess warm;
            warm.setProcessEnvironment(env.processEnvironment());
            warm.start(program(), {});
            for (int i = 0; i < 2400 && !env.viewable(u"RururarEzov"_s) && warm.state() == QProcess::Running; ++i)
                QThread::msleep(50);
            ::kill(pid_t(warm.processId()), SIGINT);
            warm.waitForFinished(30000);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    reportRatios();
    benchmark::Shutdown();
    return 0;
}
