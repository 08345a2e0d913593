#include "tool/logger/StartupTrace.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>

#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/resource.h>

namespace {

// What the calling thread has used so far: processor time and the times it waited (blocked on
// a reply, a lock, the disk).
struct ThreadUse {
    qint64 processorNs = 0;
    long waits = 0;
};

ThreadUse threadUse() {
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    const auto ns = [](const timeval &t) { return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_usec) * 1000; };
    return {ns(use.ru_utime) + ns(use.ru_stime), use.ru_nvcsw};
}

struct Step {
    const char *name; // a string literal of the caller
    qint64 atNs;      // since start
    // Marked on the thread that started the trace (the main thread): its use by then.
    std::optional<ThreadUse> use;
};

struct Trace {
    std::mutex mutex;
    QElapsedTimer clock;
    bool enabled = false;
    bool finished = false;
    std::thread::id mainThread;
    ThreadUse startUse;
    QList<Step> steps;
};

std::optional<ThreadUse> mainThreadUse(const Trace &t) {
    return std::this_thread::get_id() == t.mainThread ? std::optional(threadUse()) : std::nullopt;
}

Trace &trace() {
    static Trace t;
    return t;
}

} // namespace

void StartupTrace::start() {
    Trace &t = trace();
    std::lock_guard lock(t.mutex);
    if (t.clock.isValid())
        return;
    t.enabled = qEnvironmentVariable("RURURAREZOV_STARTUP_TRACE") == QLatin1String("1");
    t.clock.start();
    t.mainThread = std::this_thread::get_id();
    t.startUse = threadUse();
}

bool StartupTrace::enabled() {
    Trace &t = trace();
    std::lock_guard lock(t.mutex);
    return t.enabled && !t.finished;
}

void StartupTrace::mark(const char *step) {
    Trace &t = trace();
    std::lock_guard lock(t.mutex);
    if (t.enabled && !t.finished && t.clock.isValid())
        t.steps.append({step, t.clock.nsecsElapsed(), mainThreadUse(t)});
}

QByteArray StartupTrace::finish(const char *step) {
    Trace &t = trace();
    QByteArray block;
    {
        std::lock_guard lock(t.mutex);
        if (!t.enabled || t.finished || !t.clock.isValid())
            return {};
        t.steps.append({step, t.clock.nsecsElapsed(), mainThreadUse(t)});
        t.finished = true;
        // Each line: time since main, time since the step before, the step. A step of the main
        // thread adds what that thread used since its step before: processor time and waits (on
        // a loaded machine the time since the step before is mostly the others' work).
        qint64 previous = 0;
        ThreadUse previousUse = t.startUse;
        for (const Step &each : std::as_const(t.steps)) {
            block += QByteArray("startup: ") + QByteArray::number(double(each.atNs) / 1e6, 'f', 1) + " ms (+" +
                     QByteArray::number(double(each.atNs - previous) / 1e6, 'f', 1);
            if (each.use) {
                block += ", main thread " +
                         QByteArray::number(double(each.use->processorNs - previousUse.processorNs) / 1e6, 'f', 1) +
                         " ms processor, " + QByteArray::number(qint64(each.use->waits - previousUse.waits)) + " waits";
                previousUse = *each.use;
            }
            block += QByteArray(") ") + each.name + '\n';
            previous = each.atNs;
        }
    }
    // Straight to standard error: the numbers are the point, and the log's redaction would
    // mask them. The block holds step names and times only.
    std::fwrite(block.constData(), 1, size_t(block.size()), stderr);
    std::fflush(stderr);
    return block;
}
