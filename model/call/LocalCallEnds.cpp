/*
 * Keeps a process-wide list of the calls that were ended from this side, which endedHere looks up
 * afterwards. Single ends and refusals run through ended, which notes the call, runs the SDK's
 * action and takes a fresh note back if that action fails. terminateAll and noteAll note the calls
 * in bulk and leave those notes in place.
 */
#include "LocalCallEnds.h"

#include "tool/thread/Thread.h"

#include <QString>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Weak: a call the SDK has let go drops out at the next note.
std::vector<std::weak_ptr<tavrel::Call>> &noted() {
    static std::vector<std::weak_ptr<tavrel::Call>> calls;
    return calls;
}
bool isNoted(const std::shared_ptr<tavrel::Call> &call) {
    const auto &calls = noted();
    return std::any_of(calls.cbegin(), calls.cend(), [&](const std::weak_ptr<tavrel::Call> &entry) {
        return entry.lock() == call;
    });
}
} // namespace

void LocalCallEnds::note(const std::shared_ptr<tavrel::Call> &call) {
    Thread::mustBeInTavrelThread(u"LocalCallEnds::note"_s);
    auto &calls = noted();
    calls.erase(std::remove_if(calls.begin(), calls.end(), [](const auto &entry) { return entry.expired(); }),
                calls.end());
    if (call && !isNoted(call))
        calls.push_back(call);
}

void LocalCallEnds::forget(const std::shared_ptr<tavrel::Call> &call) {
    auto &calls = noted();
    // Expired entries are swept along with the one asked for.
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [&](const auto &entry) { return entry.expired() || entry.lock() == call; }),
                calls.end());
}

int LocalCallEnds::terminate(const std::shared_ptr<tavrel::Call> &call) {
    return terminateWithErrorInfo(call, nullptr);
}

int LocalCallEnds::terminateWithErrorInfo(const std::shared_ptr<tavrel::Call> &call,
                                          const std::shared_ptr<const tavrel::ErrorInfo> &info) {
    // The lambda borrows call and info by reference, which holds because ended runs it before
    // returning and does not store it.
    return ended(call, [&] { return info ? call->terminateWithErrorInfo(info) : call->terminate(); });
}

int LocalCallEnds::decline(const std::shared_ptr<tavrel::Call> &call, tavrel::Reason reason) {
    return ended(call, [&] { return call->decline(reason); });
}

int LocalCallEnds::ended(const std::shared_ptr<tavrel::Call> &call, const std::function<int()> &end) {
    if (!call)
        return -1;
    // Noted before the SDK ends it: its listeners hear of the end later, from the core's
    // iterate, and none may meet it unnoted.
    const bool already = isNoted(call);
    note(call);
    const int result = end();
    // A first terminate that returns 0 leaves the call noted; if a second one returns -1, already
    // is true and the earlier note stays.
    if (result != 0 && !already)
        forget(call);
    return result;
}

int LocalCallEnds::terminateAll(const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return -1;
    // Calls that have already ended are passed over: the peer may have ended them, and a note
    // would make endedHere claim them.
    for (const auto &call : core->getCalls())
        if (call && !call->isEnded())
            note(call);
    return core->terminateAllCalls();
}

void LocalCallEnds::noteAll(const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return;
    for (const auto &call : core->getCalls())
        if (call && !call->isEnded())
            note(call);
}

bool LocalCallEnds::endedHere(const std::shared_ptr<tavrel::Call> &call) {
    Thread::mustBeInTavrelThread(u"LocalCallEnds::endedHere"_s);
    return call && isNoted(call);
}
