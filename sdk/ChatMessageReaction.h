// The SDK's reaction to a chat message: who reacted and with what (one emoji); SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class ChatMessageReaction : public Object {
public:
    // The emoji, UTF-8.
    std::string getBody() const { return m_body; }
    std::shared_ptr<const Address> getFromAddress() const { return m_fromAddress; }

private:
    friend class TestControl;
    ChatMessageReaction() = default;

    std::string m_body;
    std::shared_ptr<const Address> m_fromAddress;
};

} // namespace tavrel
