// The calls this program ended itself (a BYE, a CANCEL or a refusal of ours), whichever path asked
// it: the SDK reports a local end and a peer's in the same End state; SDK thread.
#pragma once

#include "sdk/Call.h"
#include "sdk/Core.h"
#include "sdk/ErrorInfo.h"

#include <functional>
#include <memory>

// Every local end goes through here (the call window's controls and shortcuts through the call's
// model, the command line's bye, the voicemail drop's hang-up, the shut-down), so that the call's
// screens can say who ended it. A call is noted for as long as the SDK keeps it.
class LocalCallEnds {
public:
    // Ends the call from here (CANCEL before the answer, BYE after, a refusal while it rings
    // in); the SDK's result (0 started, -1 not in a state to end).
    static int terminate(const std::shared_ptr<tavrel::Call> &call);
    static int terminateWithErrorInfo(const std::shared_ptr<tavrel::Call> &call,
                                      const std::shared_ptr<const tavrel::ErrorInfo> &info);
    // Refuses a call that rings in (486, 603 ..., as tavrel::Call::decline gives).
    static int decline(const std::shared_ptr<tavrel::Call> &call, tavrel::Reason reason);
    // Every call of the core.
    static int terminateAll(const std::shared_ptr<tavrel::Core> &core);
    // Every call of the core is about to be ended by the core's own stop (the program quits).
    static void noteAll(const std::shared_ptr<tavrel::Core> &core);
    // True when the call was ended from here.
    static bool endedHere(const std::shared_ptr<tavrel::Call> &call);

private:
    static void note(const std::shared_ptr<tavrel::Call> &call);
    static void forget(const std::shared_ptr<tavrel::Call> &call);
    // Runs the SDK's end with the call noted first; a call it could not end (already ended, its
    // peer's BYE came first) stays unnoted unless it was noted before.
    static int ended(const std::shared_ptr<tavrel::Call> &call, const std::function<int()> &end);
};
