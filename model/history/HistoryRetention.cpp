#include "HistoryRetention.h"

#include "tool/privacy/PrivacyPolicy.h"

#include <set>
#include <string>

HistorySweepOutcome sweepCallHistory(HistoryRetention &retention, const std::shared_ptr<tavrel::Core> &core, int days,
                                     qint64 nowSecs) {
    HistorySweepOutcome outcome;
    if (!core || core->getGlobalState() != tavrel::GlobalState::On || days == 0 ||
        !PrivacyPolicy::validRetentionDays(days) || retention.m_running)
        return outcome;
    retention.m_running = true;

    std::set<std::string> live;
    for (const auto &call : core->getCalls()) {
        if (const auto log = call->getCallLog())
            live.insert(log->getCallId());
    }
    const int limit = core->getMaxCallLogs();
    core->setMaxCallLogs(-1);
    const auto logs = core->getCallLogs();
    core->setMaxCallLogs(limit);

    for (const auto &log : logs) {
        if (!log || live.count(log->getCallId()) || !PrivacyPolicy::expired(qint64(log->getStartDate()), nowSecs, days))
            continue;
        core->removeCallLog(log);
        if (core->findCallLogFromCallId(log->getCallId()))
            ++outcome.failed;
        else
            ++outcome.removed;
    }
    retention.m_running = false;
    return outcome;
}
