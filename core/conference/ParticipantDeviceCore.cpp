/*
 * Mirrors one SDK conference device as plain values for the GUI. The constructor reads everything
 * once in the SDK thread, create() wires the object and moves it to the GUI thread, and from then
 * on the model's signals keep it current. Each signal is handled in the SDK thread, where any
 * further SDK value is read, and the values then travel in a job to the GUI thread, where the
 * setters compare, store and emit.
 */
#include "ParticipantDeviceCore.h"

#include "model/conference/ParticipantDeviceModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Participant.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>
#include <functional>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantDeviceCore)

QSharedPointer<ParticipantDeviceCore>
ParticipantDeviceCore::create(const std::shared_ptr<tavrel::ParticipantDevice> &device, QObject *parent) {
    // deleteLater runs the destructor in the thread the object lives in, whichever thread drops
    // the last reference.
    QSharedPointer<ParticipantDeviceCore> core(new ParticipantDeviceCore(device, parent), &QObject::deleteLater);
    core->setSelf(core);
    // Comes last because an object can only be moved out of the thread it lives in, and the caller
    // is still in that one.
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

ParticipantDeviceCore::ParticipantDeviceCore(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                             QObject *parent)
    : QObject(parent) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    Thread::mustBeInTavrelThread(getClassName());
    // A null device leaves the defaults and no model; setSelf and the destructor both check for
    // that.
    if (!device)
        return;
    m_name = Utils::coreStringToAppString(device->getName());
    const auto deviceAddress = device->getAddress();
    // m_uniqueAddress keeps the full text form of the address and m_address the URI alone. Both
    // stay empty for a device without an address.
    if (deviceAddress) {
        m_uniqueAddress = Utils::coreStringToAppString(deviceAddress->asString());
        m_address = Utils::coreStringToAppString(deviceAddress->asStringUriOnly());
    }
    const auto participant = device->getParticipant();
    const auto participantAddress = participant ? participant->getAddress() : nullptr;
    // The names are tried in order: the display name in the participant's address, then the one
    // ToolModel finds for that address. The device's own name is used only when there is no
    // participant at all.
    QString name = participantAddress ? Utils::coreStringToAppString(participantAddress->getDisplayName()) : QString();
    if (name.isEmpty())
        name = participant ? ToolModel::getDisplayName(participantAddress) : m_name;
    // Needs m_address and the name from above; the formatter decides the final text from both.
    m_displayName =
        RemotePartyFormatter::format(m_address, name, QString(), Utils::getConfiguredCountryCode()).primaryText;
    m_isMuted = device->getIsMuted();
    m_isSpeaking = device->getIsSpeaking();
    m_model = Utils::makeQObject_ptr<ParticipantDeviceModel>(device);
    m_model->setSelf(m_model);
    // The state must be known before m_isPaused is derived from it, just as m_isLocal must be
    // before m_isMe.
    m_state = TavrelEnums::fromTavrel(device->getState());
    m_isLocal = deviceAddress && ToolModel::findAccount(deviceAddress) != nullptr;
    m_videoEnabled = m_model->isVideoEnabled();
    // A device found in Left or OnHold starts as paused; later changes go through onStateChanged.
    m_isPaused = m_state == TavrelEnums::ParticipantDeviceState::Left ||
                 m_state == TavrelEnums::ParticipantDeviceState::OnHold;
    // Ours carries the account's identity in this SDK, not its contact address: a device of
    // one of our accounts is ours too.
    m_isMe = ToolModel::isMe(m_address) || m_isLocal;
    m_securityLevel = m_model->getSecurityLevel();
    m_timeOfJoining = m_model->getTimeOfJoining();
}

// Tells the model to drop its listener. An object built from a null device has no model to tell.
ParticipantDeviceCore::~ParticipantDeviceCore() {
    if (m_model)
        emit m_model->removeListener();
}

void ParticipantDeviceCore::setSelf(QSharedPointer<ParticipantDeviceCore> me) {
    // Without a model there is nothing to follow, and the object keeps its defaults.
    if (!m_model)
        return;
    m_connection = SafeConnection<ParticipantDeviceCore, ParticipantDeviceModel>::create(me, m_model);
    auto link = m_connection;
    // A plain pointer is enough, as the handlers that use it run on this model's own signals; a
    // shared one inside them could keep the model alive through its own connections.
    auto *model = m_model.get();
    // The model signals run in the SDK thread; the link is held weakly there.
    const QWeakPointer<SafeConnection<ParticipantDeviceCore, ParticipantDeviceModel>> weak = link.toWeakRef();
    // Every handler returns to the GUI thread through this. When the link is already gone the job
    // is dropped, so nothing touches an object that no longer exists.
    auto toCore = [weak](std::function<void()> job) {
        if (const auto strong = weak.toStrongRef())
            strong->invokeToCore(std::move(job));
    };
    link->connectFromModel(&ParticipantDeviceModel::isSpeakingChanged, [this, toCore](bool speaking) {
        toCore([this, speaking]() { setIsSpeaking(speaking); });
    });
    link->connectFromModel(&ParticipantDeviceModel::isMutedChanged, [this, toCore](bool muted) {
        toCore([this, muted]() { setIsMuted(muted); });
    });
    link->connectFromModel(&ParticipantDeviceModel::stateChanged, [this, model, toCore](TavrelEnums::ParticipantDeviceState state) {
        // Read here, in the SDK thread, and passed on by value: the job must not ask the model
        // from the GUI thread. One job carries both values, so the state and the video flag arrive
        // together.
        const bool video = model->isVideoEnabled();
        toCore([this, state, video]() {
            onStateChanged(state);
            setIsVideoEnabled(video);
        });
    });
    // Any stream, not only video: the whole rule is read again.
    link->connectFromModel(&ParticipantDeviceModel::streamCapabilityChanged, [this, model, toCore](tavrel::StreamType) {
        const bool video = model->isVideoEnabled();
        toCore([this, video]() { setIsVideoEnabled(video); });
    });
    // Availability feeds the same flag as capability, so both handlers read the model's combined
    // answer instead of working it out from the stream type.
    link->connectFromModel(&ParticipantDeviceModel::streamAvailabilityChanged, [this, model, toCore](tavrel::StreamType) {
        const bool video = model->isVideoEnabled();
        toCore([this, video]() { setIsVideoEnabled(video); });
    });
}

// Only Present and OnHold change the paused flag; other states leave it. A device that goes from
// OnHold to Left therefore stays paused, and one that goes from Present to Left stays unpaused.
void ParticipantDeviceCore::onStateChanged(TavrelEnums::ParticipantDeviceState state) {
    if (state == TavrelEnums::ParticipantDeviceState::Present)
        setPaused(false);
    else if (state == TavrelEnums::ParticipantDeviceState::OnHold)
        setPaused(true);
    // Set after the paused flag, so whoever reacts to stateChanged already reads the flag that
    // fits the new state.
    setState(state);
}

// Each generated setter returns early on an equal value, so a signal always means a real change
// and bindings are not evaluated for nothing. The member is stored before the signal, so a
// receiver reads the new value.
#define PARTICIPANT_DEVICE_SETTER(name, type, member, signal)                                                          \
    void ParticipantDeviceCore::name(type value) {                                                                     \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit signal();                                                                                                 \
    }
PARTICIPANT_DEVICE_SETTER(setIsLocal, bool, m_isLocal, isLocalChanged)
PARTICIPANT_DEVICE_SETTER(setPaused, bool, m_isPaused, isPausedChanged)
PARTICIPANT_DEVICE_SETTER(setIsSpeaking, bool, m_isSpeaking, isSpeakingChanged)
PARTICIPANT_DEVICE_SETTER(setIsMuted, bool, m_isMuted, isMutedChanged)
PARTICIPANT_DEVICE_SETTER(setState, TavrelEnums::ParticipantDeviceState, m_state, stateChanged)
#undef PARTICIPANT_DEVICE_SETTER

void ParticipantDeviceCore::setIsVideoEnabled(bool enabled) {
    // Several model signals lead here, often with an unchanged answer; this test keeps those from
    // logging and emitting again.
    if (m_videoEnabled == enabled)
        return;
    m_videoEnabled = enabled;
    // The line names the device by nothing more than its video flag: no address in the logs.
    qDebug().noquote() << log().arg(u"void ParticipantDeviceCore::setIsVideoEnabled(bool)"_s)
                       << (enabled ? "true" : "false");
    emit videoEnabledChanged();
}
