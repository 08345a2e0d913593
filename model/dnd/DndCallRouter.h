// Routes the core's incoming calls through do-not-disturb, auto-answer and the notifier; SDK thread.
// Minimal implementation of the call-centre service the core owner relies on: it offers
// each incoming call to the auto-answer decision and announces it when that declines. The
// do-not-disturb rules (favourites, 486 declines, suppressed announcements) belong to the
// call-centre features issue, which replaces this class behind the same operations.
#pragma once

#include "IncomingCallNotifier.h"

#include "sdk/Call.h"
#include "sdk/Core.h"

#include <functional>
#include <memory>

namespace Dnd {

class DndCallRouter {
public:
    using AutoAnswer = std::function<bool(const std::shared_ptr<tavrel::Call> &)>;

    // The notifier is kept by reference: its owner keeps it alive longer than the router.
    DndCallRouter(const std::shared_ptr<tavrel::Core> &core, IncomingCallNotifier &notifier, AutoAnswer autoAnswer);

    // IncomingReceived: offered to auto-answer, announced when not answered. Others: nothing.
    void onCallStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state);

private:
    std::weak_ptr<tavrel::Core> m_core;
    IncomingCallNotifier &m_notifier;
    AutoAnswer m_autoAnswer;
};

} // namespace Dnd
