// One device of a conference participant: its address, state, speaking and media; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Enums.h"
#include "sdk/Object.h"
#include "sdk/engine/VideoPattern.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Core;
class Participant;
class ParticipantDeviceListener;

// Numbers are part of the SDK contract; never renumber.
enum class StreamType { Audio = 0, Video = 1, Text = 2 };

// Its conference changes it (every change is applied at once and reported to the device's
// listeners from Core::iterate()); the application only reads it.
class ParticipantDevice : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class State { Joining = 0, Present = 1, Leaving = 2, Left = 3, ScheduledForJoining = 4, ScheduledForLeaving = 5, OnHold = 6, Alerting = 7, MutedByFocus = 8 };
    enum class SecurityLevel { None = 0, PointToPoint = 1, EndToEnd = 2 };

    static std::shared_ptr<ParticipantDevice> create(const std::shared_ptr<const Address> &address);

    // The device's own address (with its GRUU parameters when it has any): its full text is
    // the device's key.
    std::shared_ptr<const Address> getAddress() const { return m_address; }
    std::string getName() const { return m_name; }
    // Null once the participant is gone.
    std::shared_ptr<Participant> getParticipant() const { return m_participant.lock(); }
    State getState() const { return m_state; }
    bool getIsMuted() const { return m_muted; }
    bool getIsSpeaking() const { return m_speaking; }
    // Present, on hold or muted by the focus: the device is part of the mix.
    bool isInConference() const;
    bool getStreamAvailability(StreamType type) const;
    MediaDirection getStreamCapability(StreamType type) const;
    bool screenSharingEnabled() const { return m_screenSharing; }
    SecurityLevel getSecurityLevel() const { return m_security; }
    // Seconds since the epoch; 0 before it joined.
    time_t getTimeOfJoining() const { return m_joinedAt; }

    void addListener(const std::shared_ptr<ParticipantDeviceListener> &listener);
    void removeListener(const std::shared_ptr<ParticipantDeviceListener> &listener);

    // The device's video window: the engines of this SDK carry no video, so there is none.
    void *createNativeVideoWindowId() { return nullptr; }
    void setNativeVideoWindowId(void *) {}
    // The device's video as the simulated engine draws it (TestControl); null otherwise.
    std::shared_ptr<VideoPattern> getVideoPattern() const { return m_videoPattern; }
    void setVideoPattern(std::shared_ptr<VideoPattern> pattern) { m_videoPattern = std::move(pattern); }

    // --- For its conference: each setter changes the value and, when it differs, queues the
    // report on the core (nothing is reported without a core). True when it changed.
    void attach(const std::shared_ptr<Core> &core, const std::shared_ptr<Participant> &participant, std::string name);
    bool setState(State state);
    bool setMuted(bool muted);
    bool setSpeaking(bool speaking);
    bool setScreenSharing(bool enabled);
    bool setStream(StreamType type, bool available, MediaDirection capability);
    void setSecurityLevel(SecurityLevel level) { m_security = level; }
    void setTimeOfJoining(time_t when) { m_joinedAt = when; }

private:
    ParticipantDevice() = default;
    void report(std::function<void(ParticipantDeviceListener &, const std::shared_ptr<ParticipantDevice> &)> fn);

    struct Stream {
        bool available = false;
        MediaDirection capability = MediaDirection::Inactive;
    };

    std::weak_ptr<Core> m_core;
    std::shared_ptr<const Address> m_address;
    std::string m_name;
    std::weak_ptr<Participant> m_participant;
    State m_state = State::Joining;
    bool m_muted = false;
    bool m_speaking = false;
    bool m_screenSharing = false;
    Stream m_streams[3] = {{true, MediaDirection::SendRecv}, {}, {}};
    SecurityLevel m_security = SecurityLevel::None;
    time_t m_joinedAt = 0;
    std::list<std::shared_ptr<ParticipantDeviceListener>> m_listeners;
    std::shared_ptr<VideoPattern> m_videoPattern;
};

} // namespace tavrel
