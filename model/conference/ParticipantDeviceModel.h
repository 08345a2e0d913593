// One device of a conference participant on the SDK side: its listener and the video rule; SDK thread.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/ParticipantDevice.h"
#include "sdk/ParticipantDeviceListener.h"

#include <QObject>
#include <ctime>
#include <memory>

// Made by its device core, which registers it as the device's listener (setSelf) and reads
// isVideoEnabled on every state or stream change. Keeps no copy: each read asks the device.
class ParticipantDeviceModel : public ::Listener<tavrel::ParticipantDevice, tavrel::ParticipantDeviceListener>,
                               public tavrel::ParticipantDeviceListener,
                               public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit ParticipantDeviceModel(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                    QObject *parent = nullptr);
    ~ParticipantDeviceModel() override;

    // The monitored device (may be null); the video item attaches its window to it.
    std::shared_ptr<tavrel::ParticipantDevice> getDevice() const { return m_monitor; }

    // In the conference, its video stream available and its capability including sending.
    bool isVideoEnabled() const;
    int getSecurityLevel() const;
    time_t getTimeOfJoining() const;

signals:
    void isSpeakingChanged(bool speaking);
    void isMutedChanged(bool muted);
    void stateChanged(TavrelEnums::ParticipantDeviceState state);
    void streamCapabilityChanged(tavrel::StreamType streamType);
    void streamAvailabilityChanged(tavrel::StreamType streamType);

private:
    void onIsSpeakingChanged(const std::shared_ptr<tavrel::ParticipantDevice> &device, bool isSpeaking) override;
    void onIsMuted(const std::shared_ptr<tavrel::ParticipantDevice> &device, bool isMuted) override;
    void onStateChanged(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                        tavrel::ParticipantDevice::State state) override;
    void onStreamCapabilityChanged(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                   tavrel::MediaDirection direction, tavrel::StreamType streamType) override;
    void onStreamAvailabilityChanged(const std::shared_ptr<tavrel::ParticipantDevice> &device, bool available,
                                     tavrel::StreamType streamType) override;
};
