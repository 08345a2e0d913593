/*
 * Takes one meeting at a time through allocation, update, cancellation and invitation. m_info is
 * the working copy and m_state the step reached; both change at once, while listeners hear of a
 * change through later(), which posts to the core. An operation sets its interim state directly
 * and leaves the final Ready or Error to a posted step or to the factory's answer. setState() is
 * the common exit: it stores the meeting on Ready, then reports. Posted steps and callbacks hold
 * the scheduler weakly, so one that was dropped meanwhile is not touched.
 */
#include "sdk/ConferenceScheduler.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceParams.h"
#include "sdk/ConferenceSchedulerListener.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/conference/FocusAllocation.h"
#include "sdk/conference/InvitationDelivery.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/RandomToken.h"

#include <algorithm>

namespace tavrel {

namespace {
void logScheduler(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, "Conference scheduler: " + text);
}
} // namespace

std::shared_ptr<ConferenceScheduler> Core::createConferenceScheduler() {
    return ConferenceScheduler::create(selfAs<Core>());
}

std::shared_ptr<ConferenceScheduler> ConferenceScheduler::create(const std::shared_ptr<Core> &core) {
    auto scheduler = std::shared_ptr<ConferenceScheduler>(new ConferenceScheduler());
    scheduler->m_core = core;
    // The default account is taken once, here. A later change of the core's default does not reach
    // this scheduler; setAccount() does.
    scheduler->m_account = core ? core->getDefaultAccount() : nullptr;
    return scheduler;
}

// Defined here because the header only declares FocusAllocation, and destroying the unique_ptr
// needs the whole type.
ConferenceScheduler::~ConferenceScheduler() = default;

void ConferenceScheduler::addListener(const std::shared_ptr<ConferenceSchedulerListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ConferenceScheduler::removeListener(const std::shared_ptr<ConferenceSchedulerListener> &listener) {
    m_listeners.remove(listener);
}

// Posts fn to the core and runs it only if the scheduler still exists by then. Without a core fn
// is dropped, so neither the follow-up state nor any report arrives.
void ConferenceScheduler::later(std::function<void(ConferenceScheduler &)> fn) {
    auto core = m_core.lock();
    if (!core)
        return;
    std::weak_ptr<ConferenceScheduler> weak = selfAs<ConferenceScheduler>();
    core->post([weak, fn = std::move(fn)]() {
        if (auto self = weak.lock())
            fn(*self);
    });
}

void ConferenceScheduler::report(
    std::function<void(ConferenceSchedulerListener &, const std::shared_ptr<ConferenceScheduler> &)> fn) {
    later([fn = std::move(fn)](ConferenceScheduler &self) {
        auto shared = self.selfAs<ConferenceScheduler>();
        // Walks a copy, so a callback may add or remove listeners. The second look at m_listeners
        // skips one that an earlier callback of this round removed; one added during the round
        // waits for the next report.
        for (const auto &listener : std::list(self.m_listeners))
            if (std::find(self.m_listeners.begin(), self.m_listeners.end(), listener) != self.m_listeners.end())
                fn(*listener, shared);
    });
}

void ConferenceScheduler::setState(State state) {
    m_state = state;
    // A meeting made or changed is kept in the profile before anyone hears of it (a cancelled
    // one was kept when cancelled).
    if (state == State::Ready && m_storeWhenReady && m_info && m_info->getUri())
        if (auto core = m_core.lock())
            core->storeConferenceInformation(*m_info);
    // The state is captured by value: each listener is told of this change even if m_state has
    // moved on before the report runs. Setting the same state twice reports twice.
    report([state](ConferenceSchedulerListener &l, const auto &self) { l.onStateChanged(self, state); });
}

std::shared_ptr<const Address> ConferenceScheduler::factoryAddress() const {
    if (!m_account || !m_account->getParams())
        return nullptr;
    return m_account->getParams()->getConferenceFactoryAddress();
}

void ConferenceScheduler::setInfo(const std::shared_ptr<const ConferenceInfo> &info) {
    if (!info) {
        logScheduler(LogLevel::Warning, "no meeting to schedule");
        setState(State::Error);
        return;
    }
    // Works on a copy, so the states and address set below do not show in the caller's object.
    m_info = info->clone();
    // An earlier cancelConference() left this false; the new meeting has to be stored again on
    // Ready.
    m_storeWhenReady = true;
    if (m_info->getUri()) {
        // The meeting exists: the server takes the new description.
        m_info->setState(ConferenceInfo::State::Updated);
        setState(State::Updating);
        // Ready comes in a posted step, so getState() gives Updating when setInfo() returns.
        later([](ConferenceScheduler &self) { self.setState(State::Ready); });
        return;
    }
    const auto factory = factoryAddress();
    if (!factory || !factory->isValid()) {
        logScheduler(LogLevel::Warning, "the account has no conference factory: no meeting address");
        // Listeners see AllocationPending and then Error, the same pair as when the factory
        // refuses.
        setState(State::AllocationPending);
        later([](ConferenceScheduler &self) { self.setState(State::Error); });
        return;
    }
    setState(State::AllocationPending);
    if (auto core = m_core.lock(); core && !core->engine().allocatesMeetingsItself()) {
        allocateAtFactory(core, *factory);
        return;
    }
    // The simulated focus's allocation: a fresh conference user at the factory's domain.
    const std::string user = "conf-" + randomHex(16);
    // The address is made now but put into m_info only in the posted step, together with Ready:
    // until then getInfo() shows a meeting without one.
    auto uri = Address::parse("sip:" + user + "@" + factory->getDomain());
    ++m_allocated;
    later([uri](ConferenceScheduler &self) {
        if (!self.m_info)
            return;
        self.m_info->setUri(uri);
        self.m_info->setState(ConferenceInfo::State::New);
        self.setState(State::Ready);
    });
}

void ConferenceScheduler::allocateAtFactory(const std::shared_ptr<Core> &core, const Address &factory) {
    // The allocation belongs to the scheduler and keeps this callback; a shared pointer in it
    // would make the two keep each other alive.
    std::weak_ptr<ConferenceScheduler> weak = selfAs<ConferenceScheduler>();
    // The outcome comes from the iterate() that read the factory's answer.
    m_allocation = std::make_unique<FocusAllocation>(
        core, m_account, factory, [weak](const std::shared_ptr<Address> &conference, const std::string &reason) {
            auto self = weak.lock();
            if (!self)
                return;
            // An answer without a conference address is a refusal, with the cause in reason. The
            // address must be set before setState(Ready), which stores only a meeting that has
            // one.
            if (!conference || !self->m_info) {
                logScheduler(LogLevel::Warning, "no meeting address: " + reason);
                self->setState(State::Error);
            } else {
                self->m_info->setUri(conference);
                self->m_info->setState(ConferenceInfo::State::New);
                ++self->m_allocated;
                self->setState(State::Ready);
            }
            // Dropped once its handler has returned; the BYE it sent needs nothing more of it.
            self->later([](ConferenceScheduler &s) {
                // A setInfo() made before this step runs may have put a new allocation here;
                // isOver() keeps one that is still running.
                if (s.m_allocation && s.m_allocation->isOver())
                    s.m_allocation.reset();
            });
        });
    if (!m_allocation->send()) {
        logScheduler(LogLevel::Warning, "the account cannot ask the conference factory");
        m_allocation.reset();
        // With no request on its way, this posted Error is what takes the scheduler out of
        // AllocationPending.
        later([](ConferenceScheduler &self) { self.setState(State::Error); });
    }
}

void ConferenceScheduler::cancelConference(const std::shared_ptr<const ConferenceInfo> &info) {
    // Comes before the check of info, which is not looked at here and may be null: a meeting still
    // being allocated has no address to name it by.
    if (m_allocation && !m_allocation->isOver()) {
        // Withdrawn before the factory answered: no meeting was made.
        m_allocation->cancel();
        if (m_info)
            m_info->setState(ConferenceInfo::State::Cancelled);
        // Idle rather than Ready, so setState() stores nothing.
        setState(State::Idle);
        return;
    }
    if (!info || !info->getUri()) {
        logScheduler(LogLevel::Warning, "only a meeting with an address can be cancelled");
        setState(State::Error);
        return;
    }
    // Replaces whatever meeting was held: info need not be the one given to setInfo(), so a new
    // scheduler can cancel a meeting made earlier.
    m_info = info->clone();
    m_info->setState(ConferenceInfo::State::Cancelled);
    // Kept as cancelled now: a deletion asked right after the cancellation ("cancel and delete")
    // must not be undone when the server's answer comes.
    if (auto core = m_core.lock())
        core->storeConferenceInformation(*m_info);
    m_storeWhenReady = false;
    setState(State::Updating);
    later([](ConferenceScheduler &self) { self.setState(State::Ready); });
}

void ConferenceScheduler::sendInvitations(const std::shared_ptr<const ConferenceParams> &params) {
    auto core = m_core.lock();
    // After cancelConference() the state is Updating until the posted Ready, so invitations asked
    // for right after it end here as failed. Callers wait for Ready first.
    if (m_state != State::Ready || !m_info || !core) {
        logScheduler(LogLevel::Warning, "invitations asked of a meeting that is not ready");
        std::list<std::shared_ptr<Address>> failed;
        if (m_info)
            for (const auto &participant : m_info->getParticipantInfos())
                if (participant && participant->getAddress())
                    failed.push_back(participant->getAddress()->clone());
        report([failed](ConferenceSchedulerListener &l, const auto &self) { l.onInvitationsSent(self, failed); });
        return;
    }
    // The account in the parameters goes before the scheduler's own; params may be null here.
    const auto account = params && params->getAccount() ? params->getAccount() : m_account;
    std::weak_ptr<ConferenceScheduler> weak = selfAs<ConferenceScheduler>();
    // The delivery can outlast the scheduler; its outcome is then dropped. Otherwise report()
    // posts it, so listeners are not called from inside the delivery's callback.
    InvitationDelivery::start(core, account, params, *m_info, [weak](const std::list<std::shared_ptr<Address>> &failed) {
        if (auto self = weak.lock())
            self->report([failed](ConferenceSchedulerListener &l, const auto &s) { l.onInvitationsSent(s, failed); });
    });
}

} // namespace tavrel
