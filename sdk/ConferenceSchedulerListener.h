// What a conference scheduler reports: its state and the invitations that failed; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/ConferenceScheduler.h"
#include "sdk/Listener.h"

#include <list>
#include <memory>

namespace tavrel {

// Every callback has an empty default and arrives from Core::iterate().
class ConferenceSchedulerListener : public Listener {
public:
    virtual void onStateChanged(const std::shared_ptr<ConferenceScheduler> &scheduler, ConferenceScheduler::State state) {}
    // The addresses whose invitation was not sent; empty when every one went.
    virtual void onInvitationsSent(const std::shared_ptr<ConferenceScheduler> &scheduler,
                                   const std::list<std::shared_ptr<Address>> &failedInvitations) {}
};

} // namespace tavrel
