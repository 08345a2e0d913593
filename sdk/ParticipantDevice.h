// One device of a conference participant: its address and state; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"
#include "sdk/engine/VideoPattern.h"

#include <memory>

namespace tavrel {

class ParticipantDevice : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class State { Joining = 0, Present = 1, Leaving = 2, Left = 3, ScheduledForJoining = 4, ScheduledForLeaving = 5, OnHold = 6, Alerting = 7, MutedByFocus = 8 };

    static std::shared_ptr<ParticipantDevice> create(const std::shared_ptr<const Address> &address) {
        auto device = std::shared_ptr<ParticipantDevice>(new ParticipantDevice());
        device->m_address = address;
        return device;
    }
    // The device's own address (with its GRUU parameters when it has any).
    std::shared_ptr<const Address> getAddress() const { return m_address; }
    State getState() const { return m_state; }
    // The device's video window: the engines of this SDK carry no video, so there is none.
    void *createNativeVideoWindowId() { return nullptr; }
    void setNativeVideoWindowId(void *) {}
    // The device's video as the simulated engine draws it (TestControl); null otherwise.
    std::shared_ptr<VideoPattern> getVideoPattern() const { return m_videoPattern; }
    void setVideoPattern(std::shared_ptr<VideoPattern> pattern) { m_videoPattern = std::move(pattern); }

private:
    ParticipantDevice() = default;
    std::shared_ptr<const Address> m_address;
    State m_state = State::Present;
    std::shared_ptr<VideoPattern> m_videoPattern;
};

} // namespace tavrel
