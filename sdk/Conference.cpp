#include "sdk/Conference.h"

#include "sdk/Call.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "sdk/Participant.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<Conference> Conference::create(const std::shared_ptr<Core> &core,
                                               const std::shared_ptr<const ConferenceParams> &params) {
    std::shared_ptr<Conference> conference(new Conference());
    conference->m_core = core;
    conference->m_params = params ? params->clone() : ConferenceParams::create();
    auto account = conference->m_params->getAccount() ? conference->m_params->getAccount() : core->getDefaultAccount();
    std::shared_ptr<const Address> me = account && account->getParams()->getIdentityAddress()
                                            ? account->getParams()->getIdentityAddress()
                                            : Address::parse("sip:anonymous@anonymous.invalid");
    conference->m_me = Participant::create(me, true);
    conference->m_in = conference->m_params->localParticipantEnabled();
    conference->setState(State::Instantiated);
    conference->setState(State::CreationPending);
    conference->setState(State::Created);
    return conference;
}

void Conference::setState(State state) {
    m_state = state;
    auto core = getCore();
    if (!core)
        return;
    auto self = selfAs<Conference>();
    std::weak_ptr<Core> weakCore = core;
    core->post([self, weakCore, state]() {
        if (auto c = weakCore.lock())
            c->notify([&](CoreListener &l) { l.onConferenceStateChanged(c, self, state); });
    });
}

std::string Conference::getSubject() const {
    return m_params->getSubject();
}

void Conference::setSubject(const std::string &subject) {
    m_params->setSubject(subject);
}

std::list<std::shared_ptr<Participant>> Conference::getParticipantList() const {
    std::list<std::shared_ptr<Participant>> out;
    for (const auto &call : m_calls)
        out.push_back(Participant::create(call->getRemoteAddress(), false, call));
    return out;
}

int Conference::addParticipant(const std::shared_ptr<Call> &call) {
    if (!call || call->isEnded() || call->getCore() != getCore() || m_state != State::Created)
        return -1;
    if (auto other = call->getConference(); other && other.get() != this)
        return -1;
    if (std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end())
        return 0;
    const auto state = call->getState();
    const bool established = state == Call::State::StreamsRunning || state == Call::State::Paused ||
                             state == Call::State::PausedByRemote || state == Call::State::Connected ||
                             state == Call::State::Pausing || state == Call::State::Resuming ||
                             state == Call::State::Updating || state == Call::State::UpdatedByRemote;
    if (!established)
        return -1;
    call->m_conference = selfAs<Conference>();
    call->m_log->m_conference = true;
    m_calls.push_back(call);
    // Either way the call reports a state now, so its listeners learn that it is in the
    // conference (getConference()).
    if (state == Call::State::Paused)
        call->resume();
    else
        call->setState(state, "Joined the conference");
    return 0;
}

int Conference::addParticipants(const std::list<std::shared_ptr<Call>> &calls) {
    int status = 0;
    for (const auto &call : calls)
        if (addParticipant(call) != 0)
            status = -1;
    return status;
}

int Conference::inviteParticipants(const std::list<std::shared_ptr<Address>> &addresses,
                                   const std::shared_ptr<const CallParams> &params) {
    auto core = getCore();
    if (!core || m_state != State::Created)
        return -1;
    int status = 0;
    for (const auto &address : addresses) {
        auto call = core->inviteAddressWithParams(address, params);
        if (!call) {
            status = -1;
            continue;
        }
        call->m_conference = selfAs<Conference>();
        m_invited.push_back(call);
    }
    return status;
}

void Conference::callAnswered(const std::shared_ptr<Call> &call) {
    for (auto it = m_invited.begin(); it != m_invited.end(); ++it)
        if (it->lock() == call) {
            m_invited.erase(it);
            call->m_conference.reset();
            addParticipant(call);
            return;
        }
}

int Conference::removeParticipant(const std::shared_ptr<Call> &call) {
    const auto it = std::find(m_calls.begin(), m_calls.end(), call);
    if (it == m_calls.end())
        return -1;
    m_calls.erase(it);
    call->terminate();
    return 0;
}

void Conference::callEnded(const std::shared_ptr<Call> &call) {
    m_calls.remove(call);
    m_invited.remove_if([&](const std::weak_ptr<Call> &c) { return c.expired() || c.lock() == call; });
}

int Conference::leave() {
    if (m_state != State::Created || !m_in)
        return -1;
    m_in = false;
    return 0;
}

int Conference::enter() {
    if (m_state != State::Created || m_in)
        return -1;
    m_in = true;
    return 0;
}

int Conference::terminate() {
    if (m_state != State::Created)
        return -1;
    setState(State::TerminationPending);
    for (const auto &call : std::list(m_calls))
        call->terminate();
    m_calls.clear();
    for (const auto &weak : m_invited)
        if (auto call = weak.lock())
            call->terminate();
    m_invited.clear();
    setState(State::Terminated);
    if (auto core = getCore())
        core->conferenceTerminated(selfAs<Conference>());
    return 0;
}

} // namespace tavrel
