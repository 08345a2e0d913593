/*
 * Follows one SDK conference and acts on it. Listener callbacks arrive from the SDK and leave as
 * Qt signals, mostly with a fresh device count or a log line added. Requests go the other way, to
 * the conference or, for screen sharing, as an update of its call. Invitations are the one thing
 * tracked here: addParticipant queues them, and they leave the queue when the party joins, when
 * their call ends or when a focus refuses them. State is read from the conference on demand, so
 * methods must cope with it being gone.
 */
#include "ConferenceModel.h"

#include "model/call/CallModel.h"
#include "model/core/CoreModel.h"
#include "model/core/IApplicationPort.h"
#include "model/tool/DialCompliance.h"
#include "model/tool/ToolModel.h"
#include "sdk/Call.h"
#include "sdk/CallParams.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Core.h"
#include "sdk/Participant.h"
#include "sdk/ParticipantDevice.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QDebug>
#include <algorithm>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceModel)

namespace {
std::shared_ptr<tavrel::Core> conferenceSdkCore() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}
} // namespace

// The way to make a model: setSelf needs the finished shared pointer, which the constructor cannot
// have yet.
std::shared_ptr<ConferenceModel> ConferenceModel::create(const std::shared_ptr<tavrel::Conference> &conference) {
    auto model = Utils::makeQObject_ptr<ConferenceModel>(conference);
    model->setSelf(model);
    return model;
}

ConferenceModel::ConferenceModel(const std::shared_ptr<tavrel::Conference> &conference, QObject *parent)
    : ::Listener<tavrel::Conference, tavrel::ConferenceListener>(conference) {
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(getClassName());
    qDebug() << "[ConferenceModel] new" << this << ", SDKModel=" << conference.get();
    // Made first, so that the call is updated before any handler of the conference core runs.
    connect(this, &ConferenceModel::isScreenSharingEnabledChanged, this,
            &ConferenceModel::onIsScreenSharingEnabledChanged);
    // This reports the calls of the whole core, not just the conference's own; onCallStateChanged
    // picks out those that belong to an invitation. With this object as context the lambda is
    // disconnected when the model dies.
    if (const auto coreModel = CoreModel::getInstance())
        connect(coreModel.get(), &CoreModel::callStateChanged, this,
                [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &call,
                       tavrel::Call::State state, const std::string &) { onCallStateChanged(call, state); });
}

ConferenceModel::~ConferenceModel() {
    Thread::mustBeInTavrelThread(u"~ConferenceModel"_s);
}

// A device is ours if the SDK calls it local, or if it belongs to the conference's "me"
// participant and its address weakly equals ours. Both halves of the second test are required, and
// a missing address makes it false.
bool ConferenceModel::isOwnDevice(const std::shared_ptr<tavrel::Conference> &conference,
                                  const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
    if (!conference || !device)
        return false;
    if (ToolModel::isLocal(conference, device))
        return true;
    const auto me = conference->getMe();
    const auto myAddress = me ? me->getAddress() : nullptr;
    const auto address = device->getAddress();
    return myAddress && address && device->getParticipant() == me && address->weakEqual(myAddress);
}

bool ConferenceModel::isScreenSharingEnabled() const {
    return m_monitor && m_monitor->getScreenSharingParticipant() != nullptr;
}

bool ConferenceModel::isLocalScreenSharing() const {
    if (!m_monitor)
        return false;
    const auto device = m_monitor->getScreenSharingParticipantDevice();
    return device && isOwnDevice(m_monitor, device);
}

int ConferenceModel::getParticipantDeviceCount() const {
    Thread::mustBeInTavrelThread(log().arg(u"int ConferenceModel::getParticipantDeviceCount() const"_s));
    return m_monitor ? int(m_monitor->getParticipantDeviceList().size()) : 0;
}

// Position in the conference's device list, or -1 without a conference. The log lines here use it
// to name a device without writing its address.
int ConferenceModel::deviceIndex(const std::shared_ptr<const tavrel::ParticipantDevice> &device) const {
    return m_monitor ? m_monitor->indexOf(device) : -1;
}

// Compares pointers, not addresses: the third entry of the list gives 2, and a participant object
// that is not in the list gives -1.
int ConferenceModel::participantIndex(const std::shared_ptr<const tavrel::Participant> &participant) const {
    if (!m_monitor || !participant)
        return -1;
    int index = 0;
    for (const auto &p : m_monitor->getParticipantList()) {
        if (p == participant)
            return index;
        ++index;
    }
    return -1;
}

// Starts sharing if nobody shares and stops it if we do. The direction is read from the conference
// each time, as no flag is kept here; the outcome comes back through
// onParticipantDeviceScreenSharingChanged.
void ConferenceModel::toggleScreenSharing() {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceModel::toggleScreenSharing()"_s));
    if (!m_monitor)
        return;
    const auto sharing = m_monitor->getScreenSharingParticipantDevice();
    // Another participant shares: the share button is not offered then.
    if (sharing && !isOwnDevice(m_monitor, sharing))
        return;
    // Past the test above, a sharing device can only be our own, so its presence means stop and
    // its absence means start.
    const bool on = !sharing;
    const auto call = m_monitor->getCall();
    const auto core = conferenceSdkCore();
    const auto params = core ? core->createCallParams(call) : nullptr;
    if (!params) {
        qCritical().noquote() << log().arg(u"Cannot toggle screen sharing because parameters are invalid"_s);
        return;
    }
    params->enableScreenSharing(on);
    // Needed only to start: sharing travels as video, so video must be on and sent. On stop,
    // layout and direction keep the values createCallParams gave.
    if (on) {
        params->setConferenceVideoLayout(tavrel::Conference::Layout::ActiveSpeaker);
        params->enableVideo(true);
        const auto direction = params->getVideoDirection();
        // Adds sending without losing reception: RecvOnly becomes SendRecv and SendRecv stays,
        // while Inactive and SendOnly give SendOnly.
        params->setVideoDirection(direction == tavrel::MediaDirection::RecvOnly ||
                                          direction == tavrel::MediaDirection::SendRecv
                                      ? tavrel::MediaDirection::SendRecv
                                      : tavrel::MediaDirection::SendOnly);
    }
    if (!call) {
        qCritical().noquote() << log().arg(
            u"Cannot toggle screen sharing because call associated to this conference is null"_s);
        return;
    }
    call->update(params);
    qInfo().noquote() << log().arg(u"Toggling screen sharing %1, direction=%2"_s.arg(on ? 1 : 0).arg(
        int(params->getVideoDirection())));
}

// True means that the invitation is on its way, not that the party has joined; a later failure is
// told through invitationFailed. False comes with that signal too, except when the conference or
// the address is missing, where nothing is emitted.
bool ConferenceModel::addParticipant(const std::shared_ptr<tavrel::Address> &address) {
    Thread::mustBeInTavrelThread(log().arg(u"bool ConferenceModel::addParticipant(address)"_s));
    if (!m_monitor || !address)
        return false;
    const QString text = Utils::coreStringToAppString(address->asStringUriOnly());
    // Always returns false, so a refusal can be signalled and returned in one statement. The
    // address goes into the signal but is kept out of the log.
    const auto fail = [this, text](const QString &reason) {
        qInfo().noquote() << log().arg(u"an invitation was not sent"_s);
        emit invitationFailed(text, reason);
        return false;
    };
    if (IApplicationPort *application = IApplicationPort::instance(); application && application->newCallsBlocked())
        return fail(ToolModel::callsBlockedText());
    // An invitation calls the address on our behalf: the gate's last line is asked here too,
    // below every screen.
    if (const QString refusal = DialCompliance::refusal(address, m_monitor->getCore()); !refusal.isEmpty())
        return fail(refusal);
    const auto core = m_monitor->getCore();
    // Taken before inviting, because addParticipant returns a status and not the call it places.
    // The new call is found by difference: with A before and A, B after, B is the invitation's.
    std::list<std::shared_ptr<tavrel::Call>> before = core ? core->getCalls() : std::list<std::shared_ptr<tavrel::Call>>();
    if (m_monitor->addParticipant(address) != 0) {
        // The conference reports this refusal again later: it was told here already.
        ++m_toldFailures;
        return fail(u"Call failed"_s);
    }
    Invitation invitation;
    invitation.address = text;
    // With a focus there is no call of ours to follow, so invitation.call stays empty. The other
    // methods read an expired call as "waiting for the focus".
    if (!m_monitor->isHostedByFocus() && core)
        for (const auto &call : core->getCalls())
            if (std::find(before.begin(), before.end(), call) == before.end())
                invitation.call = call;
    // Appended at the end, so the list runs from oldest to newest; onOperationFailed relies on
    // that order.
    m_invitations.push_back(invitation);
    return true;
}

// Settles an invitation that has its own call: dropped quietly when the party joins, reported when
// the call ends first. Other states leave it waiting.
void ConferenceModel::onCallStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) {
    if (!call || !m_monitor)
        return;
    for (auto it = m_invitations.begin(); it != m_invitations.end(); ++it) {
        // An expired pointer locks to null and call is not null here, so invitations waiting for a
        // focus never match.
        if (it->call.lock() != call)
            continue;
        // Running streams alone do not count as joined: the call must also be part of this
        // conference.
        if (state == tavrel::Call::State::StreamsRunning && call->getConference() == m_monitor) {
            m_invitations.erase(it); // joined
        } else if (state == tavrel::Call::State::End || state == tavrel::Call::State::Error ||
                   state == tavrel::Call::State::Released) {
            // Copied out because erase destroys the entry that holds it.
            const QString address = it->address;
            // Erased before the signal, so a handler may invite again without disturbing this
            // loop. It also keeps the report single: when Released follows End, no entry is left
            // to match.
            m_invitations.erase(it);
            // The reason in the words the call's own error and the history use.
            const auto error = call->getErrorInfo();
            // Without error details the protocol code is passed as 0 and the call's reason has to
            // suffice.
            const QString reason = CallModel::errorTextForAnswer(call->getReason(), error ? error->getProtocolCode() : 0);
            qInfo().noquote() << log().arg(u"an invited party did not join"_s);
            emit invitationFailed(address, reason);
        }
        // Leaves the loop at once, since the iterator may have been erased above; a call belongs
        // to one invitation at most.
        return;
    }
}

// Deals with failed invitations only. The callback does not say which address failed, so the match
// is made by counting and by order.
void ConferenceModel::onOperationFailed(const Conf &, tavrel::Conference::Operation operation, const std::string &) {
    if (operation != tavrel::Conference::Operation::AddParticipant)
        return;
    // Swallows the echo of a failure addParticipant has already signalled. After one immediate
    // refusal the counter is 1; the first report brings it to 0 and is dropped, and the next one
    // is taken as a focus's answer.
    if (m_toldFailures > 0) {
        --m_toldFailures;
        return;
    }
    // A focus refused an invitation: the oldest one still waiting for its answer.
    for (auto it = m_invitations.begin(); it != m_invitations.end(); ++it) {
        // An invitation with a live call gets its result from onCallStateChanged.
        if (!it->call.expired())
            continue;
        const QString address = it->address;
        m_invitations.erase(it);
        qInfo().noquote() << log().arg(u"the focus refused an invitation"_s);
        emit invitationFailed(address, u"Refused by the meeting"_s);
        return;
    }
}

// Looks the participant up by URI text, display name left out, because the caller has an address
// and not the SDK's participant object. The loop does not stop at the first match, so every
// participant at that address is removed.
void ConferenceModel::removeParticipant(const std::shared_ptr<tavrel::Address> &address) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceModel::removeParticipant(address)"_s));
    if (!m_monitor || !address) {
        qWarning().noquote() << log().arg(m_monitor ? u"a removed row's address does not read"_s
                                                    : u"a row removed from a conference already let go"_s);
        return;
    }
    const std::string wanted = address->asStringUriOnly();
    bool found = false;
    for (const auto &participant : m_monitor->getParticipantList()) {
        const auto participantAddress = participant->getAddress();
        if (participantAddress && participantAddress->asStringUriOnly() == wanted) {
            found = true;
            m_monitor->removeParticipant(participant);
        }
    }
    // The row the user removed has no participant behind it any more: nothing is sent.
    if (!found)
        qWarning().noquote() << log().arg(u"no participant of the conference at the removed row's address"_s);
}

void ConferenceModel::setParticipantAdminStatus(const std::shared_ptr<tavrel::Participant> &participant,
                                                bool status) {
    Thread::mustBeInTavrelThread(log().arg(u"void ConferenceModel::setParticipantAdminStatus(participant, bool)"_s));
    if (m_monitor && participant)
        m_monitor->setParticipantAdminStatus(participant, status);
}

// Runs when sharing starts and also when it ends, as the slot ignores the signal's value. A grid
// with video gives way to the active speaker layout; other layouts are kept. The call is updated
// either way.
void ConferenceModel::onIsScreenSharingEnabledChanged() {
    const auto call = m_monitor ? m_monitor->getCall() : nullptr;
    if (!call)
        return;
    const auto core = conferenceSdkCore();
    const auto params = core ? core->createCallParams(call) : nullptr;
    if (!params)
        return;
    qInfo().noquote() << log().arg(u"Old Layout=%1"_s.arg(int(params->getConferenceVideoLayout())));
    if (params->getConferenceVideoLayout() == tavrel::Conference::Layout::Grid && params->videoEnabled())
        params->setConferenceVideoLayout(tavrel::Conference::Layout::ActiveSpeaker);
    call->update(params);
}

// The flag picks the level of the count line. Single devices are listed only if it is set and
// there are at least two, and then at debug level.
void ConferenceModel::logMeDevices(bool info) const {
    const auto me = m_monitor ? m_monitor->getMe() : nullptr;
    const auto devices = me ? me->getDevices() : std::list<std::shared_ptr<tavrel::ParticipantDevice>>();
    if (info)
        qInfo() << "Me devices : " << devices.size();
    else
        qDebug() << "Me devices : " << devices.size();
    if (info && devices.size() > 1)
        for (const auto &device : devices)
            qDebug() << "\t--> device" << deviceIndex(device);
}

void ConferenceModel::onActiveSpeakerParticipantDevice(const Conf &conference,
                                                       const std::shared_ptr<tavrel::ParticipantDevice> &device) {
    if (device)
        qDebug() << "onActiveSpeakerParticipantDevice: device" << deviceIndex(device);
    else
        qDebug() << "onActiveSpeakerParticipantDevice: NULL";
    // Sends on the device the conference names now, not the one in the callback, so receivers may
    // get a different device or null.
    emit activeSpeakerParticipantDevice(conference, conference->getActiveSpeakerParticipantDevice());
}

void ConferenceModel::onParticipantAdded(const Conf &conference,
                                         const std::shared_ptr<tavrel::Participant> &participant) {
    qInfo() << "onParticipant Added, participant" << participantIndex(participant);
    // An invited party of a focus is in: its invitation is no longer waiting.
    if (const auto address = participant ? participant->getAddress() : nullptr) {
        const QString text = Utils::coreStringToAppString(address->asStringUriOnly());
        // Matches by address, and only invitations without a live call; the others are settled by
        // onCallStateChanged. If the same address was invited twice, both entries go.
        m_invitations.remove_if([&](const Invitation &i) { return i.call.expired() && i.address == text; });
    }
    emit participantAdded(participant);
    // Counts devices, not people: a participant with two devices adds 2. It is read anew from the
    // conference, so it does not drift if an event is missed.
    emit participantDeviceCountChanged(conference, getParticipantDeviceCount());
}

void ConferenceModel::onParticipantRemoved(const Conf &conference,
                                           const std::shared_ptr<const tavrel::Participant> &participant) {
    Q_UNUSED(participant)
    qInfo() << "onParticipant Removed";
    emit participantRemoved(participant);
    emit participantDeviceCountChanged(conference, getParticipantDeviceCount());
}

void ConferenceModel::onParticipantAdminStatusChanged(const Conf &conference,
                                                      const std::shared_ptr<const tavrel::Participant> &participant) {
    Q_UNUSED(conference)
    qInfo() << "onParticipantAdminStatusChanged";
    emit participantAdminStatusChanged(participant);
}

void ConferenceModel::onParticipantDeviceAdded(const Conf &conference,
                                               const std::shared_ptr<tavrel::ParticipantDevice> &device) {
    qInfo() << "onParticipantDeviceAdded";
    logMeDevices(true);
    emit participantDeviceAdded(device);
    emit participantDeviceCountChanged(conference, getParticipantDeviceCount());
}

void ConferenceModel::onParticipantDeviceRemoved(const Conf &conference,
                                                 const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
    qDebug() << "onParticipantDeviceRemoved: isInConf?[" << (device->isInConference() ? "true" : "false") << "]";
    logMeDevices(false);
    // A device can leave while still sharing. The end of sharing is announced here, ahead of the
    // removal, so that the layout and the receivers do not go on waiting for a shared screen.
    if (device->screenSharingEnabled())
        emit isScreenSharingEnabledChanged(false);
    emit participantDeviceRemoved(device);
    emit participantDeviceCountChanged(conference, getParticipantDeviceCount());
}

void ConferenceModel::onParticipantDeviceStateChanged(const Conf &conference,
                                                      const std::shared_ptr<const tavrel::ParticipantDevice> &device,
                                                      tavrel::ParticipantDevice::State state) {
    qDebug() << "onParticipantDeviceStateChanged: device" << deviceIndex(device) << " isInConf?["
             << (device->isInConference() ? "true" : "false") << "] " << int(state);
    emit participantDeviceStateChanged(conference, device, state);
}

void ConferenceModel::onParticipantDeviceMediaCapabilityChanged(
    const Conf &conference, const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
    Q_UNUSED(conference)
    qInfo() << "onParticipantDeviceMediaCapabilityChanged: "
            << int(device->getStreamCapability(tavrel::StreamType::Video)) << ". Device: " << deviceIndex(device);
    emit participantDeviceMediaCapabilityChanged(device);
}

void ConferenceModel::onParticipantDeviceMediaAvailabilityChanged(
    const Conf &conference, const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
    Q_UNUSED(conference)
    qInfo() << "onParticipantDeviceMediaAvailabilityChanged: video stream available ="
            << (device->getStreamAvailability(tavrel::StreamType::Video) ? "true" : "false")
            << ". Device: " << deviceIndex(device);
    emit participantDeviceMediaAvailabilityChanged(device);
}

void ConferenceModel::onParticipantDeviceIsSpeakingChanged(
    const Conf &conference, const std::shared_ptr<const tavrel::ParticipantDevice> &device, bool isSpeaking) {
    Q_UNUSED(conference)
    emit participantDeviceIsSpeakingChanged(device, isSpeaking);
}

void ConferenceModel::onParticipantDeviceIsMuted(const Conf &conference,
                                                 const std::shared_ptr<const tavrel::ParticipantDevice> &device,
                                                 bool isMuted) {
    emit participantDeviceIsMuted(conference, device, isMuted);
}

// Goes from the particular to the general: first the device, then our own sharing if the device is
// ours, then the conference as a whole. The last signal also triggers the call update connected in
// the constructor.
void ConferenceModel::onParticipantDeviceScreenSharingChanged(
    const Conf &conference, const std::shared_ptr<const tavrel::ParticipantDevice> &device, bool enabled) {
    qInfo().noquote() << log().arg(u"onParticipantDeviceScreenSharingChanged: device %1. Enabled:%2"_s.arg(
        deviceIndex(device)).arg(enabled ? u"true"_s : u"false"_s));
    emit participantDeviceScreenSharingChanged(device, enabled);
    if (isOwnDevice(conference, device))
        emit isLocalScreenSharingChanged(enabled);
    emit isScreenSharingEnabledChanged(enabled);
}

void ConferenceModel::onStateChanged(const Conf &conference, tavrel::Conference::State newState) {
    qInfo().noquote() << log().arg(u"onStateChanged:%1"_s.arg(int(newState)));
    // On joining, devices and a shared screen may be there already, with no change event to tell
    // of them. Their present state is therefore announced once, before the state signal itself.
    if (newState == tavrel::Conference::State::Created) {
        emit participantDeviceCountChanged(conference, int(conference->getParticipantDeviceList().size()));
        if (conference->getScreenSharingParticipant())
            emit isScreenSharingEnabledChanged(true);
    }
    emit conferenceStateChanged(conference, newState);
}

void ConferenceModel::onSubjectChanged(const Conf &conference, const std::string &subject) {
    Q_UNUSED(conference)
    qInfo() << "onSubjectChanged";
    emit subjectChanged(subject);
}

void ConferenceModel::onAvailableMediaChanged(const Conf &conference) {
    const auto params = conference ? conference->getCurrentParams() : nullptr;
    // Chat is the only medium reported; without current parameters it counts as unavailable.
    emit availableMediaChanged(params && params->chatEnabled());
}

void ConferenceModel::onAudioDeviceChanged(const Conf &conference,
                                           const std::shared_ptr<const tavrel::AudioDevice> &device) {
    Q_UNUSED(conference)
    Q_UNUSED(device)
    qDebug() << "onAudioDeviceChanged is not yet implemented.";
}
