#include "tool/logger/StartupTrace.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>

#include <cstdio>
#include <mutex>

namespace {

struct Trace {
    std::mutex mutex;
    QElapsedTimer clock;
    bool enabled = false;
    bool finished = false;
    // Step name (a string literal of the caller) and nanoseconds since start.
    QList<QPair<const char *, qint64>> steps;
};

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
        t.steps.append({step, t.clock.nsecsElapsed()});
}

QByteArray StartupTrace::finish(const char *step) {
    Trace &t = trace();
    QByteArray block;
    {
        std::lock_guard lock(t.mutex);
        if (!t.enabled || t.finished || !t.clock.isValid())
            return {};
        t.steps.append({step, t.clock.nsecsElapsed()});
        t.finished = true;
        // Each line: time since main, time since the step before, the step.
        qint64 previous = 0;
        for (const auto &[name, at] : std::as_const(t.steps)) {
            block += QByteArray("startup: ") + QByteArray::number(double(at) / 1e6, 'f', 1) + " ms (+" +
                     QByteArray::number(double(at - previous) / 1e6, 'f', 1) + ") " + name + '\n';
            previous = at;
        }
    }
    // Straight to standard error: the numbers are the point, and the log's redaction would
    // mask them. The block holds step names and times only.
    std::fwrite(block.constData(), 1, size_t(block.size()), stderr);
    std::fflush(stderr);
    return block;
}
