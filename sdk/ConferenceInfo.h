// The description of a scheduled conference (a meeting): address, times, subject, organizer
// and invited participants; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Conference.h"
#include "sdk/Object.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/ParticipantInfo.h"

#include <ctime>
#include <list>
#include <memory>
#include <string>

namespace tavrel {

// Values are kept as given (the participant infos too, in order); the scheduler fills the
// address and the state.
class ConferenceInfo : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class State { New = 0, Updated = 1, Cancelled = 2 };

    static std::shared_ptr<ConferenceInfo> create() { return std::shared_ptr<ConferenceInfo>(new ConferenceInfo()); }
    // A copy with copies of the addresses and participant infos.
    std::shared_ptr<ConferenceInfo> clone() const;

    std::shared_ptr<const Address> getUri() const { return m_uri; }
    void setUri(const std::shared_ptr<const Address> &uri) { m_uri = uri ? uri->clone() : nullptr; }
    std::string getSubject() const { return m_subject; }
    void setSubject(const std::string &subject) { m_subject = subject; }
    std::string getDescription() const { return m_description; }
    void setDescription(const std::string &description) { m_description = description; }
    // Seconds since the epoch; 0 when not set.
    time_t getDateTime() const { return m_dateTime; }
    void setDateTime(time_t when) { m_dateTime = when; }
    // Minutes.
    int getDuration() const { return m_duration; }
    void setDuration(int minutes) { m_duration = minutes; }
    std::shared_ptr<const Address> getOrganizer() const { return m_organizer; }
    void setOrganizer(const std::shared_ptr<const Address> &organizer) {
        m_organizer = organizer ? organizer->clone() : nullptr;
    }
    std::list<std::shared_ptr<ParticipantInfo>> getParticipantInfos() const { return m_participants; }
    void setParticipantInfos(const std::list<std::shared_ptr<ParticipantInfo>> &participants) {
        m_participants = participants;
    }
    // What the scheduler or the invitation it came from says (New for a meeting made here).
    State getState() const { return m_state; }
    void setState(State state) { m_state = state; }
    // What the meeting offers (chat in it for the text stream) and the encryption it asks for.
    bool getCapability(StreamType type) const { return type == StreamType::Text && m_textCapability; }
    void setCapability(StreamType type, bool enable) {
        if (type == StreamType::Text)
            m_textCapability = enable;
    }
    Conference::SecurityLevel getSecurityLevel() const { return m_securityLevel; }
    void setSecurityLevel(Conference::SecurityLevel level) { m_securityLevel = level; }

private:
    ConferenceInfo() = default;
    std::shared_ptr<const Address> m_uri;
    std::string m_subject;
    std::string m_description;
    time_t m_dateTime = 0;
    int m_duration = 0;
    std::shared_ptr<const Address> m_organizer;
    std::list<std::shared_ptr<ParticipantInfo>> m_participants;
    State m_state = State::New;
    bool m_textCapability = false;
    Conference::SecurityLevel m_securityLevel = Conference::SecurityLevel::None;
};

} // namespace tavrel
