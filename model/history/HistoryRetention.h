// Deletes the call logs older than the retention in days, never a live call's; SDK thread.
#pragma once

#include "sdk/Core.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class HistoryRetention {
public:
    struct Entry {
        qint64 startedAt = 0; // seconds since the epoch
        bool live = false;    // the log of a call the SDK still holds
        std::function<bool()> removeLog; // true when the log is gone
    };
    struct Result {
        int removed = 0;
        int failed = 0; // expired entries not deleted, or 1 when the list or the clock failed
        bool skipped = false;
    };
    using EntrySource = std::function<std::vector<Entry>()>;
    using Clock = std::function<qint64()>;

    // Skipped with 0 or invalid days, or while a sweep runs: a deletion may call back into a
    // new sweep in the same thread. Each function is called once; an exception of either counts
    // as one failure, one of a removeLog as that entry's failure.
    Result sweep(int days, const EntrySource &entries, const Clock &clock);

    bool running() const { return m_running; }

private:
    bool m_running = false;
};

// The sweep over the core's whole history, judged at `now` (seconds since the epoch). A core
// that is absent or not On gives one failure and deletes nothing; the core's maximum number
// of call logs is always restored.
HistoryRetention::Result sweepCallHistory(HistoryRetention &retention, const std::shared_ptr<tavrel::Core> &core,
                                          int days, qint64 now);
