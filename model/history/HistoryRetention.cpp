/*
 * Deletes the expired call logs of a core and counts how many went and how many could not be
 * deleted. sweepCallHistory hands sweep one function that lists the entries and one that gives the
 * time. Each entry brings its own removal function, so sweep decides on age and liveness alone and
 * does not touch the SDK itself.
 */
#include "HistoryRetention.h"

#include "tool/privacy/PrivacyPolicy.h"

#include <stdexcept>

namespace {

// Restores the core's call-log limit on every exit, also when the listing throws.
class CallLogLimitLift {
public:
    // The old limit is read while the members are initialised, before the body replaces it.
    explicit CallLogLimitLift(const std::shared_ptr<tavrel::Core> &core) : m_core(core), m_limit(core->getMaxCallLogs()) {
        m_core->setMaxCallLogs(-1);
    }
    ~CallLogLimitLift() { m_core->setMaxCallLogs(m_limit); }
    // A copy would write the limit back a second time, perhaps over a value set in the meantime.
    CallLogLimitLift(const CallLogLimitLift &) = delete;
    CallLogLimitLift &operator=(const CallLogLimitLift &) = delete;

private:
    std::shared_ptr<tavrel::Core> m_core;
    int m_limit;
};

bool removeCallLogById(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::CallLog> &log,
                       const std::string &callId) {
    // Without an id the removal could not be checked: the log is left as it is.
    if (callId.empty())
        return false;
    core->removeCallLog(log);
    return core->findCallLogFromCallId(callId) == nullptr;
}

std::vector<HistoryRetention::Entry> retentionEntriesOf(const std::shared_ptr<tavrel::Core> &core) {
    // sweep catches this exception and turns it into one failure with nothing removed.
    if (!core || core->getGlobalState() != tavrel::GlobalState::On)
        throw std::runtime_error("Call history is unavailable");
    std::list<std::shared_ptr<tavrel::CallLog>> logs;
    std::list<std::shared_ptr<tavrel::Call>> calls;
    {
        // The block ends the lift as soon as both lists are taken, so the limit is back before any
        // log is removed.
        CallLogLimitLift lift(core);
        logs = core->getCallLogs();
        calls = core->getCalls();
    }
    std::vector<std::shared_ptr<tavrel::CallLog>> liveLogs;
    for (const auto &call : calls) {
        if (const auto log = call ? call->getCallLog() : nullptr)
            liveLogs.push_back(log);
    }
    std::vector<HistoryRetention::Entry> entries;
    for (const auto &log : logs) {
        if (!log)
            continue;
        const std::string callId = log->getCallId();
        bool live = false;
        // A live log is recognised as the same object or by its id. Empty ids are not compared, or
        // each log without one would pass for live beside a live call that has none.
        for (const auto &liveLog : liveLogs)
            live = live || liveLog == log || (!callId.empty() && liveLog->getCallId() == callId);
        // The function holds the core and the log by value, so both outlive this listing until the
        // entry is gone.
        entries.push_back({qint64(log->getStartDate()), live,
                           [core, log, callId] { return removeCallLogById(core, log, callId); }});
    }
    return entries;
}

} // namespace

HistoryRetention::Result HistoryRetention::sweep(int days, const EntrySource &entries, const Clock &clock) {
    if (m_running || days == 0 || !PrivacyPolicy::validRetentionDays(days))
        return {0, 0, true};
    const bool wasRunning = m_running;
    m_running = true;
    // Its destructor puts the flag back on every exit, the early return below included; a flag
    // left true would make all later sweeps skip.
    struct Restore {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_running, wasRunning};

    qint64 now = 0;
    std::vector<Entry> list;
    try {
        now = clock();
        list = entries();
    } catch (...) {
        return {0, 1, false};
    }
    Result result;
    for (const Entry &entry : list) {
        // Entries passed over here count neither as removed nor as failed.
        if (entry.live || !PrivacyPolicy::expired(entry.startedAt, now, days))
            continue;
        bool gone = false;
        try {
            // An entry without a removal function counts as failed instead of throwing.
            gone = entry.removeLog && entry.removeLog();
        } catch (...) {
            gone = false;
        }
        if (gone)
            ++result.removed;
        else
            ++result.failed;
    }
    return result;
}

HistoryRetention::Result sweepCallHistory(HistoryRetention &retention, const std::shared_ptr<tavrel::Core> &core,
                                          int days, qint64 now) {
    return retention.sweep(
        days, [core] { return retentionEntriesOf(core); }, [now] { return now; });
}
