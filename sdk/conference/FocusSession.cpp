/*
 * Keeps a local conference in step with the one a remote focus hosts, and passes local requests on
 * to that focus. Notification bodies arrive from the subscription, or directly through
 * applyNotification(), are merged into m_state, and mirror() then brings the conference's
 * participants and devices to that state. Requests go the other way: refer() starts one
 * FocusReferral per participant and keeps it in m_referrals until it is over. The participant list
 * is not touched by a request, only by a later notification. start() has to come before refer(),
 * since it supplies the account and the conference URI.
 */
#include "sdk/conference/FocusSession.h"

#include "sdk/Account.h"
#include "sdk/Call.h"
#include "sdk/Conference.h"
#include "sdk/ConferenceListener.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/Participant.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/conference/FocusReferral.h"
#include "sdk/conference/FocusSubscription.h"

#include <algorithm>

namespace tavrel {

namespace {
using Doc = ConferenceEventDocument;

void logFocus(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, "Conference focus: " + text);
}

// Section 5.7.2's endpoint status as a device state; connected when not given.
ParticipantDevice::State focusDeviceState(const Doc::Endpoint &endpoint) {
    // An endpoint without a status counts as connected, so it shows as Present.
    const std::string status = endpoint.status.value_or("connected");
    if (status == "connected")
        return ParticipantDevice::State::Present;
    if (status == "on-hold")
        return ParticipantDevice::State::OnHold;
    if (status == "muted-via-focus")
        return ParticipantDevice::State::MutedByFocus;
    if (status == "alerting")
        return ParticipantDevice::State::Alerting;
    if (status == "pending")
        return ParticipantDevice::State::ScheduledForJoining;
    if (status == "dialing-out" || status == "dialing-in")
        return ParticipantDevice::State::Joining;
    if (status == "disconnecting")
        return ParticipantDevice::State::Leaving;
    // "disconnected" ends here, and so does a status text not listed above.
    return ParticipantDevice::State::Left;
}

// True when some video stream labelled "slides" is sent by the endpoint: "sendonly" and "sendrecv"
// count, and so does an empty status, because only the two statuses that send nothing are
// excluded.
bool focusSharesScreen(const Doc::Endpoint &endpoint) {
    return std::any_of(endpoint.media.begin(), endpoint.media.end(), [](const Doc::Media &m) {
        return m.type == "video" && m.label == "slides" && m.status != "inactive" && m.status != "recvonly";
    });
}

// An empty or unknown status reads as both ways.
MediaDirection focusDirection(const std::string &status) {
    if (status == "sendonly")
        return MediaDirection::SendOnly;
    if (status == "recvonly")
        return MediaDirection::RecvOnly;
    if (status == "inactive")
        return MediaDirection::Inactive;
    return MediaDirection::SendRecv;
}

// Without a roles element the user is no admin, so mirror() takes the flag away from a participant
// who had it.
bool focusUserIsAdmin(const Doc::User &user) {
    return user.roles && std::find(user.roles->begin(), user.roles->end(), "admin") != user.roles->end();
}
} // namespace

FocusSession::FocusSession(Conference &conference) : m_conference(conference) {}
// Defined here and not in the header, where FocusSubscription and FocusReferral are only declared:
// the unique_ptr members need the complete types to delete them.
FocusSession::~FocusSession() = default;

void FocusSession::start(const std::shared_ptr<Account> &account, const std::string &conferenceUri) {
    m_account = account;
    m_conferenceUri = conferenceUri;
    auto core = m_conference.getCore();
    if (!core || !account || conferenceUri.empty())
        return;
    // The callback may hold a plain this because the session owns the subscription. On a new
    // dialog the state is emptied before the body is read: the versions begin again, and a version
    // 1 arriving after a held 7 would otherwise be ignored as stale.
    m_subscription = std::make_unique<FocusSubscription>(core, account, [this](const std::string &body, bool newDialog) {
        if (newDialog)
            m_state.reset();
        applyNotification(body);
    });
    m_subscription->subscribe(conferenceUri);
    m_state.reset();
}

// Returns 0 once the REFER is sent, which says nothing yet of the focus's answer; a refusal comes
// later through reportFailure(). A return of -1 has already been reported under the same
// operation.
int FocusSession::refer(const std::shared_ptr<const Address> &address, bool remove) {
    const auto operation = remove ? Conference::Operation::RemoveParticipant : Conference::Operation::AddParticipant;
    auto core = m_conference.getCore();
    auto account = m_account.lock();
    if (!core || !account || m_conferenceUri.empty() || !address) {
        m_conference.reportFailure(operation, "the focus cannot be asked: no conference address to send to");
        return -1;
    }
    // The operation is captured by value because the outcome arrives after this function has
    // returned. A success is not reported here: the participant's arrival or departure shows in a
    // notification.
    auto referral = std::make_unique<FocusReferral>(
        core, account, m_conferenceUri, *address, remove, [this, operation](bool succeeded, const std::string &reason) {
            if (!succeeded)
                m_conference.reportFailure(operation, reason);
            pruneLater();
        });
    // A referral that could not send is never put in the list; it is destroyed on return, and its
    // destructor withdraws it from the core.
    if (!referral->send()) {
        m_conference.reportFailure(operation, "the account cannot send to the focus");
        return -1;
    }
    m_referrals.push_back(std::move(referral));
    return 0;
}

void FocusSession::pruneLater() {
    auto core = m_conference.getCore();
    if (!core)
        return;
    // The posted task may run after the conference has gone, so it holds only a weak reference and
    // looks the focus session up again. Removing the referral at once would destroy it while its
    // finish() is still running.
    std::weak_ptr<Conference> weak = m_conference.selfAs<Conference>();
    core->post([weak]() {
        if (auto conference = weak.lock(); conference && conference->focus())
            conference->focus()->m_referrals.remove_if([](const auto &referral) { return referral->isOver(); });
    });
}

int FocusSession::setAdmin(const std::shared_ptr<Participant> &, bool) {
    m_conference.reportFailure(Conference::Operation::SetAdmin, "the focus offers no admin control");
    return -1;
}

int FocusSession::setSubject(const std::string &) {
    m_conference.reportFailure(Conference::Operation::SetSubject, "the focus offers no subject control");
    return -1;
}

// Acts on our own call with the focus; without one nothing happens.
void FocusSession::hold(bool held) {
    if (auto c = call())
        held ? c->pause() : c->resume();
}

void FocusSession::leave() {
    // Withdrawn before the call ends: the focus may end the subscription with the call.
    m_subscription.reset();
    // Requests still under way are dropped silently: destroying a referral does not call its
    // outcome.
    m_referrals.clear();
    if (auto c = call())
        c->terminate();
}

void FocusSession::callStateChanged(const std::shared_ptr<Call> &) {}

void FocusSession::callEnded(const std::shared_ptr<Call> &ended) {
    // The end of some other call must not close this conference.
    if (ended != call())
        return;
    // Only two states react. A created conference ends with its call and one still being created
    // is told that it failed; in another state, such as one already ending, the call's end changes
    // nothing.
    if (m_conference.getState() == Conference::State::Created) {
        m_conference.terminate();
    } else if (m_conference.getState() == Conference::State::CreationPending) {
        // The factory never answered with a conference.
        m_subscription.reset();
        m_conference.creationFailed();
    }
}

ConferenceEventState::Outcome FocusSession::applyNotification(const std::string &body) {
    const auto doc = Doc::parse(body);
    if (!doc) {
        // The body is the network's text: its size is all the log says of it.
        logFocus(LogLevel::Warning, "a notification that does not read (" + std::to_string(body.size()) +
                                        " bytes) is ignored");
        return ConferenceEventState::Outcome::Unreadable;
    }
    // apply() decides by version whether the document counts. Only Applied reaches mirror(), so
    // after Stale or Gap the participants stay as they were.
    const auto outcome = m_state.apply(*doc);
    switch (outcome) {
    case ConferenceEventState::Outcome::Stale:
        logFocus(LogLevel::Warning, "notification version " + std::to_string(doc->version) +
                                        " is not above " + std::to_string(m_state.version()) + ": ignored");
        break;
    case ConferenceEventState::Outcome::Gap:
        // Counted even without a subscription, when the bodies are handed in by the application
        // and nothing can be asked for. With version 5 held, a partial notification 7 lands here
        // because 6 was missed.
        ++m_fullStateRequests;
        logFocus(LogLevel::Message, "notification version " + std::to_string(doc->version) + " after " +
                                        std::to_string(m_state.version()) + ": the full state is asked again");
        if (m_subscription)
            m_subscription->askFullState();
        break;
    case ConferenceEventState::Outcome::Applied:
        // A partial document is mirrored as well. mirror() walks the merged m_state and not the
        // document, so users the document leaves out are not taken for departed; the flag only
        // decides on the full-state report.
        mirror(doc->part == Doc::Part::Full);
        break;
    case ConferenceEventState::Outcome::Unreadable:
        break;
    }
    return outcome;
}

// Makes the conference match m_state in one pass: users are found or admitted, then their devices,
// and whatever the state no longer holds is dropped at the end. Changes go through the
// conference's own methods where it has one, because those do the reporting.
void FocusSession::mirror(bool full) {
    Conference &c = m_conference;
    c.changeSubject(m_state.subject());
    const auto me = c.getMe() ? c.getMe()->getAddress() : nullptr;
    std::shared_ptr<ParticipantDevice> speaker;
    // Everyone the focus still lists; the participants missing from it are dropped after the loop.
    std::list<std::shared_ptr<Participant>> seen;
    for (const auto &user : m_state.users()) {
        const auto address = Address::parse(user.entity);
        if (!address)
            continue;
        std::shared_ptr<Participant> participant;
        // Our own entry is matched by address and mapped to the existing m_me. Without this we
        // would be admitted a second time as a remote participant.
        const bool isMe = me && address->weakEqual(me);
        if (isMe) {
            participant = c.m_me;
        } else {
            for (const auto &p : c.m_participants)
                if (p->getAddress() && p->getAddress()->weakEqual(address))
                    participant = p;
            // Admitted only when no known participant matches, so a repeated notification adds
            // nobody twice.
            if (!participant)
                participant = c.admit(address, nullptr, std::string(), user.displayText.value_or(std::string()));
        }
        seen.push_back(participant);
        c.setAdmin(participant, focusUserIsAdmin(user));
        // Devices: the focus's endpoints. Ours is our own device, whatever the focus calls it.
        std::list<std::shared_ptr<ParticipantDevice>> kept;
        for (const auto &endpoint : user.endpoints) {
            std::shared_ptr<ParticipantDevice> device;
            if (isMe)
                device = c.m_meDevice;
            else
                device = participant->findDevice(endpoint.entity);
            // A new device is attached and set to Joining before it is added; the state the focus
            // gives is applied afterwards through setDeviceState(), as for a device already known.
            if (!device) {
                auto deviceAddress = Address::parse(endpoint.entity);
                if (!deviceAddress)
                    continue;
                device = ParticipantDevice::create(deviceAddress);
                device->attach(c.getCore(), participant, endpoint.displayText.value_or(std::string()));
                device->setState(ParticipantDevice::State::Joining);
                c.addDevice(participant, device);
            }
            kept.push_back(device);
            // Our own device's state is not taken from the focus.
            if (!isMe)
                c.setDeviceState(device, int(focusDeviceState(endpoint)));
            for (const auto &media : endpoint.media) {
                const StreamType type = media.type == "video" ? StreamType::Video : StreamType::Audio;
                // The slides are a second video stream beside the camera. They are left out here
                // so that they don't overwrite the camera's availability, and are handled below as
                // screen sharing.
                if (media.type == "video" && media.label == "slides")
                    continue;
                if (device->setStream(type, media.status != "inactive", focusDirection(media.status))) {
                    std::shared_ptr<const ParticipantDevice> changed = device;
                    c.report([changed](ConferenceListener &l, const auto &self) {
                        l.onParticipantDeviceMediaAvailabilityChanged(self, changed);
                        l.onParticipantDeviceMediaCapabilityChanged(self, changed);
                    });
                }
            }
            const bool sharing = focusSharesScreen(endpoint);
            // A shared screen shows as the engine's picture of it: the test pattern "Screen" on
            // the simulated engine, none on an engine without video.
            if (sharing && !device->getVideoPattern())
                if (auto core = c.getCore())
                    device->setVideoPattern(core->engine().videoSource("Screen"));
            c.setDeviceScreenSharing(device, sharing);
            // Judged after the state was set above, so a remote device that has just left is not
            // shown as speaking even if the focus still flags it.
            const bool speaking = endpoint.speaking.value_or(false) && device->isInConference();
            c.setDeviceSpeaking(device, speaking);
            // The first speaking device in the order of the state wins: if two endpoints speak at
            // once, the one listed earlier becomes the active speaker.
            if (speaking && !speaker)
                speaker = device;
        }
        // Our own device is never dropped for being absent from the focus's list.
        if (!isMe)
            for (const auto &device : participant->getDevices())
                if (std::find(kept.begin(), kept.end(), device) == kept.end())
                    c.dropDevice(participant, device);
    }
    // Runs over a copy, because dropParticipant() may take entries out of the list being walked.
    for (const auto &participant : std::list(c.m_participants))
        if (std::find(seen.begin(), seen.end(), participant) == seen.end())
            c.dropParticipant(participant);
    // The focus names who speaks; the last one named stays the active speaker in a pause.
    if (speaker)
        c.setActiveSpeaker(speaker);
    else if (auto active = c.getActiveSpeakerParticipantDevice(); active && !active->isInConference())
        c.setActiveSpeaker(nullptr);
    // Once the participants are in: a room joined now lists them.
    c.offerChatRoom(m_state.chatRoom());
    // Reported last, so a listener that reads the conference now finds participants, devices and
    // speaker already updated.
    if (full)
        c.report([](ConferenceListener &l, const auto &self) { l.onFullStateReceived(self); });
}

} // namespace tavrel
