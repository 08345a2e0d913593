// Start-up timing for developers: the time from main to each step of the start and to the main
// window's first frame, written to standard error in one block when RURURAREZOV_STARTUP_TRACE
// is 1. Off by default, at the cost of one environment read. Any thread; a step marked on the
// thread that started the trace also gives that thread's processor time and waits since its
// step before, which tell its own work from waiting on others (a reply, the disk, a busy core).
#pragma once

#include <QByteArray>

class StartupTrace {
public:
    // Reads the switch and starts the clock; called first thing in main.
    static void start();
    static bool enabled();
    // Records a step at the current time; nothing when off, before start or after finish.
    static void mark(const char *step);
    // Records the last step, writes the block to standard error and hands it back (empty when
    // off or already finished); later marks are dropped.
    static QByteArray finish(const char *step);
};
