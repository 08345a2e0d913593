/*
 * Carries a chat message from sending through delivery, reading and expiry, and attaches reactions
 * to it. send() records the message in its room and gives it to the account's pager, directly or
 * through sendToPeer() once its files are uploaded. Later progress goes through setState(), which
 * saves, tells the listeners, and sets off a pending edit or the ephemeral timer. Room, account
 * and core are looked up again at each step, because a message can outlive them; a step that finds
 * them gone is mostly skipped.
 */
#include "sdk/ChatMessage.h"

#include "sdk/Account.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/ChatRoomListener.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/EventLog.h"
#include "sdk/Participant.h"
#include "sdk/chat/ChatRooms.h"
#include "sdk/chat/FileTransfers.h"
#include "sdk/LoggingService.h"

#include <algorithm>

namespace tavrel {

// Listeners are called from a task posted to the core, so without a room or core the notice is
// dropped. The task holds the message weakly: a queued notice does not keep it alive, and does
// nothing once it is gone.
void ChatMessage::notify(std::function<void(const std::shared_ptr<ChatMessage> &, ChatMessageListener &)> fn) {
    const auto room = m_room.lock();
    const auto core = room ? room->getCore() : nullptr;
    if (!core)
        return;
    std::weak_ptr<ChatMessage> weak = selfAs<ChatMessage>();
    core->post([weak, fn = std::move(fn)]() {
        auto message = weak.lock();
        if (!message)
            return;
        // The loop walks a copy, so a callback may add or remove listeners without breaking the
        // iteration. The search in the live list skips a listener that an earlier callback has
        // just removed; one added meanwhile waits for the next notice.
        for (const auto &listener : std::list(message->m_listeners))
            if (std::find(message->m_listeners.begin(), message->m_listeners.end(), listener) != message->m_listeners.end())
                fn(message, *listener);
    });
}

void ChatMessage::addListener(const std::shared_ptr<ChatMessageListener> &listener) {
    // Null is ignored, and so is a listener already in the list, which would otherwise hear each
    // notice twice.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ChatMessage::removeListener(const std::shared_ptr<ChatMessageListener> &listener) {
    m_listeners.remove(listener);
}

void ChatMessage::save() {
    const auto room = m_room.lock();
    if (const auto core = room ? room->getCore() : nullptr)
        core->chatRooms().saveMessage(*this);
}

void ChatMessage::setState(State state) {
    // A state reported again changes nothing: the time of the first report stays, and there is no
    // second save or notice.
    if (m_state == state)
        return;
    m_state = state;
    m_stateTime = std::time(nullptr);
    save();
    notify([state](const std::shared_ptr<ChatMessage> &message, ChatMessageListener &l) { l.onMsgStateChanged(message, state); });
    // Each of these states shows that the peer has the message, and an earlier one may never be
    // reported. applyEdit() clears its target, so going from Delivered to Displayed applies the
    // edit once.
    if (state == State::Delivered || state == State::DeliveredToUser || state == State::Displayed)
        applyEdit();
    // An outgoing message starts its countdown when the peer has displayed it; an incoming one
    // starts it in markAsRead().
    if (state == State::Displayed && m_outgoing)
        startEphemeralTimer();
}

void ChatMessage::startEphemeralTimer() {
    // An expiry of 0 means the timer has not started. Once set, the deadline is kept: started at
    // 1000 with a lifetime of 60, it stays 1060 however often this is called.
    if (!isEphemeral() || m_ephemeralExpire != 0)
        return;
    m_ephemeralExpire = std::time(nullptr) + m_ephemeralLifetime;
    save();
    const auto room = m_room.lock();
    if (const auto core = room ? room->getCore() : nullptr)
        core->chatRooms().scheduleExpiry(selfAs<ChatMessage>());
    notify([](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onEphemeralMessageTimerStarted(m); });
}

// Gives the replaced message the text of this edit. The target is released before the checks, so
// an edit takes effect at most once, and a message retracted in the meantime keeps its state.
void ChatMessage::applyEdit() {
    const auto target = m_editTarget.lock();
    m_editTarget.reset();
    if (!target || target->m_retracted)
        return;
    target->m_text = m_text;
    target->m_edited = true;
    target->save();
    target->notify([](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onContentEdited(m); });
}

void ChatMessage::addFileContent(const std::shared_ptr<Content> &content) {
    if (content)
        m_contents.push_back(content);
}

void ChatMessage::send() {
    // Only an outgoing message that is still Idle can be sent, so a second call after the state
    // has moved on does nothing.
    if (!m_outgoing || m_state != State::Idle)
        return;
    const auto room = m_room.lock();
    const auto account = room ? room->m_account.lock() : nullptr;
    if (!account || !room->m_peerAddress) {
        m_state = State::NotDelivered;
        return;
    }
    m_time = std::time(nullptr);
    auto self = selfAs<ChatMessage>();
    // An edit names the message it replaces: no new message is shown, and that one takes the new
    // text once the peer has the edit (a refused edit leaves it as it was).
    std::shared_ptr<ChatMessage> replaced = room->findMessage(m_replaces);
    // Only our own message, while still editable, can be replaced. Otherwise this one is treated
    // as new and gets its own event in the room.
    if (replaced && !(replaced->m_outgoing && replaced->isEditable()))
        replaced.reset();
    // Set before the pager has the message, so that the delivery report finds the target in
    // applyEdit().
    m_editTarget = replaced;
    if (!replaced) {
        std::shared_ptr<EventLog> event(new EventLog);
        event->m_type = EventLog::Type::ConferenceChatMessage;
        event->m_time = m_time;
        event->m_message = self;
        // This reference is weak, which is why the event is locked again before the sent notice
        // below.
        m_event = event;
        room->append(event);
        room->save();
        std::shared_ptr<const EventLog> shown = event;
        room->notify([shown](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onChatMessageSending(r, shown); });
    }
    // True when some content is a file with a local path and no URL yet. Text, calendar content
    // and files already on the server need no upload.
    const bool hasLocalFiles = std::any_of(m_contents.begin(), m_contents.end(), [](const std::shared_ptr<Content> &c) {
        return c && !c->isFileTransfer() && !c->getFilePath().empty() && !c->isIcalendar() && !c->isText() &&
               c->getFileTransferUrl().empty();
    });
    const auto core = room->getCore();
    // An edit goes straight to the pager, even if it has local files, since only its text is
    // applied to the replaced message.
    if (replaced || !hasLocalFiles) {
        account->m_pager.send(self, room->m_peerAddress->asStringUriOnly());
    } else if (!core || !core->fileTransfers().configured()) {
        LoggingService::get()->write("tavrel", LogLevel::Warning, "Message not sent: files need a file-sharing server");
        setState(State::FileTransferError);
    } else {
        // The files go to the server first; the MESSAGE then carries their descriptions.
        setState(State::FileTransferInProgress);
        // The upload callback holds the message weakly; if the message is gone when the upload
        // ends, the result is dropped.
        std::weak_ptr<ChatMessage> weak = self;
        core->fileTransfers().upload(self, [weak](bool uploaded) {
            const auto message = weak.lock();
            if (!message)
                return;
            if (uploaded)
                message->sendToPeer();
            else
                message->setState(State::FileTransferError);
        });
    }
    // An edit has no event of its own, so there is nothing to announce as sent; listeners learn of
    // it through onContentEdited on the replaced message.
    if (replaced)
        return;
    save();
    // This says that the message was handed on, not that it arrived: an upload may still be
    // running. Delivery is reported through setState().
    if (const auto event = m_event.lock()) {
        std::shared_ptr<const EventLog> shown = event;
        room->notify([shown](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onChatMessageSent(r, shown); });
    }
}

// The second half of send() for a message with files. Room and account are looked up afresh
// because they may have gone during the upload, in which case listeners are told NotDelivered.
void ChatMessage::sendToPeer() {
    const auto room = m_room.lock();
    const auto account = room ? room->m_account.lock() : nullptr;
    if (!account || !room->m_peerAddress) {
        setState(State::NotDelivered);
        return;
    }
    save();
    account->m_pager.send(selfAs<ChatMessage>(), room->m_peerAddress->asStringUriOnly());
}

bool ChatMessage::downloadContent(const std::shared_ptr<Content> &content) {
    const auto room = m_room.lock();
    const auto core = room ? room->getCore() : nullptr;
    // Contents are matched by pointer, not by value. An equal copy is refused, and so is the text
    // part that getContents() builds.
    if (!core || !content || std::find(m_contents.begin(), m_contents.end(), content) == m_contents.end())
        return false;
    return core->fileTransfers().download(selfAs<ChatMessage>(), content);
}

void ChatMessage::cancelFileTransfer() {
    const auto room = m_room.lock();
    if (const auto core = room ? room->getCore() : nullptr)
        core->fileTransfers().cancel(selfAs<ChatMessage>());
}

// The text is kept apart from m_contents and wrapped in a new Content on each call, so changing
// that object leaves the message as it is. With two files the list is text, file, file, or file,
// file, text when m_textAfterFiles is set.
std::list<std::shared_ptr<Content>> ChatMessage::getContents() const {
    std::list<std::shared_ptr<Content>> contents(m_contents.begin(), m_contents.end());
    if (!m_text.empty()) {
        auto text = std::make_shared<Content>();
        text->setType("text");
        text->setSubtype("plain");
        text->setUtf8Text(m_text);
        if (m_textAfterFiles)
            contents.push_back(std::move(text));
        else
            contents.push_front(std::move(text));
    }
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

void ChatMessage::markAsRead() {
    if (m_outgoing || m_read)
        return;
    m_read = true;
    startEphemeralTimer();
    const auto room = m_room.lock();
    if (room) {
        // The account total drops only together with the room's count, and neither goes below
        // zero: a room at 2 and an account at 5 become 1 and 4.
        if (room->m_unread > 0) {
            --room->m_unread;
            if (auto account = room->m_account.lock())
                account->m_unreadChatMessages = std::max(account->m_unreadChatMessages - 1, 0);
        }
        // The display notice goes out only for a message that asks for one, and m_displaySent
        // keeps it from being sent again.
        if (m_wantsDisplay && !m_displaySent) {
            m_displaySent = true;
            if (auto account = room->m_account.lock())
                account->m_pager.sendNotification(room, selfAs<ChatMessage>(), true);
        }
        room->save();
    }
    save();
}

std::shared_ptr<ChatMessage> ChatMessage::getReplyMessage() const {
    const auto room = m_room.lock();
    return room ? room->findMessage(m_replyTo) : nullptr;
}

// Only builds the reaction; nobody sees it until its send() is called. An empty text makes one
// that withdraws the sender's earlier reaction.
std::shared_ptr<ChatMessageReaction> ChatMessage::createReaction(const std::string &utf8Reaction) {
    std::shared_ptr<ChatMessageReaction> reaction(new ChatMessageReaction);
    reaction->m_body = utf8Reaction;
    reaction->m_message = selfAs<ChatMessage>();
    if (const auto room = m_room.lock())
        reaction->m_fromAddress = room->m_localAddress;
    return reaction;
}

std::shared_ptr<const ChatMessageReaction> ChatMessage::getOwnReaction() const {
    const auto room = m_room.lock();
    const auto local = room ? room->m_localAddress : nullptr;
    for (const auto &reaction : m_reactions)
        if (local && reaction->getFromAddress() && reaction->getFromAddress()->weakEqual(local))
            return reaction;
    return nullptr;
}

std::list<std::shared_ptr<ParticipantImdnState>> ChatMessage::getParticipantsByImdnState(State state) const {
    std::list<std::shared_ptr<ParticipantImdnState>> result;
    if (!m_outgoing)
        return result;
    // States recorded per recipient take precedence. With one recipient Displayed and another
    // Delivered, asking for Displayed returns just the first.
    if (!m_recipientStates.empty()) {
        for (const auto &recipient : m_recipientStates)
            if (recipient.state == state)
                result.push_back(std::make_shared<ParticipantImdnState>(recipient.participant, recipient.state, recipient.when));
        return result;
    }
    const auto room = m_room.lock();
    if (!room || m_state != state)
        return result;
    // Without such records the message's own state stands for every participant, dated by its last
    // change or, if there was none, by the time of sending.
    for (const auto &participant : room->getParticipants())
        result.push_back(std::make_shared<ParticipantImdnState>(participant, state, m_stateTime ? m_stateTime : m_time));
    return result;
}

void ChatMessageReaction::send() {
    const auto message = m_message.lock();
    const auto room = message ? message->getChatRoom() : nullptr;
    const auto account = room ? room->getAccount() : nullptr;
    if (!message || !room || !account || message->getMessageId().empty())
        return;
    // A sender has at most one reaction on a message, so the earlier one from the same address
    // goes first. With an empty body nothing replaces it, and listeners hear of a removal instead
    // of a new reaction.
    message->m_reactions.remove_if([this](const std::shared_ptr<const ChatMessageReaction> &r) {
        return r->getFromAddress() && m_fromAddress && r->getFromAddress()->weakEqual(m_fromAddress);
    });
    auto self = std::static_pointer_cast<ChatMessageReaction>(shared_from_this());
    if (!m_body.empty())
        message->m_reactions.push_back(self);
    message->save();
    account->m_pager.sendReaction(room, message, m_body);
    if (m_body.empty()) {
        const auto from = m_fromAddress;
        message->notify([from](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onReactionRemoved(m, from); });
    } else {
        std::shared_ptr<const ChatMessageReaction> shown = self;
        message->notify([shown](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onNewMessageReaction(m, shown); });
    }
}

} // namespace tavrel
