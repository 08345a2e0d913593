// A conference: hosted here (the calls merged into it, mixed by this client) or by a focus
// (RFC 4579) that this client joins; participants, devices, active speaker; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Call;
class CallParams;
class ChatRoom;
class ConferenceListener;
class ConferenceParams;
class Core;
class FocusSession;
class Participant;
class ParticipantDevice;
class SpeakingTracker;

// Core::createConferenceWithParams makes one hosted here, whose admin is the local user
// (getMe), or, with a conference factory in the parameters, one a focus makes for us: the call
// to the factory (CreationPending) whose answer names the conference (Created; RFC 4579
// section 5.4). A call whose answer's Contact carries isfocus (a conference address dialled)
// gets the conference of that focus (focusAnswered). The participants of a focus's conference
// come from its notifications (FocusSession, subscribed at the Contact); createForFocus makes
// one without the wire, for notifications handed in. See docs/conferences.md.
//
// Local: adding a call merges it: the call's getConference() names this conference, and the
// call reports it with a state change (a paused call is resumed; any other reports its state
// again). Each member call is one participant with one device; ours is getMe()'s device. A
// member call held (either side) puts its device OnHold; one that ends leaves. terminate()
// ends every call and the conference.
//
// Every change is applied at once and reported from Core::iterate(): the conference's
// listeners (ConferenceListener), the devices' own listeners, and the core's
// onConferenceStateChanged. Operations never call back from inside themselves; a refused one
// returns -1 and is reported by onOperationFailed.
class Conference : public Object {
public:
    enum class SecurityLevel { None = 0, PointToPoint = 1, EndToEnd = 2 };
    enum class Layout { Grid = 0, ActiveSpeaker = 1 };
    enum class State { None = 0, Instantiated = 1, CreationPending = 2, Created = 3, CreationFailed = 4, TerminationPending = 5, Terminated = 6, TerminationFailed = 7, Deleted = 8 };
    enum class Operation { AddParticipant = 0, RemoveParticipant = 1, SetAdmin = 2, SetSubject = 3, Join = 4 };

    static std::shared_ptr<Conference> create(const std::shared_ptr<Core> &core,
                                              const std::shared_ptr<const ConferenceParams> &params);
    // A conference the focus at the address hosts, joined over the call (may be none yet):
    // Created at once, its participants coming from the focus's notifications.
    static std::shared_ptr<Conference> createForFocus(const std::shared_ptr<Core> &core,
                                                      const std::shared_ptr<const ConferenceParams> &params,
                                                      const std::shared_ptr<const Address> &focusAddress,
                                                      const std::shared_ptr<Call> &call);
    // A conference a focus makes at the factory: the call to it placed with the core's call
    // parameters, CreationPending until its answer names the conference; null when the call
    // cannot be placed.
    static std::shared_ptr<Conference> createAtFactory(const std::shared_ptr<Core> &core,
                                                       const std::shared_ptr<const ConferenceParams> &params);
    // Our outgoing call was answered (2xx) with this Contact: when it carries isfocus the call
    // joins the focus's conference (a new one, or the one waiting at the factory) and the
    // conference subscribes to the focus's state; a factory's answer without it fails the
    // creation.
    static void focusAnswered(const std::shared_ptr<Call> &call, const std::string &contact);
    ~Conference() override;

    std::shared_ptr<Core> getCore() const { return m_core.lock(); }
    State getState() const { return m_state; }
    // Whether a focus elsewhere hosts it.
    bool isHostedByFocus() const { return m_focus != nullptr; }
    std::string getSubject() const;
    // Local: changes it and reports onSubjectChanged. Focus: asked of the focus, which reports
    // it back; -1 when the focus offers no way to change it.
    int setSubject(const std::string &subject);
    std::shared_ptr<const ConferenceParams> getCurrentParams() const { return m_params; }
    // The conference's address: the focus's (with isfocus), none for a local conference.
    std::shared_ptr<const Address> getConferenceAddress() const { return m_address; }
    // The call to the focus; none for a local conference.
    std::shared_ptr<Call> getCall() const;
    std::shared_ptr<Participant> getMe() const { return m_me; }
    // The others, in the order they joined.
    std::list<std::shared_ptr<Participant>> getParticipantList() const { return m_participants; }
    // Every device, ours first, then the others' in the order they joined.
    std::list<std::shared_ptr<ParticipantDevice>> getParticipantDeviceList() const;
    std::shared_ptr<ParticipantDevice> getActiveSpeakerParticipantDevice() const { return m_activeSpeaker.lock(); }
    std::shared_ptr<Participant> getScreenSharingParticipant() const;
    std::shared_ptr<ParticipantDevice> getScreenSharingParticipantDevice() const;
    int getParticipantCount() const { return int(m_participants.size()); }
    std::list<std::shared_ptr<Call>> getCalls() const { return m_calls; }
    // The conference's own chat room: the one the focus names in its notifications (the entry
    // of <service-uris> whose purpose is "chat"), joined while chat is on; null for a conference
    // hosted here (this client serves no room) and for a focus that names none. The current
    // parameters' chatEnabled() says whether there is one; each change is reported by
    // onAvailableMediaChanged.
    std::shared_ptr<ChatRoom> getChatRoom() const { return m_chatRoom; }
    // Whether a member call is recorded, here (its current parameters) or by the other side
    // (its remote parameters); for a focus's conference the call to the focus, whose recording
    // is the focus's. Ended calls are no members.
    bool isRecording() const;

    void addListener(const std::shared_ptr<ConferenceListener> &listener);
    void removeListener(const std::shared_ptr<ConferenceListener> &listener);

    // Invites the address: local, a call that joins once answered; focus, a REFER asking the
    // focus to bring it in. -1 (and onOperationFailed) for an address that does not read.
    int addParticipant(const std::shared_ptr<const Address> &address);
    // Local: 0, or -1 when the call is ended, of another core or already in a conference.
    int addParticipant(const std::shared_ptr<Call> &call);
    // 0 when every call was added; the ones that fit are added anyway.
    int addParticipants(const std::list<std::shared_ptr<Call>> &calls);
    // Calls each address with the parameters and adds the calls once they are answered.
    int inviteParticipants(const std::list<std::shared_ptr<Address>> &addresses,
                           const std::shared_ptr<const CallParams> &params);
    // Local: hangs up its call; focus: a REFER asking the focus to send it away.
    int removeParticipant(const std::shared_ptr<Participant> &participant);
    int removeParticipant(const std::shared_ptr<Call> &call);
    // Local: refused (this client hosts no admin rights), -1 and onOperationFailed.
    int setParticipantAdminStatus(const std::shared_ptr<Participant> &participant, bool isAdmin);
    // The local user leaves the mix (the others keep talking) and comes back.
    int leave();
    int enter();
    bool isIn() const { return m_in; }
    int terminate();
    void setMicrophoneMuted(bool muted);
    bool getMicrophoneMuted() const { return m_micMuted; }

    // --- For the calls and the core.
    void callEnded(const std::shared_ptr<Call> &call);
    void callAnswered(const std::shared_ptr<Call> &call);
    void callStateChanged(const std::shared_ptr<Call> &call);
    // Reads the mix's levels (at most once a frame) into who speaks and the active speaker.
    void tick(int64_t nowMs);
    // The measured level of a device's sound (dBFS) at the time: it decides who speaks and who
    // is the active speaker. Local: the device of a member call, or ours for the microphone.
    void reportLevel(const std::shared_ptr<ParticipantDevice> &device, float dbfs, int64_t nowMs);
    // The device of a member call; null when the call is no member.
    std::shared_ptr<ParticipantDevice> deviceOfCall(const std::shared_ptr<const Call> &call) const;
    // Position of a device in getParticipantDeviceList (log lines name devices by it); -1.
    int indexOf(const std::shared_ptr<const ParticipantDevice> &device) const;
    // The focus's side of a conference it hosts; null for a local one.
    FocusSession *focus() const { return m_focus.get(); }

private:
    friend class FocusSession;
    Conference();
    // A conference with our participant and device, no state reported yet.
    static std::shared_ptr<Conference> make(const std::shared_ptr<Core> &core,
                                            const std::shared_ptr<const ConferenceParams> &params);
    void setState(State state);
    // No conference came of the call to the factory: CreationFailed, and the core lets it go.
    void creationFailed();
    void report(std::function<void(ConferenceListener &, const std::shared_ptr<Conference> &)> fn);
    void reportFailure(Operation operation, const std::string &reason);
    void log(int level, const std::string &text) const;
    // The participant and its device come in (or go), each reported.
    std::shared_ptr<Participant> admit(const std::shared_ptr<const Address> &address, const std::shared_ptr<Call> &call,
                                       const std::string &deviceAddress, const std::string &name);
    void addDevice(const std::shared_ptr<Participant> &participant, const std::shared_ptr<ParticipantDevice> &device);
    void dropDevice(const std::shared_ptr<Participant> &participant, const std::shared_ptr<ParticipantDevice> &device);
    void dropParticipant(const std::shared_ptr<Participant> &participant);
    void setDeviceState(const std::shared_ptr<ParticipantDevice> &device, int state);
    void setDeviceSpeaking(const std::shared_ptr<ParticipantDevice> &device, bool speaking);
    void setDeviceMuted(const std::shared_ptr<ParticipantDevice> &device, bool muted);
    void setDeviceScreenSharing(const std::shared_ptr<ParticipantDevice> &device, bool enabled);
    void setActiveSpeaker(const std::shared_ptr<ParticipantDevice> &device);
    void setAdmin(const std::shared_ptr<Participant> &participant, bool admin);
    void changeSubject(const std::string &subject);
    // The focus names the chat room at the address (empty: none).
    void offerChatRoom(const std::string &address);
    std::shared_ptr<Participant> participantOfCall(const std::shared_ptr<const Call> &call) const;
    // Hands the engine the member calls to mix (a local conference on an engine with sound).
    void syncMix();

    std::weak_ptr<Core> m_core;
    std::shared_ptr<ConferenceParams> m_params;
    std::shared_ptr<const Address> m_address;
    std::shared_ptr<Participant> m_me;
    std::shared_ptr<ParticipantDevice> m_meDevice;
    std::list<std::shared_ptr<Participant>> m_participants;
    std::list<std::shared_ptr<Call>> m_calls;
    std::list<std::weak_ptr<Call>> m_invited;
    std::weak_ptr<ParticipantDevice> m_activeSpeaker;
    std::string m_chatRoomAddress;
    std::shared_ptr<ChatRoom> m_chatRoom;
    std::list<std::shared_ptr<ConferenceListener>> m_listeners;
    std::unique_ptr<SpeakingTracker> m_speaking;
    std::unique_ptr<FocusSession> m_focus;
    State m_state = State::None;
    bool m_in = true;
    bool m_micMuted = false;
    int64_t m_levelsReadMs = -1;
};

} // namespace tavrel
