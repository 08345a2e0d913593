// One event of a chat or conference history (a message, a participant or subject change, an
// ephemeral setting); its enumeration numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <ctime>
#include <memory>
#include <string>

namespace tavrel {

class CallLog;
class ChatMessage;
class ChatRoom;

class EventLog : public Object {
public:
    enum class Type { None = 0, ConferenceCreated = 1, ConferenceTerminated = 2, ConferenceCallStarted = 3, ConferenceCallEnded = 4, ConferenceChatMessage = 5, ConferenceParticipantAdded = 6, ConferenceParticipantRemoved = 7, ConferenceParticipantSetAdmin = 8, ConferenceParticipantUnsetAdmin = 9, ConferenceParticipantDeviceAdded = 10, ConferenceParticipantDeviceRemoved = 11, ConferenceSubjectChanged = 12, ConferenceSecurityEvent = 13, ConferenceEphemeralMessageLifetimeChanged = 14, ConferenceEphemeralMessageEnabled = 15, ConferenceEphemeralMessageDisabled = 16, ConferenceAvailableMediaChanged = 18, ConferenceParticipantDeviceMediaAvailabilityChanged = 23 };
    // 1: the room's security level went down.
    enum class SecurityEventType { None = 0, SecurityLevelDowngraded = 1, ParticipantMaxDeviceCountExceeded = 2, EncryptionIdentityKeyChanged = 3, ManInTheMiddleDetected = 4 };

    Type getType() const { return m_type; }
    // Seconds since the epoch.
    time_t getCreationTime() const { return m_time; }
    // The message of a ConferenceChatMessage event; null for the others. The same object at every call.
    std::shared_ptr<ChatMessage> getChatMessage() const { return m_message; }
    // Chat histories hold no calls.
    std::shared_ptr<CallLog> getCallLog() const { return nullptr; }
    // The participant a participant or admin event is about.
    std::shared_ptr<const Address> getParticipantAddress() const { return m_participant; }
    std::string getSubject() const { return m_subject; }
    SecurityEventType getSecurityEventType() const { return m_securityType; }
    std::shared_ptr<const Address> getSecurityEventFaultyDeviceAddress() const { return nullptr; }
    // Seconds of a lifetime-changed event; 0 for the others.
    long getEphemeralMessageLifetime() const { return m_lifetime; }
    std::shared_ptr<ChatRoom> getChatRoom() const { return m_room.lock(); }

private:
    friend class ChatMessage;
    friend class ChatRoom;
    friend class ChatRooms;
    friend class MessageHistoryStore;
    friend class PagerMessages;
    friend class TestControl;
    EventLog() = default;

    Type m_type = Type::None;
    time_t m_time = 0;
    std::shared_ptr<ChatMessage> m_message;
    std::shared_ptr<const Address> m_participant;
    std::string m_subject;
    SecurityEventType m_securityType = SecurityEventType::None;
    long m_lifetime = 0;
    std::weak_ptr<ChatRoom> m_room;
    int64_t m_storageId = 0;
};

} // namespace tavrel
