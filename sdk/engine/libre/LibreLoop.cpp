/*
 * Starts libre and its loop thread on the first acquire and hands the same loop to later callers
 * while one still holds it; the last holder's release stops the thread and closes libre. Other
 * threads get in through run(), which pairs libre's lock with LibreLog's mark of it.
 */
#include "sdk/engine/libre/LibreLoop.h"

#include "sdk/LoggingService.h"
#include "sdk/engine/libre/LibreHeaders.h"
#include "sdk/engine/libre/LibreLog.h"
#include "sdk/engine/libre/LibrePreDecoder.h"

#include <future>

namespace tavrel {

namespace {
std::mutex s_loopMutex;
std::weak_ptr<LibreLoop> s_loop;

void onWake(int, void *, void *) {}

void onStarted(void *arg) {
    static_cast<std::promise<void> *>(arg)->set_value();
}
} // namespace

std::shared_ptr<LibreLoop> LibreLoop::acquire() {
    std::lock_guard lock(s_loopMutex);
    if (auto loop = s_loop.lock())
        return loop;
    std::shared_ptr<LibreLoop> loop(new LibreLoop());
    if (!loop->start())
        return nullptr;
    s_loop = loop;
    return loop;
}

bool LibreLoop::start() {
    if (const int err = libre_init()) {
        LoggingService::get()->write("mirello", LogLevel::Error,
                                     "The SIP stack failed to start: " + std::to_string(err));
        return false;
    }
    if (mqueue_alloc(&m_wake, onWake, nullptr) != 0) {
        libre_close();
        return false;
    }
    // poll_setup runs unlocked at the start of re_main: nobody may enter the loop before a
    // first timer has fired inside it.
    std::promise<void> started;
    auto ready = started.get_future();
    struct tmr first;
    tmr_init(&first);
    tmr_start(&first, 0, onStarted, &started);
    // The loop thread holds libre's lock whenever our code runs on it.
    m_thread = std::thread([] {
        LibreLog::enterLock();
        re_main(nullptr);
    });
    ready.wait();
    // Entering waits until the loop thread gives up the lock, so onStarted has returned before
    // first and started leave the stack.
    re_thread_enter();
    tmr_cancel(&first);
    re_thread_leave();
    // Set last: after a failed start libre is already closed or never came up, and the destructor
    // must leave it alone.
    m_started = true;
    return true;
}

LibreLoop::~LibreLoop() {
    if (!m_started)
        return;
    re_thread_enter();
    re_cancel();
    // Wakes the loop so that it notices the cancel; otherwise the join could wait on an idle poll.
    mqueue_push(m_wake, 0, nullptr);
    re_thread_leave();
    m_thread.join();
    LibrePreDecoder::release();
    mem_deref(m_wake);
    libre_close();
}

void LibreLoop::run(const std::function<void()> &fn) {
    re_thread_enter();
    LibreLog::enterLock();
    fn();
    mqueue_push(m_wake, 0, nullptr);
    LibreLog::leaveLock();
    re_thread_leave();
}

} // namespace tavrel
