// libre's event loop on a thread of its own, shared by the real engines of the process; any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct mqueue;

namespace tavrel {

// libre keeps one loop per process: the first engine starts it, the last one stops it. Every
// call into libre from another thread goes through run(), which holds the loop's thread lock
// and wakes the loop afterwards so that it sees new sockets and timers. libre's callbacks run
// on the loop thread with that lock held: they must never call run() (the lock is not
// recursive) and only hand copies of what they saw to their engine's queue.
class LibreLoop {
public:
    // The running loop, started when no engine holds it; null when libre cannot start.
    static std::shared_ptr<LibreLoop> acquire();
    ~LibreLoop();

    // Runs the function under the loop lock on the calling thread, then wakes the loop.
    void run(const std::function<void()> &fn);

private:
    LibreLoop() = default;
    bool start();

    std::thread m_thread;
    struct mqueue *m_wake = nullptr;
    bool m_started = false;
};

} // namespace tavrel
