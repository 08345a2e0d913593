#include "sdk/ChatMessage.h"

#include "sdk/Account.h"
#include "sdk/ChatRoom.h"

namespace tavrel {

void ChatMessage::send() {
    if (!m_outgoing || m_state != State::Idle)
        return;
    const auto room = m_room.lock();
    const auto account = room ? room->m_account.lock() : nullptr;
    if (!account || !room->m_peerAddress) {
        m_state = State::NotDelivered;
        return;
    }
    account->m_pager.send(selfAs<ChatMessage>(), room->m_peerAddress->asStringUriOnly());
}

} // namespace tavrel
