#include "sdk/ChatRoom.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<ChatMessage> ChatRoom::createMessageFromUtf8(const std::string &text) {
    std::shared_ptr<ChatMessage> message(new ChatMessage);
    message->m_fromAddress = m_localAddress;
    message->m_toAddress = m_peerAddress;
    message->m_outgoing = true;
    message->m_text = text;
    message->m_room = selfAs<ChatRoom>();
    return message;
}

void ChatRoom::markAsRead() {
    if (m_unread == 0)
        return;
    if (const auto account = m_account.lock())
        account->m_unreadChatMessages = std::max(account->m_unreadChatMessages - m_unread, 0);
    m_unread = 0;
}

} // namespace tavrel
