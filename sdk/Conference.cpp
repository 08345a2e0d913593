/*
 * Runs a conference in one of two shapes, told apart by m_focus: hosted here, where the member
 * calls in m_calls are mixed by the media engine, or joined at a remote focus, where one call
 * carries everything and requests go through FocusSession. Public operations check the state and
 * then either ask the focus or change the local lists and call syncMix(). Participant, device and
 * speaker changes funnel through small setters that report only real changes. Reports are posted
 * to the core, so listeners run after the operation, when the conference may already have moved
 * on.
 */
#include "sdk/Conference.h"

#include "sdk/Call.h"
#include "sdk/ChatRoom.h"
#include "sdk/ConferenceListener.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/Participant.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/conference/FocusSession.h"
#include "sdk/conference/SpeakingTracker.h"
#include "sdk/chat/ChatRooms.h"
#include "sdk/engine/MediaEngine.h"

#include <algorithm>
#include <ctime>

namespace tavrel {

namespace {
// The states of a call that has been answered and has not ended; addParticipant(call) refuses a
// call in any other state, such as one still ringing.
bool conferenceCallEstablished(Call::State state) {
    return state == Call::State::StreamsRunning || state == Call::State::Paused ||
           state == Call::State::PausedByRemote || state == Call::State::Connected ||
           state == Call::State::Pausing || state == Call::State::Resuming || state == Call::State::Updating ||
           state == Call::State::UpdatedByRemote;
}

// A hold from either end counts, and Pausing counts already, so the member is treated as held
// before the pause completes. Resuming does not count.
bool conferenceCallHeld(Call::State state) {
    return state == Call::State::Pausing || state == Call::State::Paused || state == Call::State::PausedByRemote;
}
} // namespace

// The constructor reports nothing: setState() and report() need a shared_ptr to the conference,
// which exists only once make() has wrapped it.
Conference::Conference() : m_speaking(std::make_unique<SpeakingTracker>()) {}
// Defined here because destroying the owned SpeakingTracker and FocusSession needs their complete
// types, which this file includes.
Conference::~Conference() = default;

// Passes through all three states at once, as a conference hosted here waits for nobody. Each step
// posts its own report, so a listener gets Instantiated, CreationPending and Created in turn while
// getState() already says Created.
std::shared_ptr<Conference> Conference::create(const std::shared_ptr<Core> &core,
                                               const std::shared_ptr<const ConferenceParams> &params) {
    auto conference = make(core, params);
    conference->setState(State::Instantiated);
    conference->setState(State::CreationPending);
    conference->setState(State::Created);
    return conference;
}

// Builds the conference without touching its state, so that createAtFactory() can attach the focus
// and the call before the first report. core must not be null.
std::shared_ptr<Conference> Conference::make(const std::shared_ptr<Core> &core,
                                             const std::shared_ptr<const ConferenceParams> &params) {
    std::shared_ptr<Conference> conference(new Conference());
    conference->m_core = core;
    // A private copy: changeSubject() and offerChatRoom() write to it, and the caller's parameters
    // must not change with it.
    conference->m_params = params ? params->clone() : ConferenceParams::create();
    // The current parameters say what the conference has: a chat room only once a focus names
    // one, whatever the parameters asked for.
    conference->m_params->enableChat(false);
    auto account = conference->m_params->getAccount() ? conference->m_params->getAccount() : core->getDefaultAccount();
    // The identity comes from the parameters' account, else from the default account, else it is
    // the anonymous address, so that m_me and its device have an address even without any account.
    std::shared_ptr<const Address> me = account && account->getParams()->getIdentityAddress()
                                            ? account->getParams()->getIdentityAddress()
                                            : Address::parse("sip:anonymous@anonymous.invalid");
    conference->m_me = Participant::create(me, true);
    conference->m_meDevice = ParticipantDevice::create(me);
    conference->m_meDevice->attach(core, conference->m_me, me->getDisplayName());
    conference->m_meDevice->setTimeOfJoining(std::time(nullptr));
    conference->m_me->addDevice(conference->m_meDevice);
    // m_in and the state of our own device go together: Present when in, Left when out. enter()
    // and leave() change both for the same reason.
    conference->m_in = conference->m_params->localParticipantEnabled();
    conference->m_meDevice->setState(conference->m_in ? ParticipantDevice::State::Present
                                                      : ParticipantDevice::State::Left);
    return conference;
}

// For a focus that has already answered, hence Created at once. create() has posted its state
// reports before m_focus and m_address are set, but they run later, so listeners see the finished
// conference.
std::shared_ptr<Conference> Conference::createForFocus(const std::shared_ptr<Core> &core,
                                                       const std::shared_ptr<const ConferenceParams> &params,
                                                       const std::shared_ptr<const Address> &focusAddress,
                                                       const std::shared_ptr<Call> &call) {
    auto conference = create(core, params);
    conference->m_focus = std::make_unique<FocusSession>(*conference);
    conference->m_focus->setCall(call);
    conference->m_address = focusAddress ? focusAddress->clone() : nullptr;
    if (call)
        call->m_conference = conference;
    return conference;
}

std::shared_ptr<Conference> Conference::createAtFactory(const std::shared_ptr<Core> &core,
                                                        const std::shared_ptr<const ConferenceParams> &params) {
    // Everything is checked before the call is placed. A refusal here, or a call that cannot be
    // placed, returns null with no conference made and nothing reported.
    if (!core || !params || !params->getConferenceFactoryAddress() || !params->getConferenceFactoryAddress()->isValid())
        return nullptr;
    auto callParams = core->createCallParams(nullptr);
    if (params->getAccount())
        callParams->setAccount(params->getAccount());
    auto call = core->inviteAddressWithParams(params->getConferenceFactoryAddress(), callParams);
    if (!call)
        return nullptr;
    // make() rather than create(): the conference stops at CreationPending until focusAnswered()
    // sees what the factory answered.
    auto conference = make(core, params);
    conference->m_focus = std::make_unique<FocusSession>(*conference);
    conference->m_focus->setCall(call);
    call->m_conference = conference;
    conference->setState(State::Instantiated);
    conference->setState(State::CreationPending);
    // The call holds its conference weakly: the core keeps it until it ends.
    core->m_focusConferences.push_back(conference);
    return conference;
}

// Handles three cases. A call without a conference whose contact is a focus gets a new one; a call
// waiting at CreationPending takes the contact as its address and becomes Created; a call already
// in a running conference is left alone, so a repeated answer changes nothing.
void Conference::focusAnswered(const std::shared_ptr<Call> &call, const std::string &contactHeader) {
    auto core = call ? call->getCore() : nullptr;
    if (!core)
        return;
    auto conference = call->getConference();
    const bool waiting = conference && conference->m_focus && conference->m_state == State::CreationPending;
    if (conference && !waiting)
        return; // a member of a conference already: a local one's, or this focus's
    const auto contact = Address::parse(contactHeader);
    // The isfocus parameter is what marks a contact as a conference server. Without it an ordinary
    // call simply stays a call, but one placed to a factory has failed to create its conference.
    if (!contact || !contact->hasParam("isfocus")) {
        if (waiting) {
            conference->log(int(LogLevel::Warning), "the factory answered without a focus: no conference");
            conference->creationFailed();
            // The call is ended from a posted function, not in the middle of handling its own
            // answer. The weak pointer lets it vanish before then.
            std::weak_ptr<Call> weak = call;
            core->post([weak]() {
                if (auto c = weak.lock())
                    c->terminate();
            });
        }
        return;
    }
    auto account = call->m_params->getAccount() ? call->m_params->getAccount() : core->getDefaultAccount();
    if (!conference) {
        auto params = core->createConferenceParams(nullptr);
        if (account)
            params->setAccount(account);
        conference = createForFocus(core, params, contact, call);
        core->m_focusConferences.push_back(conference);
    } else {
        conference->m_address = contact->clone();
        conference->setState(State::Created);
    }
    conference->log(int(LogLevel::Message), "joined a focus");
    // Comes last, once the address and the link between call and conference are in place in both
    // branches.
    conference->m_focus->start(account, contact->asStringUriOnly());
}

void Conference::creationFailed() {
    setState(State::CreationFailed);
    if (auto core = getCore())
        core->conferenceTerminated(selfAs<Conference>());
}

void Conference::log(int level, const std::string &text) const {
    LoggingService::get()->write("tavrel", LogLevel(level), "Conference: " + text);
}

// Queues fn for the listeners; without a core the report is dropped, and so it is if the
// conference is gone when its turn comes. The loop walks a copy because a listener may add or
// remove listeners while being called. The second lookup skips those removed meanwhile: if A's
// callback removes B, B is not called in that round, and a listener added in it waits for the next
// report.
void Conference::report(std::function<void(ConferenceListener &, const std::shared_ptr<Conference> &)> fn) {
    auto core = getCore();
    if (!core)
        return;
    std::weak_ptr<Conference> weak = selfAs<Conference>();
    core->post([weak, fn = std::move(fn)]() {
        auto self = weak.lock();
        if (!self)
            return;
        for (const auto &listener : std::list(self->m_listeners))
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                fn(*listener, self);
    });
}

void Conference::reportFailure(Operation operation, const std::string &reason) {
    log(int(LogLevel::Warning), "operation " + std::to_string(int(operation)) + " failed: " + reason);
    report([operation, reason](ConferenceListener &l, const auto &self) { l.onOperationFailed(self, operation, reason); });
}

// Setting the present state again reports nothing. A real change goes to the conference's own
// listeners first and then to the core's.
void Conference::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    report([state](ConferenceListener &l, const auto &self) { l.onStateChanged(self, state); });
    auto core = getCore();
    if (!core)
        return;
    // Unlike report(), this holds the conference strongly, so the core's listeners still get a
    // last state such as Terminated after everyone else has let go. The core is held weakly, since
    // a function in its own queue must not keep it alive.
    auto self = selfAs<Conference>();
    std::weak_ptr<Core> weakCore = core;
    core->post([self, weakCore, state]() {
        if (auto c = weakCore.lock())
            c->notify([&](CoreListener &l) { l.onConferenceStateChanged(c, self, state); });
    });
}

void Conference::addListener(const std::shared_ptr<ConferenceListener> &listener) {
    // Null is ignored, and so is a listener already present, which would otherwise be called twice
    // for each change.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Conference::removeListener(const std::shared_ptr<ConferenceListener> &listener) {
    m_listeners.remove(listener);
}

std::string Conference::getSubject() const {
    return m_params->getSubject();
}

// With a focus this is only a request, and the subject held here is not touched by it. A
// conference hosted here changes at once and returns 0, also when the subject was the same.
int Conference::setSubject(const std::string &subject) {
    if (m_focus)
        return m_focus->setSubject(subject);
    changeSubject(subject);
    return 0;
}

void Conference::changeSubject(const std::string &subject) {
    if (m_params->getSubject() == subject)
        return;
    m_params->setSubject(subject);
    report([subject](ConferenceListener &l, const auto &self) { l.onSubjectChanged(self, subject); });
}

// Takes the chat room address named by the focus; an empty one withdraws the room. The address is
// remembered before it is judged, so repeating one that could not be read, or came while chat was
// off, does nothing until a different address arrives.
void Conference::offerChatRoom(const std::string &address) {
    if (address == m_chatRoomAddress)
        return;
    m_chatRoomAddress = address;
    std::shared_ptr<ChatRoom> room;
    auto core = getCore();
    const auto roomAddress = address.empty() ? nullptr : Address::parse(address);
    // In the branches that only log, room stays null, so an earlier room is given up: with room A
    // joined, an unreadable new address clears m_chatRoom and reports the change.
    if (!address.empty() && !roomAddress)
        log(int(LogLevel::Warning), "the focus names a chat room whose address does not read");
    else if (roomAddress && core && !core->chatEnabled())
        log(int(LogLevel::Message), "the focus offers a chat room; chat is off");
    else if (roomAddress && core) {
        auto account = m_params->getAccount() ? m_params->getAccount() : core->getDefaultAccount();
        std::list<std::shared_ptr<Address>> members;
        // Only the remote participants known at this moment; we are not in m_participants.
        for (const auto &participant : m_participants)
            if (participant->getAddress())
                members.push_back(participant->getAddress()->clone());
        room = core->chatRooms().conferenceRoom(account, roomAddress, getSubject(), members);
    }
    // Also covers null against null, so an offer that leads to no room where there was none
    // reports nothing.
    if (room == m_chatRoom)
        return;
    m_chatRoom = room;
    // The call to the focus keeps the room in its log, for the history to offer the meeting's
    // conversation after the call. A room the focus withdraws stays the meeting's room there.
    if (const auto call = m_focus ? m_focus->call() : nullptr; room && call && call->m_log) {
        call->m_log->m_chatRoomAddress = room->getPeerAddress();
        if (core)
            core->callLogChanged(call->m_log);
    }
    // Keeps to the rule set in make(): the parameters claim chat only while there is a room.
    m_params->enableChat(room != nullptr);
    log(int(LogLevel::Message), room ? "the conference's chat room is joined" : "the conference has no chat room");
    report([](ConferenceListener &l, const auto &self) { l.onAvailableMediaChanged(self); });
}

// True when either end of a live call says it records. With a focus that is the single call to it;
// otherwise one recording member call is enough, and invited calls that have not joined are not
// asked.
bool Conference::isRecording() const {
    const auto recorded = [](const std::shared_ptr<Call> &call) {
        if (!call || call->isEnded())
            return false;
        const auto current = call->getCurrentParams();
        const auto remote = call->getRemoteParams();
        return (current && current->isRecording()) || (remote && remote->isRecording());
    };
    if (m_focus)
        return recorded(getCall());
    return std::any_of(m_calls.cbegin(), m_calls.cend(), recorded);
}

std::shared_ptr<Call> Conference::getCall() const {
    return m_focus ? m_focus->call() : nullptr;
}

// Our own devices come first, then each participant's in order. indexOf() counts along this list:
// with one device of ours, one of A's and two of B's, B's second is index 3. An index shifts when
// an earlier device goes, so it serves the log and is no lasting identifier.
std::list<std::shared_ptr<ParticipantDevice>> Conference::getParticipantDeviceList() const {
    std::list<std::shared_ptr<ParticipantDevice>> out;
    for (const auto &device : m_me->getDevices())
        out.push_back(device);
    for (const auto &participant : m_participants)
        for (const auto &device : participant->getDevices())
            out.push_back(device);
    return out;
}

int Conference::indexOf(const std::shared_ptr<const ParticipantDevice> &device) const {
    int i = 0;
    for (const auto &d : getParticipantDeviceList()) {
        if (d == device)
            return i;
        ++i;
    }
    return -1;
}

std::shared_ptr<Participant> Conference::getScreenSharingParticipant() const {
    auto device = getScreenSharingParticipantDevice();
    return device ? device->getParticipant() : nullptr;
}

// Takes the first match in list order, so a share of our own wins over a remote one. A device that
// has left is passed over even if its sharing flag is still set.
std::shared_ptr<ParticipantDevice> Conference::getScreenSharingParticipantDevice() const {
    for (const auto &device : getParticipantDeviceList())
        if (device->screenSharingEnabled() && device->isInConference())
            return device;
    return nullptr;
}

std::shared_ptr<Participant> Conference::participantOfCall(const std::shared_ptr<const Call> &call) const {
    for (const auto &participant : m_participants)
        if (participant->getCall() == call)
            return participant;
    return nullptr;
}

// admit() gives a member call a single device, so the front one is the call's. Null when the call
// has no participant here, or one admitted without a device.
std::shared_ptr<ParticipantDevice> Conference::deviceOfCall(const std::shared_ptr<const Call> &call) const {
    auto participant = participantOfCall(call);
    if (!participant || participant->getDevices().empty())
        return nullptr;
    return participant->getDevices().front();
}

// --- Participants and devices, each change reported

std::shared_ptr<Participant> Conference::admit(const std::shared_ptr<const Address> &address,
                                               const std::shared_ptr<Call> &call, const std::string &deviceAddress,
                                               const std::string &name) {
    auto participant = Participant::create(address, false, call);
    m_participants.push_back(participant);
    report([participant](ConferenceListener &l, const auto &self) { l.onParticipantAdded(self, participant); });
    if (!deviceAddress.empty()) {
        auto device = ParticipantDevice::create(Address::parse(deviceAddress) ? Address::parse(deviceAddress) : address);
        device->attach(getCore(), participant, name);
        device->setState(ParticipantDevice::State::Joining);
        addDevice(participant, device);
    }
    return participant;
}

void Conference::addDevice(const std::shared_ptr<Participant> &participant,
                           const std::shared_ptr<ParticipantDevice> &device) {
    device->attach(getCore(), participant, device->getName());
    participant->addDevice(device);
    log(int(LogLevel::Message), "device " + std::to_string(indexOf(device)) + " added");
    report([device](ConferenceListener &l, const auto &self) { l.onParticipantDeviceAdded(self, device); });
}

void Conference::dropDevice(const std::shared_ptr<Participant> &participant,
                            const std::shared_ptr<ParticipantDevice> &device) {
    // Logged before the removal, as indexOf() would give -1 afterwards.
    log(int(LogLevel::Message), "device " + std::to_string(indexOf(device)) + " removed");
    // The tracker knows devices by raw pointer, so the key has to be forgotten before the device
    // can be freed. If the device was speaking, the silence is reported while it is still a
    // member.
    for (const auto &change : m_speaking->forget(device.get()))
        if (!change.speaking)
            setDeviceSpeaking(device, false);
    const bool wasActive = m_activeSpeaker.lock() == device;
    const bool wasSharing = device->screenSharingEnabled();
    // Set directly rather than through setDeviceState(): listeners get the removal, not a state
    // change as well.
    device->setState(ParticipantDevice::State::Left);
    participant->removeDevice(device);
    std::shared_ptr<const ParticipantDevice> gone = device;
    report([gone](ConferenceListener &l, const auto &self) { l.onParticipantDeviceRemoved(self, gone); });
    if (wasSharing)
        report([gone](ConferenceListener &l, const auto &self) {
            l.onParticipantDeviceScreenSharingChanged(self, gone, false);
        });
    if (wasActive)
        setActiveSpeaker(nullptr);
}

// Devices go first, so that their reports are posted ahead of the participant's own removal.
void Conference::dropParticipant(const std::shared_ptr<Participant> &participant) {
    for (const auto &device : participant->getDevices())
        dropDevice(participant, device);
    m_participants.remove(participant);
    std::shared_ptr<const Participant> gone = participant;
    report([gone](ConferenceListener &l, const auto &self) { l.onParticipantRemoved(self, gone); });
}

void Conference::setDeviceState(const std::shared_ptr<ParticipantDevice> &device, int state) {
    const auto newState = ParticipantDevice::State(state);
    // The device's setter says whether anything changed. The speaking, muted and sharing setters
    // below lean on the same answer to keep repeats from the listeners.
    if (!device->setState(newState))
        return;
    // Set only the first time: a member coming back from hold keeps its original joining time.
    if (newState == ParticipantDevice::State::Present && device->getTimeOfJoining() == 0)
        device->setTimeOfJoining(std::time(nullptr));
    log(int(LogLevel::Message), "device " + std::to_string(indexOf(device)) + " state " + std::to_string(state));
    // A device that stops sending is silent at once (a held member is neither heard nor fed).
    if (!device->isInConference() || newState == ParticipantDevice::State::OnHold) {
        const bool wasActive = m_activeSpeaker.lock() == device;
        for (const auto &change : m_speaking->forget(device.get()))
            if (!change.speaking)
                setDeviceSpeaking(device, false);
        if (wasActive)
            setActiveSpeaker(nullptr);
    }
    std::shared_ptr<const ParticipantDevice> changed = device;
    report([changed, newState](ConferenceListener &l, const auto &self) {
        l.onParticipantDeviceStateChanged(self, changed, newState);
    });
}

void Conference::setDeviceSpeaking(const std::shared_ptr<ParticipantDevice> &device, bool speaking) {
    if (!device->setSpeaking(speaking))
        return;
    std::shared_ptr<const ParticipantDevice> changed = device;
    report([changed, speaking](ConferenceListener &l, const auto &self) {
        l.onParticipantDeviceIsSpeakingChanged(self, changed, speaking);
    });
}

void Conference::setDeviceMuted(const std::shared_ptr<ParticipantDevice> &device, bool muted) {
    if (!device->setMuted(muted))
        return;
    std::shared_ptr<const ParticipantDevice> changed = device;
    report([changed, muted](ConferenceListener &l, const auto &self) {
        l.onParticipantDeviceIsMuted(self, changed, muted);
    });
}

void Conference::setDeviceScreenSharing(const std::shared_ptr<ParticipantDevice> &device, bool enabled) {
    if (!device->setScreenSharing(enabled))
        return;
    std::shared_ptr<const ParticipantDevice> changed = device;
    report([changed, enabled](ConferenceListener &l, const auto &self) {
        l.onParticipantDeviceScreenSharingChanged(self, changed, enabled);
    });
}

// An expired speaker reads as null, so clearing it then reports nothing. Null means that nobody is
// the active speaker and is logged as device -1.
void Conference::setActiveSpeaker(const std::shared_ptr<ParticipantDevice> &device) {
    if (m_activeSpeaker.lock() == device)
        return;
    m_activeSpeaker = device;
    log(int(LogLevel::Message), "active speaker: device " + std::to_string(device ? indexOf(device) : -1));
    report([device](ConferenceListener &l, const auto &self) { l.onActiveSpeakerParticipantDevice(self, device); });
}

void Conference::setAdmin(const std::shared_ptr<Participant> &participant, bool admin) {
    if (participant->isAdmin() == admin)
        return;
    participant->setAdmin(admin);
    std::shared_ptr<const Participant> changed = participant;
    report([changed](ConferenceListener &l, const auto &self) { l.onParticipantAdminStatusChanged(self, changed); });
}

// Feeds one level in dBFS to the tracker and passes on what it concludes. Ignored unless the
// conference is Created.
void Conference::reportLevel(const std::shared_ptr<ParticipantDevice> &device, float dbfs, int64_t nowMs) {
    if (!device || m_state != State::Created)
        return;
    // A held or absent device is not in the mix: its level says nothing.
    if (!device->isInConference() || device->getState() == ParticipantDevice::State::OnHold)
        return;
    if (device == m_meDevice && (!m_in || m_micMuted))
        return;
    // One update can change other devices than the one measured, so each change is matched by its
    // key against the whole list.
    const auto devices = getParticipantDeviceList();
    for (const auto &change : m_speaking->update(device.get(), dbfs, nowMs))
        for (const auto &d : devices)
            if (d.get() == change.key)
                setDeviceSpeaking(d, change.speaking);
    // With no active speaker from the tracker nothing matches, and the last one stays. It is
    // cleared only when its device leaves, is held or is dropped.
    const auto active = m_speaking->activeSpeaker();
    for (const auto &d : devices)
        if (d.get() == active)
            setActiveSpeaker(d);
}

// --- Operations

int Conference::addParticipant(const std::shared_ptr<const Address> &address) {
    if (m_state != State::Created) {
        reportFailure(Operation::AddParticipant, "the conference is not running");
        return -1;
    }
    if (!address || !address->isValid()) {
        reportFailure(Operation::AddParticipant, "the address does not read");
        return -1;
    }
    // refer() takes false to bring someone in and true to put them out, as removeParticipant()
    // does. The participant is not added here.
    if (m_focus)
        return m_focus->refer(address, false);
    auto core = getCore();
    if (!core)
        return -1;
    auto copy = address->clone();
    if (inviteParticipants({copy}, core->createCallParams(nullptr)) != 0) {
        reportFailure(Operation::AddParticipant, "the call could not be placed");
        return -1;
    }
    return 0;
}

// Takes a call already under way into a conference hosted here. A call that is already a member
// counts as success; one that has ended or belongs to another conference is refused, and neither
// is reported through onOperationFailed.
int Conference::addParticipant(const std::shared_ptr<Call> &call) {
    if (m_focus || !call || call->isEnded() || call->getCore() != getCore() || m_state != State::Created)
        return -1;
    if (auto other = call->getConference(); other && other.get() != this)
        return -1;
    if (std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end())
        return 0;
    const auto state = call->getState();
    if (!conferenceCallEstablished(state))
        return -1;
    call->m_conference = selfAs<Conference>();
    call->m_log->m_conference = true;
    m_calls.push_back(call);
    const auto remote = call->getRemoteAddress();
    auto participant = admit(remote, call, remote ? remote->asString() : std::string(),
                             remote ? remote->getDisplayName() : std::string());
    // A Paused call is marked Present although it is held, because it is resumed just below. With
    // Pausing or PausedByRemote nothing is resumed here, so the device starts OnHold.
    if (auto device = deviceOfCall(call))
        setDeviceState(device, int(conferenceCallHeld(state) && state != Call::State::Paused ? ParticipantDevice::State::OnHold
                                                                                   : ParticipantDevice::State::Present));
    // Either way the call reports a state now, so its listeners learn that it is in the
    // conference (getConference()).
    if (state == Call::State::Paused)
        call->resume();
    else
        call->setState(state, "Joined the conference");
    // After the device state is set, since syncMix() reads the held flag from it.
    syncMix();
    return 0;
}

int Conference::addParticipants(const std::list<std::shared_ptr<Call>> &calls) {
    int status = 0;
    // A refused call does not stop the rest: with three calls and the second refused, the first
    // and third are in and the result is -1.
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
    // params go unused with a focus, as it invites the members itself. addParticipant(address)
    // turns back to this method only without a focus, so the two do not call each other endlessly.
    if (m_focus) {
        int status = 0;
        for (const auto &address : addresses)
            if (addParticipant(std::shared_ptr<const Address>(address)) != 0)
                status = -1;
        return status;
    }
    int status = 0;
    for (const auto &address : addresses) {
        auto call = address && address->isValid() ? core->inviteAddressWithParams(address, params) : nullptr;
        if (!call) {
            status = -1;
            continue;
        }
        // The call is tied to the conference while it rings, but it joins m_calls, the
        // participants and the mix only in callAnswered().
        call->m_conference = selfAs<Conference>();
        m_invited.push_back(call);
    }
    return status;
}

// Turns an invited call into a member; a call that was not invited is ignored. The link is cleared
// first, so a call that addParticipant() refuses is not left tied to the conference. The return
// has to follow, because the erase has invalidated the iterator.
void Conference::callAnswered(const std::shared_ptr<Call> &call) {
    for (auto it = m_invited.begin(); it != m_invited.end(); ++it)
        if (it->lock() == call) {
            m_invited.erase(it);
            call->m_conference.reset();
            addParticipant(call);
            return;
        }
}

void Conference::callStateChanged(const std::shared_ptr<Call> &call) {
    if (m_focus) {
        m_focus->callStateChanged(call);
        return;
    }
    auto device = deviceOfCall(call);
    if (!device || call->isEnded())
        return;
    // States other than held or StreamsRunning, such as Updating, leave the device as it was, so a
    // renegotiation does not make it flicker. The mix is rebuilt only when the device's state
    // really changed.
    const auto state = call->getState();
    const auto before = device->getState();
    if (conferenceCallHeld(state))
        setDeviceState(device, int(ParticipantDevice::State::OnHold));
    else if (state == Call::State::StreamsRunning)
        setDeviceState(device, int(ParticipantDevice::State::Present));
    if (device->getState() != before)
        syncMix();
}

int Conference::removeParticipant(const std::shared_ptr<Participant> &participant) {
    if (!participant || m_state != State::Created ||
        std::find(m_participants.begin(), m_participants.end(), participant) == m_participants.end()) {
        reportFailure(Operation::RemoveParticipant, "no such participant");
        return -1;
    }
    if (m_focus)
        return m_focus->refer(participant->getAddress(), true);
    // Removal works through the member's call: the overload below ends it and drops the
    // participant.
    if (const auto call = participant->getCall(); call && removeParticipant(call) == 0)
        return 0;
    reportFailure(Operation::RemoveParticipant, "the participant has no call in the conference");
    return -1;
}

int Conference::removeParticipant(const std::shared_ptr<Call> &call) {
    const auto it = std::find(m_calls.begin(), m_calls.end(), call);
    if (it == m_calls.end())
        return -1;
    // The call leaves the list and the mix before it is terminated. If its end then comes back
    // through callEnded(), the participant is already gone and is not reported removed twice.
    m_calls.erase(it);
    if (auto participant = participantOfCall(call))
        dropParticipant(participant);
    syncMix();
    call->terminate();
    return 0;
}

int Conference::setParticipantAdminStatus(const std::shared_ptr<Participant> &participant, bool isAdmin) {
    if (!m_focus) {
        reportFailure(Operation::SetAdmin, "a conference hosted here has no admin rights to give");
        return -1;
    }
    if (!participant || std::find(m_participants.begin(), m_participants.end(), participant) == m_participants.end()) {
        reportFailure(Operation::SetAdmin, "no such participant");
        return -1;
    }
    return m_focus->setAdmin(participant, isAdmin);
}

void Conference::callEnded(const std::shared_ptr<Call> &call) {
    if (m_focus) {
        m_focus->callEnded(call);
        return;
    }
    m_calls.remove(call);
    // Expired entries are swept out along with the ended call.
    m_invited.remove_if([&](const std::weak_ptr<Call> &c) { return c.expired() || c.lock() == call; });
    if (auto participant = participantOfCall(call))
        dropParticipant(participant);
    syncMix();
}

// We step out while the conference goes on, unlike terminate(): it stays Created, and enter()
// brings us back. With a focus the call is put on hold; hosted here, the members stay mixed
// without us. Being out already gives -1.
int Conference::leave() {
    if (m_state != State::Created || !m_in)
        return -1;
    m_in = false;
    if (m_focus)
        m_focus->hold(true);
    setDeviceState(m_meDevice, int(ParticipantDevice::State::Left));
    syncMix();
    return 0;
}

int Conference::enter() {
    if (m_state != State::Created || m_in)
        return -1;
    m_in = true;
    if (m_focus)
        m_focus->hold(false);
    setDeviceState(m_meDevice, int(ParticipantDevice::State::Present));
    syncMix();
    return 0;
}

// Besides the report, m_micMuted makes reportLevel() ignore our level, so we are not shown
// speaking while muted.
void Conference::setMicrophoneMuted(bool muted) {
    m_micMuted = muted;
    setDeviceMuted(m_meDevice, muted);
}

int Conference::terminate() {
    if (m_state != State::Created && m_state != State::CreationPending)
        return -1;
    // Has to come before syncMix(), which lists members only in the Created state: from here on it
    // hands the media engine an empty mix. It also makes a second terminate() return -1.
    setState(State::TerminationPending);
    if (m_focus)
        m_focus->leave();
    // The mix ends before its calls do: none of them plays into a stream being torn down.
    syncMix();
    // A copy, since a call that ends takes itself out of m_calls through callEnded().
    for (const auto &call : std::list(m_calls))
        call->terminate();
    m_calls.clear();
    // A copy: an invited call that ends leaves m_invited (callEnded) while this walks it.
    for (const auto &weak : std::list(m_invited))
        if (auto call = weak.lock())
            call->terminate();
    m_invited.clear();
    for (const auto &participant : std::list(m_participants))
        dropParticipant(participant);
    setState(State::Terminated);
    if (auto core = getCore())
        core->conferenceTerminated(selfAs<Conference>());
    return 0;
}

// Rebuilds the whole member list each time instead of patching it, so it can follow any change. It
// does nothing with a focus, where the mixing is done remotely, or without a media engine. Held
// members stay listed with their flag set, and m_in says whether we take part.
void Conference::syncMix() {
    if (m_focus)
        return;
    auto *media = Call::mediaOf(getCore());
    if (!media)
        return;
    std::vector<MediaEngine::MixMember> members;
    if (m_state == State::Created)
        for (const auto &call : m_calls) {
            if (call->isEnded())
                continue;
            auto device = deviceOfCall(call);
            members.push_back({call->callId(), device && device->getState() == ParticipantDevice::State::OnHold});
        }
    media->setLocalMix(members, m_in);
}

void Conference::tick(int64_t nowMs) {
    if (m_focus || m_state != State::Created || m_calls.empty())
        return;
    // Reads the levels at most every 20 ms; a negative m_levelsReadMs means not read yet. After a
    // read at 1000, a tick at 1010 is skipped and one at 1020 reads again.
    if (m_levelsReadMs >= 0 && nowMs - m_levelsReadMs < 20)
        return;
    m_levelsReadMs = nowMs;
    auto *media = Call::mediaOf(getCore());
    if (!media)
        return;
    const auto levels = media->localMixLevels();
    // A call without a measured level is skipped, not reported as silent.
    for (const auto &call : m_calls)
        if (auto it = levels.find(call->callId()); it != levels.end())
            reportLevel(deviceOfCall(call), it->second, nowMs);
    if (auto it = levels.find(""); it != levels.end())
        reportLevel(m_meDevice, it->second, nowMs);
}

} // namespace tavrel
