// A clock for the update controller that moves only when the test says so; test thread.
#pragma once

#include "core/update/IClock.h"

#include <memory>

struct ManualClockTime {
    QDateTime now;
    QTimeZone zone = QTimeZone::utc();
};

// The controller owns the clock; the test keeps the shared time and moves it.
class ManualClock : public IClock {
public:
    explicit ManualClock(std::shared_ptr<ManualClockTime> time) : m_time(std::move(time)) {}
    QDateTime nowUtc() const override { return m_time->now.toUTC(); }
    QTimeZone timeZone() const override { return m_time->zone; }

private:
    std::shared_ptr<ManualClockTime> m_time;
};
