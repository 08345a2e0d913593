// Records the next crash of this process as a crash dump in the crash database, installed only
// while the kit runs: the crash handler program, started now, reads every thread of the crashed
// process by ptrace and writes the dump; where it cannot run or may not trace (a sandbox), the
// process writes the crashing thread's dump itself from its signal handler, on an alternate
// stack. x86-64 and ARM64 Linux; elsewhere install() does nothing.
#pragma once

#include <QString>

class CrashDumpWriter {
public:
    // Takes over SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP; the next crash leaves
    // <database>/<id>.dmp (owner-only) with its .meta beside it, whose first line names the
    // writer, then the process dies of its signal. The handler program at handlerPath is
    // started when it exists; the loaded modules are read now. False when nothing was installed.
    static bool install(const QString &databasePath, const QString &handlerPath);
    // Gives the signals back to their earlier handlers and ends the handler program.
    static void uninstall();
    // The running handler program's process id; 0 when none runs.
    static qint64 handlerPid();
};
