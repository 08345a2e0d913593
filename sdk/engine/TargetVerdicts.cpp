#include "sdk/engine/TargetVerdicts.h"

#include <algorithm>

namespace tavrel {

void TargetVerdicts::unavailable(const std::string &target, int64_t untilMs) {
    Verdict &verdict = m_verdicts[target];
    verdict.unavailableUntilMs = std::max(verdict.unavailableUntilMs, untilMs);
}

void TargetVerdicts::failed(const std::string &target, int64_t nowMs) {
    forgetPast(nowMs);
    m_verdicts[target].failedUntilMs = nowMs + kFailedMs;
}

bool TargetVerdicts::isUnavailable(const std::string &target, int64_t nowMs) const {
    const auto it = m_verdicts.find(target);
    return it != m_verdicts.end() && it->second.unavailableUntilMs > nowMs;
}

bool TargetVerdicts::hasFailed(const std::string &target, int64_t nowMs) const {
    const auto it = m_verdicts.find(target);
    return it != m_verdicts.end() && it->second.failedUntilMs > nowMs;
}

int TargetVerdicts::secondsUntilAvailable(int64_t nowMs) const {
    int64_t first = -1;
    for (const auto &[target, verdict] : m_verdicts)
        if (verdict.unavailableUntilMs > nowMs)
            first = first < 0 ? verdict.unavailableUntilMs : std::min(first, verdict.unavailableUntilMs);
    return first < 0 ? 0 : int(std::max<int64_t>(1, (first - nowMs + 999) / 1000));
}

void TargetVerdicts::forgetPast(int64_t nowMs) {
    std::erase_if(m_verdicts, [nowMs](const auto &entry) {
        return entry.second.unavailableUntilMs <= nowMs && entry.second.failedUntilMs <= nowMs;
    });
}

} // namespace tavrel
