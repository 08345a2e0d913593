// Writes a crash dump of the crashing thread into the crash database from the process's own
// signal handler, on an alternate stack; installed only while the kit runs. x86-64 and ARM64
// Linux; elsewhere install() does nothing.
#pragma once

#include <QString>

class CrashDumpWriter {
public:
    // Takes over SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP; the next crash leaves
    // <database>/<id>.dmp (owner-only) with its .meta beside it, then the process dies of its
    // signal. The loaded modules are read now. False when nothing was installed.
    static bool install(const QString &databasePath);
    // Gives the signals back to their earlier handlers.
    static void uninstall();
};
