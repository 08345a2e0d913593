/*
 * Runs a callback periodically on an owned thread until the destructor raises the stop flag, wakes
 * the wait and joins.
 */
#include "sdk/engine/audio/FramePump.h"

namespace tavrel {

FramePump::FramePump(int periodMs, Frame frame)
    : m_period(periodMs > 0 ? periodMs : 20), m_frame(std::move(frame)), m_thread([this] { run(); }) {}

FramePump::~FramePump() {
    {
        // Without the lock the flag could change between run()'s check and its sleep, and the
        // wake-up be missed.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FramePump::run() {
    auto next = std::chrono::steady_clock::now() + m_period;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_wake.wait_until(lock, next, [this] { return m_stop; }))
            break;
        // Unlocked during the call, so the destructor can raise the flag meanwhile.
        lock.unlock();
        m_frame();
        lock.lock();
        const auto now = std::chrono::steady_clock::now();
        next += m_period;
        if (now > next + 10 * m_period)
            next = now + m_period;
    }
}

} // namespace tavrel
