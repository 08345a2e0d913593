// The SDK's reaction to a chat message: who reacted and with what (one emoji); SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class ChatMessage;

class ChatMessageReaction : public Object {
public:
    // The emoji, UTF-8; empty withdraws the sender's reaction.
    std::string getBody() const { return m_body; }
    std::shared_ptr<const Address> getFromAddress() const { return m_fromAddress; }
    // Sends our reaction to the message's peer (an empty body withdraws ours).
    void send();

private:
    friend class ChatMessage;
    friend class MessageHistoryStore;
    friend class PagerMessages;
    friend class TestControl;
    ChatMessageReaction() = default;

    std::string m_body;
    std::shared_ptr<const Address> m_fromAddress;
    std::weak_ptr<ChatMessage> m_message;
};

} // namespace tavrel
