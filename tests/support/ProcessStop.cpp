#include "ProcessStop.h"

#include <QProcess>
#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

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

void endWithStartingThread(QProcess &process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died between fork and prctl: then nobody would send the signal.
        if (::getppid() != parent)
            ::_exit(1);
    });
}
