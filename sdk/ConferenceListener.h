// What a conference reports: its state, subject, participants, devices and active speaker; SDK thread.
#pragma once

#include "sdk/Conference.h"
#include "sdk/Listener.h"
#include "sdk/Participant.h"
#include "sdk/ParticipantDevice.h"

#include <memory>
#include <string>

namespace tavrel {

class AudioDevice;

// Every callback has an empty default and arrives from Core::iterate(), after the change it
// reports: an operation never calls back from inside itself.
class ConferenceListener : public Listener {
public:
    using Conf = std::shared_ptr<Conference>;

    virtual void onActiveSpeakerParticipantDevice(const Conf &conference,
                                                  const std::shared_ptr<ParticipantDevice> &device) {}
    virtual void onParticipantAdded(const Conf &conference, const std::shared_ptr<Participant> &participant) {}
    virtual void onParticipantRemoved(const Conf &conference, const std::shared_ptr<const Participant> &participant) {}
    virtual void onParticipantAdminStatusChanged(const Conf &conference,
                                                 const std::shared_ptr<const Participant> &participant) {}
    virtual void onParticipantDeviceAdded(const Conf &conference, const std::shared_ptr<ParticipantDevice> &device) {}
    virtual void onParticipantDeviceRemoved(const Conf &conference,
                                            const std::shared_ptr<const ParticipantDevice> &device) {}
    virtual void onParticipantDeviceStateChanged(const Conf &conference,
                                                 const std::shared_ptr<const ParticipantDevice> &device,
                                                 ParticipantDevice::State state) {}
    virtual void onParticipantDeviceMediaCapabilityChanged(const Conf &conference,
                                                           const std::shared_ptr<const ParticipantDevice> &device) {}
    virtual void onParticipantDeviceMediaAvailabilityChanged(const Conf &conference,
                                                             const std::shared_ptr<const ParticipantDevice> &device) {}
    virtual void onParticipantDeviceIsSpeakingChanged(const Conf &conference,
                                                      const std::shared_ptr<const ParticipantDevice> &device,
                                                      bool isSpeaking) {}
    virtual void onParticipantDeviceScreenSharingChanged(const Conf &conference,
                                                         const std::shared_ptr<const ParticipantDevice> &device,
                                                         bool enabled) {}
    virtual void onStateChanged(const Conf &conference, Conference::State newState) {}
    virtual void onSubjectChanged(const Conf &conference, const std::string &subject) {}
    virtual void onAudioDeviceChanged(const Conf &conference, const std::shared_ptr<const AudioDevice> &device) {}
    virtual void onParticipantDeviceIsMuted(const Conf &conference,
                                            const std::shared_ptr<const ParticipantDevice> &device, bool isMuted) {}
    virtual void onAllowedParticipantListChanged(const Conf &conference) {}
    virtual void onParticipantDeviceJoiningRequest(const Conf &conference,
                                                   const std::shared_ptr<ParticipantDevice> &device) {}
    virtual void onParticipantRoleChanged(const Conf &conference, const std::shared_ptr<const Participant> &participant) {}
    // An operation was refused or could not be sent (an address that does not read, admin
    // rights on a conference that has none, a focus that said no).
    virtual void onOperationFailed(const Conf &conference, Conference::Operation operation, const std::string &reason) {}
    virtual void onAvailableMediaChanged(const Conf &conference) {}
    // A focus's notification that carried the whole state was applied.
    virtual void onFullStateReceived(const Conf &conference) {}
};

} // namespace tavrel
