/*
 * Relays the callbacks of one SDK device as Qt signals and works out from its live state whether
 * it is sending video. The stream signals carry only the stream type, so a receiver has to read
 * back, for instance with isVideoEnabled, to learn the outcome. The reads check for the SDK thread
 * and accept a null device.
 */
#include "ParticipantDeviceModel.h"

#include "tool/thread/Thread.h"

#include <QDebug>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantDeviceModel)

ParticipantDeviceModel::ParticipantDeviceModel(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                               QObject *parent)
    : ::Listener<tavrel::ParticipantDevice, tavrel::ParticipantDeviceListener>(device) {
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(getClassName());
}

ParticipantDeviceModel::~ParticipantDeviceModel() = default;

bool ParticipantDeviceModel::isVideoEnabled() const {
    Thread::mustBeInTavrelThread(log().arg(u"bool ParticipantDeviceModel::isVideoEnabled() const"_s));
    if (!m_monitor || !m_monitor->isInConference())
        return false;
    // Availability and direction are separate conditions and both must hold: a SendRecv stream
    // that is not available gives false, and so does an available stream whose direction is
    // neither SendRecv nor SendOnly.
    if (!m_monitor->getStreamAvailability(tavrel::StreamType::Video))
        return false;
    const auto capability = m_monitor->getStreamCapability(tavrel::StreamType::Video);
    return capability == tavrel::MediaDirection::SendRecv || capability == tavrel::MediaDirection::SendOnly;
}

int ParticipantDeviceModel::getSecurityLevel() const {
    Thread::mustBeInTavrelThread(log().arg(u"int ParticipantDeviceModel::getSecurityLevel() const"_s));
    // A missing device also gives 0, so 0 alone does not prove that a level was read.
    return m_monitor ? int(m_monitor->getSecurityLevel()) : 0;
}

time_t ParticipantDeviceModel::getTimeOfJoining() const {
    Thread::mustBeInTavrelThread(log().arg(u"time_t ParticipantDeviceModel::getTimeOfJoining() const"_s));
    // Without a device the result is 0, which is not a real joining time; test for it before
    // showing a date.
    return m_monitor ? m_monitor->getTimeOfJoining() : 0;
}

void ParticipantDeviceModel::onIsSpeakingChanged(const std::shared_ptr<tavrel::ParticipantDevice> &, bool isSpeaking) {
    emit isSpeakingChanged(isSpeaking);
}

void ParticipantDeviceModel::onIsMuted(const std::shared_ptr<tavrel::ParticipantDevice> &, bool isMuted) {
    emit isMutedChanged(isMuted);
}

// The lines carry the state and the stream, never the device's address.
void ParticipantDeviceModel::onStateChanged(const std::shared_ptr<tavrel::ParticipantDevice> &,
                                            tavrel::ParticipantDevice::State state) {
    qDebug().noquote() << log().arg(u"onStateChanged"_s) << int(state);
    // The log line keeps the SDK's own number, while receivers get the state converted to the
    // application's enum.
    emit stateChanged(TavrelEnums::fromTavrel(state));
}

void ParticipantDeviceModel::onStreamCapabilityChanged(const std::shared_ptr<tavrel::ParticipantDevice> &,
                                                       tavrel::MediaDirection direction,
                                                       tavrel::StreamType streamType) {
    qDebug().noquote() << log().arg(u"onStreamCapabilityChanged"_s) << int(direction) << int(streamType);
    // The new direction is logged but not passed on.
    emit streamCapabilityChanged(streamType);
}

void ParticipantDeviceModel::onStreamAvailabilityChanged(const std::shared_ptr<tavrel::ParticipantDevice> &,
                                                         bool available, tavrel::StreamType streamType) {
    qDebug().noquote() << log().arg(u"onStreamAvailabilityChanged"_s) << (available ? "true" : "false")
                       << int(streamType);
    emit streamAvailabilityChanged(streamType);
}
