// How the do-not-disturb router announces an incoming call; SDK thread.
#pragma once

#include "sdk/Call.h"

#include <memory>

namespace Dnd {

class IncomingCallNotifier {
public:
    virtual ~IncomingCallNotifier() = default;
    virtual void showIncomingCall(const std::shared_ptr<tavrel::Call> &call) = 0;
};

} // namespace Dnd
