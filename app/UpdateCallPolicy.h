// The application's record of whether new calls are blocked by the self-update; written in the
// GUI thread, read in the SDK thread.
#pragma once

#include <atomic>

struct UpdateCallPolicy {
    // True while the running version is below the minimum that may still place calls: no call
    // is placed or auto-answered and incoming calls are declined. Read across threads without a
    // lock, hence atomic.
    std::atomic<bool> newCallsBlocked{false};
};
