/*
 * Gives the seconds a call or its group has run, from a process-wide list that holds one start
 * time per call. While a conference has two or more calls, each query takes the earliest start
 * known among them and writes it back to all of them. A call left alone later reads its start from
 * that list, so a group that was not queried while it stood leaves nothing to read.
 */
#include "GroupCallClock.h"

#include "sdk/Conference.h"
#include "tool/thread/Thread.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
struct Remembered {
    std::weak_ptr<tavrel::Call> call;
    int64_t groupStartMs = 0;
};

std::vector<Remembered> &remembered() {
    static std::vector<Remembered> entries;
    return entries;
}

// Needs a non-null call: an expired entry locks to null and would match a null one.
Remembered *find(const std::shared_ptr<tavrel::Call> &call) {
    for (auto &entry : remembered())
        if (entry.call.lock() == call)
            return &entry;
    return nullptr;
}

void remember(const std::shared_ptr<tavrel::Call> &call, int64_t startMs) {
    if (Remembered *entry = find(call)) {
        entry->groupStartMs = startMs;
        return;
    }
    auto &entries = remembered();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Remembered &e) { return e.call.expired(); }),
                  entries.end());
    entries.push_back({call, startMs});
}

// When the call connected, from its own running time: whole seconds, so at most a second late.
int64_t ownStartMs(const std::shared_ptr<tavrel::Call> &call, int64_t nowMs) {
    return nowMs - int64_t(call->getDuration()) * 1000;
}

int64_t steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int GroupCallClock::duration(const std::shared_ptr<tavrel::Call> &call) {
    return durationAt(call, steadyNowMs());
}

int GroupCallClock::durationAt(const std::shared_ptr<tavrel::Call> &call, int64_t nowMs) {
    Thread::mustBeInTavrelThread(u"GroupCallClock::duration"_s);
    if (!call)
        return 0;
    const int own = call->getDuration();
    const auto conference = call->getConference();
    // A conference of this device, with the calls of its members here (a meeting's focus is
    // one call: its own time is the meeting's).
    const auto members = conference ? conference->getCalls() : std::list<std::shared_ptr<tavrel::Call>>{};
    if (members.size() >= 2) {
        // With nowMs 100000 and two members running 30 s and 50 s, their starts are 70000 and
        // 50000; the earlier one is kept for both and the result is 50.
        int64_t start = own > 0 ? ownStartMs(call, nowMs) : nowMs;
        for (const auto &member : members) {
            if (!member)
                continue;
            if (const Remembered *entry = find(member))
                start = std::min(start, entry->groupStartMs);
            if (member->getDuration() > 0)
                start = std::min(start, ownStartMs(member, nowMs));
        }
        for (const auto &member : members)
            if (member)
                remember(member, start);
        return int(std::max<int64_t>(0, (nowMs - start) / 1000));
    }
    // Outside a group the larger value wins, so a remembered start can lengthen the call's own
    // time but not shorten it.
    if (const Remembered *entry = find(call))
        return int(std::max<int64_t>(own, (nowMs - entry->groupStartMs) / 1000));
    return own;
}
