// The state of the call-history retention sweep and the sweep itself; SDK thread.
// Minimal implementation of the call-history service the core owner relies on; the
// call-history issue owns it.
#pragma once

#include "sdk/Core.h"

#include <QtGlobal>
#include <memory>

// Refuses a second sweep while one runs (a callback of the SDK inside a sweep may ask again).
class HistoryRetention {
public:
    bool running() const { return m_running; }

private:
    friend struct HistorySweepOutcome sweepCallHistory(HistoryRetention &, const std::shared_ptr<tavrel::Core> &, int,
                                                       qint64);
    bool m_running = false;
};

struct HistorySweepOutcome {
    int removed = 0;
    int failed = 0; // expired logs the SDK still finds after removal
};

// Removes every call log, not used by a live call, that PrivacyPolicy::expired finds older
// than the days at nowSecs (seconds since the epoch). The SDK's call-log limit is lifted while
// the history is listed. Both counts are 0 with 0 or invalid days, a core not On, or a sweep
// already running.
HistorySweepOutcome sweepCallHistory(HistoryRetention &retention, const std::shared_ptr<tavrel::Core> &core, int days,
                                     qint64 nowSecs);
