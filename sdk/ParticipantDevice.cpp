/*
 * Keeps what is known of one conference device and tells its listeners when something changes. A
 * setter stores the new value at once, then gives report() a callable that picks the listener
 * callback; report() posts it to the core, so listeners run later and not inside the setter. Each
 * callable carries the value of its own change, so after two quick changes a listener gets both,
 * while the getters may already show the second. attach() has to come before the first change that
 * must be reported, since a device without a live core stores its values silently.
 */
#include "sdk/ParticipantDevice.h"

#include "sdk/Core.h"
#include "sdk/ParticipantDeviceListener.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<ParticipantDevice> ParticipantDevice::create(const std::shared_ptr<const Address> &address) {
    // The private constructor is out of reach for std::make_shared, hence the plain new.
    auto device = std::shared_ptr<ParticipantDevice>(new ParticipantDevice());
    device->m_address = address ? address->clone() : nullptr;
    // A device made on its own (outside any conference) is taken as present.
    device->m_state = State::Present;
    return device;
}

bool ParticipantDevice::isInConference() const {
    return m_state == State::Present || m_state == State::OnHold || m_state == State::MutedByFocus;
}

// The range check covers values cast from an integer: StreamType(3) answers false and does not
// read past m_streams.
bool ParticipantDevice::getStreamAvailability(StreamType type) const {
    const int i = int(type);
    return i >= 0 && i < 3 && m_streams[i].available;
}

// Invalid marks a type outside the table; a known stream that was never set up answers Inactive,
// or SendRecv for audio.
MediaDirection ParticipantDevice::getStreamCapability(StreamType type) const {
    const int i = int(type);
    return i >= 0 && i < 3 ? m_streams[i].capability : MediaDirection::Invalid;
}

// Null and already present listeners are ignored, so one removeListener() is enough and no
// listener is called twice for a report.
void ParticipantDevice::addListener(const std::shared_ptr<ParticipantDeviceListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ParticipantDevice::removeListener(const std::shared_ptr<ParticipantDeviceListener> &listener) {
    m_listeners.remove(listener);
}

// Core and participant are held weakly, so the device keeps neither alive. Nothing is reported for
// the name.
void ParticipantDevice::attach(const std::shared_ptr<Core> &core, const std::shared_ptr<Participant> &participant,
                               std::string name) {
    m_core = core;
    m_participant = participant;
    m_name = std::move(name);
}

void ParticipantDevice::report(
    std::function<void(ParticipantDeviceListener &, const std::shared_ptr<ParticipantDevice> &)> fn) {
    auto core = m_core.lock();
    if (!core)
        return;
    // The queued call holds the device weakly: if the last owner drops it before the core's turn,
    // the report is dropped too.
    std::weak_ptr<ParticipantDevice> weak = selfAs<ParticipantDevice>();
    core->post([weak, fn = std::move(fn)]() {
        auto self = weak.lock();
        if (!self)
            return;
        // A listener removed by an earlier callback of this turn is not called.
        for (const auto &listener : std::list(self->m_listeners))
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                fn(*listener, self);
    });
}

bool ParticipantDevice::setState(State state) {
    if (m_state == state)
        return false;
    m_state = state;
    report([state](ParticipantDeviceListener &l, const auto &self) { l.onStateChanged(self, state); });
    return true;
}

bool ParticipantDevice::setMuted(bool muted) {
    if (m_muted == muted)
        return false;
    m_muted = muted;
    report([muted](ParticipantDeviceListener &l, const auto &self) { l.onIsMuted(self, muted); });
    return true;
}

bool ParticipantDevice::setSpeaking(bool speaking) {
    if (m_speaking == speaking)
        return false;
    m_speaking = speaking;
    report([speaking](ParticipantDeviceListener &l, const auto &self) { l.onIsSpeakingChanged(self, speaking); });
    return true;
}

bool ParticipantDevice::setScreenSharing(bool enabled) {
    if (m_screenSharing == enabled)
        return false;
    m_screenSharing = enabled;
    report([enabled](ParticipantDeviceListener &l, const auto &self) { l.onScreenSharingChanged(self, enabled); });
    return true;
}

// Both fields are stored before either report is queued, so a listener told of the capability
// already reads the matching availability. For video going from false and Inactive to true and
// SendRecv, two reports are queued, capability first; the same call again queues none and returns
// false.
bool ParticipantDevice::setStream(StreamType type, bool available, MediaDirection capability) {
    const int i = int(type);
    if (i < 0 || i >= 3)
        return false;
    Stream &stream = m_streams[i];
    const bool availabilityChanged = stream.available != available;
    const bool capabilityChanged = stream.capability != capability;
    stream.available = available;
    stream.capability = capability;
    if (capabilityChanged)
        report([capability, type](ParticipantDeviceListener &l, const auto &self) {
            l.onStreamCapabilityChanged(self, capability, type);
        });
    if (availabilityChanged)
        report([available, type](ParticipantDeviceListener &l, const auto &self) {
            l.onStreamAvailabilityChanged(self, available, type);
        });
    return availabilityChanged || capabilityChanged;
}

} // namespace tavrel
