// What a conference participant's device reports: speaking, muting, state, media; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Listener.h"
#include "sdk/ParticipantDevice.h"

#include <memory>

namespace tavrel {

// Every callback has an empty default and arrives from Core::iterate(), after the change.
class ParticipantDeviceListener : public Listener {
public:
    // setSpeaking() queues this only when the flag flips; setting the same value again is silent.
    virtual void onIsSpeakingChanged(const std::shared_ptr<ParticipantDevice> &device, bool isSpeaking) {}
    virtual void onIsMuted(const std::shared_ptr<ParticipantDevice> &device, bool isMuted) {}
    // The state is the one set by the reported change. After Joining, Present and OnHold in quick
    // succession, the first call brings Present while getState() already answers OnHold.
    virtual void onStateChanged(const std::shared_ptr<ParticipantDevice> &device, ParticipantDevice::State state) {}
    // When one setStream() call changes both values, this comes before
    // onStreamAvailabilityChanged().
    virtual void onStreamCapabilityChanged(const std::shared_ptr<ParticipantDevice> &device, MediaDirection direction,
                                           StreamType streamType) {}
    // Sent only when the flag itself differs: a stream that stays available but changes direction
    // brings the capability callback alone.
    virtual void onStreamAvailabilityChanged(const std::shared_ptr<ParticipantDevice> &device, bool available,
                                             StreamType streamType) {}
    virtual void onScreenSharingChanged(const std::shared_ptr<ParticipantDevice> &device, bool enabled) {}
    virtual void onThumbnailStreamCapabilityChanged(const std::shared_ptr<ParticipantDevice> &device,
                                                    MediaDirection direction, StreamType streamType) {}
    virtual void onThumbnailStreamAvailabilityChanged(const std::shared_ptr<ParticipantDevice> &device, bool available,
                                                      StreamType streamType) {}
    virtual void onVideoDisplayErrorOccurred(const std::shared_ptr<ParticipantDevice> &device, int errorCode) {}
};

} // namespace tavrel
