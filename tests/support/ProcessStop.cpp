#include "ProcessStop.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Generous: the machine may be loaded; nothing here is a timing check.
constexpr int GraceMs = 10000;

// The processes a process forked, and theirs: a server's workers (kamailio's) get no signal when
// their parent is killed, and would outlive the test.
void addDescendants(pid_t pid, QList<pid_t> &out) {
    const QDir tasks(u"/proc/%1/task"_s.arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + u"/children"_s));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            bool ok = false;
            const pid_t id = pid_t(child.trimmed().toInt(&ok));
            if (ok && id > 0 && !out.contains(id)) {
                out.append(id);
                addDescendants(id, out);
            }
        }
    }
}
} // namespace

void stopProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGCONT); // a paused process could not end
    process.terminate();
    if (!process.waitForFinished(GraceMs)) {
        QList<pid_t> descendants;
        addDescendants(pid_t(process.processId()), descendants);
        process.kill();
        process.waitForFinished(-1);
        for (const pid_t id : std::as_const(descendants))
            ::kill(id, SIGKILL);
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
