// A conference hosted locally: the calls merged into it, the local participant, enter/leave; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Call;
class CallParams;
class ConferenceParams;
class Core;
class Participant;

// Made by Core::createConferenceWithParams. The local user is its admin (getMe). Adding a
// call merges it: the call's getConference() names this conference, and the call reports it
// with a state change (a paused call is resumed; any other reports its state again). A participant's call that ends leaves the conference. terminate() ends every
// call and the conference; each state change is reported by onConferenceStateChanged.
class Conference : public Object {
public:
    enum class SecurityLevel { None = 0, PointToPoint = 1, EndToEnd = 2 };
    enum class Layout { Grid = 0, ActiveSpeaker = 1 };
    enum class State { None = 0, Instantiated = 1, CreationPending = 2, Created = 3, CreationFailed = 4, TerminationPending = 5, Terminated = 6, TerminationFailed = 7, Deleted = 8 };

    static std::shared_ptr<Conference> create(const std::shared_ptr<Core> &core,
                                              const std::shared_ptr<const ConferenceParams> &params);

    std::shared_ptr<Core> getCore() const { return m_core.lock(); }
    State getState() const { return m_state; }
    std::string getSubject() const;
    void setSubject(const std::string &subject);
    std::shared_ptr<const ConferenceParams> getCurrentParams() const { return m_params; }
    std::shared_ptr<Participant> getMe() const { return m_me; }
    std::list<std::shared_ptr<Participant>> getParticipantList() const;
    int getParticipantCount() const { return int(m_calls.size()); }
    std::list<std::shared_ptr<Call>> getCalls() const { return m_calls; }

    // 0, or -1 when the call is ended, of another core or already in a conference.
    int addParticipant(const std::shared_ptr<Call> &call);
    // 0 when every call was added; the ones that fit are added anyway.
    int addParticipants(const std::list<std::shared_ptr<Call>> &calls);
    // Calls each address with the parameters and adds the calls once they are answered.
    int inviteParticipants(const std::list<std::shared_ptr<Address>> &addresses,
                           const std::shared_ptr<const CallParams> &params);
    int removeParticipant(const std::shared_ptr<Call> &call);
    // The local user leaves the mix (the others keep talking) and comes back.
    int leave();
    int enter();
    bool isIn() const { return m_in; }
    int terminate();
    bool isRecording() const { return false; }
    void setMicrophoneMuted(bool muted) { m_micMuted = muted; }
    bool getMicrophoneMuted() const { return m_micMuted; }

    // For the calls: a member call ended.
    void callEnded(const std::shared_ptr<Call> &call);
    // For the core: an invited call was answered.
    void callAnswered(const std::shared_ptr<Call> &call);

private:
    Conference() = default;
    void setState(State state);

    std::weak_ptr<Core> m_core;
    std::shared_ptr<ConferenceParams> m_params;
    std::shared_ptr<Participant> m_me;
    std::list<std::shared_ptr<Call>> m_calls;
    std::list<std::weak_ptr<Call>> m_invited;
    State m_state = State::None;
    bool m_in = true;
    bool m_micMuted = false;
};

} // namespace tavrel
