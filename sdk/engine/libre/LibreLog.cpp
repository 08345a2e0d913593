/*
 * Decides per thread whether a line goes straight to LoggingService or into a shared queue. The
 * depth is thread-local, so it tells only of the calling thread's own enterLock and leaveLock
 * calls, which must pair up.
 */
#include "sdk/engine/libre/LibreLog.h"

#include "sdk/LoggingService.h"
#include "sdk/engine/Engine.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tavrel {

namespace {
thread_local int tLockDepth = 0;

struct Queued {
    LogLevel level;
    std::string line;
};

std::mutex s_queueMutex;
std::vector<Queued> s_queue;
} // namespace

void LibreLog::write(LogLevel level, const std::string &line) {
    if (!lockHeld()) {
        LoggingService::get()->write(Engine::kLogDomain, level, line);
        return;
    }
    std::lock_guard lock(s_queueMutex);
    s_queue.push_back({level, line});
}

void LibreLog::flush() {
    if (lockHeld())
        return;
    std::vector<Queued> lines;
    {
        std::lock_guard lock(s_queueMutex);
        // Swapped out so that the mutex is free during the writing: a line queued meanwhile does
        // not block and waits for the next flush.
        lines.swap(s_queue);
    }
    for (const auto &[level, line] : lines)
        LoggingService::get()->write(Engine::kLogDomain, level, line);
}

bool LibreLog::lockHeld() {
    return tLockDepth > 0;
}

void LibreLog::enterLock() {
    ++tLockDepth;
}

void LibreLog::leaveLock() {
    --tLockDepth;
}

} // namespace tavrel
