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

std::list<std::shared_ptr<Content>> ChatMessage::getContents() const {
    std::list<std::shared_ptr<Content>> contents;
    if (!m_text.empty()) {
        auto text = std::make_shared<Content>();
        text->setType("text");
        text->setSubtype("plain");
        text->setUtf8Text(m_text);
        contents.push_back(std::move(text));
    }
    contents.insert(contents.end(), m_contents.begin(), m_contents.end());
    return contents;
}

std::shared_ptr<Content> ChatMessage::getFileTransferInformation() const {
    for (const auto &content : m_contents)
        if (content && content->isFileTransfer())
            return content;
    return nullptr;
}

bool ChatMessage::hasConferenceInvitationContent() const {
    for (const auto &content : m_contents)
        if (content && content->isIcalendar())
            return true;
    return false;
}

} // namespace tavrel
