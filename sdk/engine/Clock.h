// The monotonic time of a core and its engine, in milliseconds; SDK thread.
#pragma once

#include <cstdint>
#include <memory>

namespace tavrel {

// The steady clock; the test control face swaps in a manual one so that timers (transaction
// time-outs, registration refresh) run without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() const;

    static std::shared_ptr<Clock> steady();
    // A clock that moves only when advanced.
    static std::shared_ptr<Clock> manual(int64_t startMs = 0);
    // Moves a manual clock; does nothing on the steady one.
    virtual void advance(int64_t ms);
};

} // namespace tavrel
