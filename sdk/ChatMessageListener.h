// What a chat message tells its listeners: state, reactions, transfers, ephemeral timer; SDK thread.
#pragma once

#include "sdk/ChatMessage.h"
#include "sdk/Participant.h"

#include <cstddef>
#include <memory>

namespace tavrel {

class Address;
class Buffer;
class ChatMessageReaction;
class Content;
class Participant;
class ParticipantImdnState;

// Every callback has an empty default and is called from Core::iterate().
class ChatMessageListener {
public:
    virtual ~ChatMessageListener() = default;
    virtual void onMsgStateChanged(const std::shared_ptr<ChatMessage> &message, ChatMessage::State state) {}
    virtual void onNewMessageReaction(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<const ChatMessageReaction> &reaction) {}
    virtual void onReactionRemoved(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<const Address> &address) {}
    virtual void onFileTransferTerminated(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content) {}
    virtual void onFileTransferRecv(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content,
                                    const std::shared_ptr<const Buffer> &buffer) {}
    virtual std::shared_ptr<Buffer> onFileTransferSend(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content,
                                                       size_t offset, size_t size) {
        return nullptr;
    }
    virtual void onFileTransferSendChunk(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content, size_t offset,
                                         size_t size, const std::shared_ptr<Buffer> &buffer) {}
    virtual void onFileTransferProgressIndication(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content,
                                                  size_t offset, size_t total) {}
    virtual void onParticipantImdnStateChanged(const std::shared_ptr<ChatMessage> &message,
                                               const std::shared_ptr<const ParticipantImdnState> &state) {}
    virtual void onEphemeralMessageTimerStarted(const std::shared_ptr<ChatMessage> &message) {}
    virtual void onEphemeralMessageDeleted(const std::shared_ptr<ChatMessage> &message) {}
    virtual void onRetracted(const std::shared_ptr<ChatMessage> &message) {}
    virtual void onContentEdited(const std::shared_ptr<ChatMessage> &message) {}
};

// A block of bytes of a file transfer; the engines of this SDK move no files by upload.
class Buffer {
public:
    virtual ~Buffer() = default;
};

// A participant's delivery state of one message (a group's IMDN state per recipient).
class ParticipantImdnState {
public:
    ParticipantImdnState(std::shared_ptr<Participant> participant, ChatMessage::State state, time_t when)
        : m_participant(std::move(participant)), m_state(state), m_time(when) {}
    // May be null.
    std::shared_ptr<Participant> getParticipant() const { return m_participant; }
    ChatMessage::State getState() const { return m_state; }
    time_t getStateChangeTime() const { return m_time; }

private:
    std::shared_ptr<Participant> m_participant;
    ChatMessage::State m_state;
    time_t m_time;
};

} // namespace tavrel
