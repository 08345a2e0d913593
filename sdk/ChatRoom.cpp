#include "sdk/ChatRoom.h"

#include "sdk/Account.h"

#include <algorithm>

namespace tavrel {

void ChatRoom::markAsRead() {
    if (m_unread == 0)
        return;
    if (const auto account = m_account.lock())
        account->m_unreadChatMessages = std::max(account->m_unreadChatMessages - m_unread, 0);
    m_unread = 0;
}

} // namespace tavrel
