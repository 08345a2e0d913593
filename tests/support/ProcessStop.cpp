#include "ProcessStop.h"

#include <QProcess>
#include <csignal>
#include <sys/types.h>

namespace {
// Generous: the machine may be loaded; nothing here is a timing check.
constexpr int GraceMs = 10000;
} // namespace

void stopProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGCONT); // a paused process could not end
    process.terminate();
    if (!process.waitForFinished(GraceMs)) {
        process.kill();
        process.waitForFinished(-1);
    }
}
