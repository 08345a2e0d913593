// What the engine learnt of each server it sent requests to; one thread (the engine's).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tavrel {

// The servers of a request are the elements of the list RFC 3263 resolves its next hop to, one
// per transport, address and port (the target, as the engine names it). A request goes to the
// next element when one fails it (section 4.3); each request resolves the list anew, so what
// a server did is kept here across requests:
// - a 503 with Retry-After: no request goes to it until then (RFC 3261 section 21.5.4);
// - a transport failure or a time-out: it is tried after the other elements for a while, so
//   that a server that died does not cost each request its failure (a Timer B, 32 s) again.
class TargetVerdicts {
public:
    static constexpr int64_t kFailedMs = 300000;

    void unavailable(const std::string &target, int64_t untilMs);
    void failed(const std::string &target, int64_t nowMs);
    bool isUnavailable(const std::string &target, int64_t nowMs) const;
    bool hasFailed(const std::string &target, int64_t nowMs) const;
    // Whole seconds (at least 1) until the first server unavailable now may be asked again; 0
    // when none is.
    int secondsUntilAvailable(int64_t nowMs) const;

private:
    struct Verdict {
        int64_t unavailableUntilMs = -1;
        int64_t failedUntilMs = -1;
    };
    void forgetPast(int64_t nowMs);
    std::map<std::string, Verdict> m_verdicts;
};

} // namespace tavrel
