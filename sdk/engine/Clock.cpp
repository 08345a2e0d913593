/*
 * Gives the time in milliseconds either from the steady clock, whose zero is arbitrary so that
 * only differences between readings mean anything, or from a counter that starts at a chosen value
 * and moves only through advance().
 */
#include "sdk/engine/Clock.h"

#include <chrono>

namespace tavrel {

namespace {
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t start) : m_now(start) {}
    int64_t nowMs() const override { return m_now; }
    void advance(int64_t ms) override { m_now += ms; }

private:
    int64_t m_now;
};
} // namespace

int64_t Clock::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Clock::advance(int64_t) {}

std::shared_ptr<Clock> Clock::steady() {
    return std::make_shared<Clock>();
}

std::shared_ptr<Clock> Clock::manual(int64_t startMs) {
    return std::make_shared<ManualClock>(startMs);
}

} // namespace tavrel
