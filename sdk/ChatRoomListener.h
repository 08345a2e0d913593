// What a chat room tells its listeners: messages, events, state, participants, composing; SDK thread.
#pragma once

#include "sdk/ChatRoom.h"
#include "sdk/ParticipantDevice.h"

#include <list>
#include <memory>

namespace tavrel {

// The types declared here are used below only behind shared_ptr, so a declaration is enough; a
// listener that looks inside one includes its header. ParticipantDevice.h is included in full
// because its nested State enum cannot be declared ahead from outside the class.
class Address;
class ChatMessage;
class ChatMessageReaction;
class EventLog;
class ParticipantImdnState;

// Every callback has an empty default and is called from Core::iterate(), never from inside
// an operation.
class ChatRoomListener {
public:
    // Virtual, so that a listener deleted through this base type runs its own destructor. The room
    // keeps its listeners as shared_ptrs, so a listener that also holds the room strongly forms a
    // cycle, and both stay alive until one lets go of the other.
    virtual ~ChatRoomListener() = default;
    // isComposing carries both edges: true when remoteAddress starts typing, false when it no
    // longer is. The address tells the typists of a group room apart.
    virtual void onIsComposingReceived(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const Address> &remoteAddress,
                                       bool isComposing) {}
    // Gives the message itself, where the event callbacks below give the EventLog entry, the form
    // in which the room keeps its history.
    virtual void onMessageReceived(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<ChatMessage> &message) {}
    virtual void onMessagesReceived(const std::shared_ptr<ChatRoom> &chatRoom, const std::list<std::shared_ptr<ChatMessage>> &chatMessages) {}
    // An override has to repeat the const EventLog exactly: with a plain shared_ptr<EventLog> it
    // would be a new function, and the empty default would go on being called. Marking it override
    // lets the compiler catch this. The batch forms differ, as their lists hold non-const events.
    virtual void onNewEvent(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onNewEvents(const std::shared_ptr<ChatRoom> &chatRoom, const std::list<std::shared_ptr<EventLog>> &eventLogs) {}
    virtual void onChatMessageReceived(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    // One per received batch (a single message is a batch of one).
    virtual void onChatMessagesReceived(const std::shared_ptr<ChatRoom> &chatRoom, const std::list<std::shared_ptr<EventLog>> &eventLogs) {}
    virtual void onChatMessageSending(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onChatMessageSent(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onParticipantAdded(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onParticipantRemoved(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onParticipantAdminStatusChanged(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    // Use newState rather than chatRoom->getState() to follow the sequence: the callback runs
    // later, from iterate(), and the room may have moved on by then. The nested enum is also why
    // ChatRoom.h is included in full.
    virtual void onStateChanged(const std::shared_ptr<ChatRoom> &chatRoom, ChatRoom::State newState) {}
    virtual void onSecurityEvent(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onSubjectChanged(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onUndecryptableMessageReceived(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<ChatMessage> &message) {}
    virtual void onParticipantDeviceAdded(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onParticipantDeviceRemoved(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onParticipantDeviceStateChanged(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog,
                                                 ParticipantDevice::State state) {}
    virtual void onParticipantDeviceMediaAvailabilityChanged(const std::shared_ptr<ChatRoom> &chatRoom,
                                                             const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onConferenceJoined(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onConferenceLeft(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onEphemeralEvent(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    // Lifetimes are counted in seconds: the room's not-read lifetime starts at 86400, which is 24
    // x 3600, one day.
    virtual void onEphemeralMessageTimerStarted(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onEphemeralMessageDeleted(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<const EventLog> &eventLog) {}
    virtual void onConferenceAddressGeneration(const std::shared_ptr<ChatRoom> &chatRoom) {}
    virtual void onParticipantRegistrationSubscriptionRequested(const std::shared_ptr<ChatRoom> &chatRoom,
                                                                const std::shared_ptr<const Address> &participantAddress) {}
    virtual void onParticipantRegistrationUnsubscriptionRequested(const std::shared_ptr<ChatRoom> &chatRoom,
                                                                  const std::shared_ptr<const Address> &participantAddress) {}
    virtual void onChatMessageShouldBeStored(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<ChatMessage> &message) {}
    // The state belongs to one participant, so in a group the same message can be reported several
    // times, once for each participant whose delivery or display state changes.
    virtual void onChatMessageParticipantImdnStateChanged(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<ChatMessage> &message,
                                                          const std::shared_ptr<const ParticipantImdnState> &state) {}
    // Carries no count. getUnreadMessagesCount() gives the value at the time of the callback,
    // which may already include a message that came in meanwhile.
    virtual void onChatRoomRead(const std::shared_ptr<ChatRoom> &chatRoom) {}
    virtual void onNewMessageReaction(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<ChatMessage> &message,
                                      const std::shared_ptr<const ChatMessageReaction> &reaction) {}
    // Kept with the SDK's empty default: the models do not follow them.
    virtual void onOperationFailed(const std::shared_ptr<ChatRoom> &chatRoom) {}
    // This and the edit callback concern a message that a listener may already show, so the entry
    // on display needs refreshing, not a second one added.
    virtual void onMessageRetracted(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<ChatMessage> &message) {}
    virtual void onMessageContentEdited(const std::shared_ptr<ChatRoom> &chatRoom, const std::shared_ptr<ChatMessage> &message) {}
};

} // namespace tavrel
