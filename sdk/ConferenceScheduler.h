// Creates, updates and cancels a meeting on the conference server and sends its invitations; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <functional>
#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class Address;
class ConferenceInfo;
class ConferenceParams;
class ConferenceSchedulerListener;
class Core;
class FocusAllocation;

// Made by Core::createConferenceScheduler. setInfo with a meeting that has no address asks
// the account's conference factory for one (AllocationPending, then Ready with the address in
// getInfo(), or Error): an INVITE to the factory whose answer names the conference
// (FocusAllocation), or the simulated focus's own allocation on the simulated network. With an
// address it updates the meeting (Updating, then Ready). cancelConference marks the meeting
// Cancelled the same way; one still being allocated is withdrawn (CANCEL) and the scheduler is
// Idle again. States and invitation outcomes are reported from Core::iterate(), never inside
// the call that caused them.
class ConferenceScheduler : public Object {
public:
    enum class State { Idle = 0, Error = 1, AllocationPending = 2, Ready = 3, Updating = 4 };

    static std::shared_ptr<ConferenceScheduler> create(const std::shared_ptr<Core> &core);
    ~ConferenceScheduler() override;

    State getState() const { return m_state; }
    // The meeting it works on (a copy of what setInfo was given, with what the server set);
    // null before setInfo.
    std::shared_ptr<const ConferenceInfo> getInfo() const { return m_info; }
    void setInfo(const std::shared_ptr<const ConferenceInfo> &info);
    void cancelConference(const std::shared_ptr<const ConferenceInfo> &info);
    std::shared_ptr<Account> getAccount() const { return m_account; }
    void setAccount(const std::shared_ptr<Account> &account) { m_account = account; }
    // Sends the ready meeting's invitations to its participants through their one-to-one chat
    // rooms with the parameters (conference/InvitationDelivery: a text/calendar message each,
    // REQUEST, or CANCEL for a cancelled meeting); onInvitationsSent then lists those that did
    // not arrive (every participant when the meeting is not ready).
    void sendInvitations(const std::shared_ptr<const ConferenceParams> &params);

    void addListener(const std::shared_ptr<ConferenceSchedulerListener> &listener);
    void removeListener(const std::shared_ptr<ConferenceSchedulerListener> &listener);

private:
    ConferenceScheduler() = default;
    void setState(State state);
    void later(std::function<void(ConferenceScheduler &)> fn);
    void report(std::function<void(ConferenceSchedulerListener &, const std::shared_ptr<ConferenceScheduler> &)> fn);
    std::shared_ptr<const Address> factoryAddress() const;
    // The factory's INVITE (the real network's allocation).
    void allocateAtFactory(const std::shared_ptr<Core> &core, const Address &factory);

    std::weak_ptr<Core> m_core;
    std::shared_ptr<Account> m_account;
    std::shared_ptr<ConferenceInfo> m_info;
    State m_state = State::Idle;
    // False once cancelled: the cancellation was stored when asked.
    bool m_storeWhenReady = true;
    std::list<std::shared_ptr<ConferenceSchedulerListener>> m_listeners;
    unsigned m_allocated = 0;
    std::unique_ptr<FocusAllocation> m_allocation;
};

} // namespace tavrel
