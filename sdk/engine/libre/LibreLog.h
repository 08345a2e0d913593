// The real engine's log lines, held back while libre's lock is held; any thread.
#pragma once

#include "sdk/Enums.h"

#include <string>

namespace tavrel {

// Log listeners are application code and may call the SDK; a call that enters libre waits for
// its thread lock, which the writer of a line on libre's loop thread (a callback, the TLS
// check) or inside LibreLoop::run holds: the listener would wait for ever. Such lines are queued
// and written by flush(), which the engine calls from the SDK thread with the lock released.
class LibreLog {
public:
    // Writes the line to the "mirello" domain now, or queues it while the lock is held.
    static void write(LogLevel level, const std::string &line);
    // Writes the queued lines in order; SDK thread, libre's lock not held.
    static void flush();
    // Whether the calling thread holds libre's lock as far as LibreLoop tells (its loop thread
    // always, another thread inside LibreLoop::run).
    static bool lockHeld();
    // LibreLoop marks the lock held and released on the calling thread (nested calls count).
    static void enterLock();
    static void leaveLock();
};

} // namespace tavrel
