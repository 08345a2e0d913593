/*
 * Keeps a chat room's history as one list, oldest event first, and answers history queries by
 * walking it. A change to the room usually runs the same way: a guard returns early when nothing
 * may or need change, the members are updated, addEvent or append records an event and stores it
 * through the core's ChatRooms, and notify queues the listener calls. Messages are made by
 * newOutgoing and stay out of the history until an event carrying them is appended. The core and
 * the account are held weakly, so each use locks them first. The unread count lives both here and
 * as a part of the account's total, and the two are lowered together.
 */
#include "sdk/ChatRoom.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/ChatRoomListener.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/EventLog.h"
#include "sdk/LoggingService.h"
#include "sdk/Participant.h"
#include "sdk/Recorder.h"
#include "sdk/chat/ChatRooms.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <vector>

namespace tavrel {

namespace {

// Seconds. Serves both as the shortest gap between two composing notices and as the refresh value
// sent with each.
constexpr time_t kComposingRefresh = 60;

bool isGroup(const ChatRoom &room) {
    return room.hasCapability(int(ChatRoom::Capabilities::Conference));
}

// Filters is a bit mask, 0 meaning no filter. The three flags other than ChatMessage are not told
// apart: with Info alone set, a subject change passes, and so does an ephemeral or admin event.
bool passes(const EventLog &event, int filters) {
    if (filters == 0)
        return true;
    const bool message = event.getType() == EventLog::Type::ConferenceChatMessage;
    if (message)
        return filters & int(ChatRoom::HistoryFilter::ChatMessage);
    return filters & (int(ChatRoom::HistoryFilter::Conference) | int(ChatRoom::HistoryFilter::Info) |
                      int(ChatRoom::HistoryFilter::InfoNoDevice));
}

} // namespace

// Posts the call to the core instead of making it here, so the room may have changed again by the
// time a listener runs; whatever the listener must see as it was has to be captured in fn. Without
// a core nobody is told.
void ChatRoom::notify(std::function<void(const std::shared_ptr<ChatRoom> &, ChatRoomListener &)> fn) {
    auto core = m_core.lock();
    if (!core)
        return;
    // A weak pointer keeps a queued notification from prolonging the room's life; if the room is
    // gone by then, the call is dropped.
    std::weak_ptr<ChatRoom> weak = selfAs<ChatRoom>();
    core->post([weak, fn = std::move(fn)]() {
        auto room = weak.lock();
        if (!room)
            return;
        // Walks a copy, since a callback may add or remove listeners and so change m_listeners.
        // The copy also keeps a listener alive while it runs, and the lookup skips one that an
        // earlier callback has just removed.
        for (const auto &listener : std::list(room->m_listeners))
            if (std::find(room->m_listeners.begin(), room->m_listeners.end(), listener) != room->m_listeners.end())
                fn(room, *listener);
    });
}

// Null and already registered listeners are ignored, so one removeListener undoes any number of
// adds.
void ChatRoom::addListener(const std::shared_ptr<ChatRoomListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ChatRoom::removeListener(const std::shared_ptr<ChatRoomListener> &listener) {
    m_listeners.remove(listener);
}

void ChatRoom::save() {
    if (auto core = m_core.lock())
        core->chatRooms().saveRoom(*this);
}

// Moves forward only: an event dated 100 leaves a room last updated at 120 at 120.
void ChatRoom::touch(time_t when) {
    m_lastUpdate = std::max(m_lastUpdate, when);
}

// The new state is stored before anyone is told. Room listeners and core listeners both get the
// state captured here, even if the room has moved on when they run.
void ChatRoom::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    save();
    notify([state](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onStateChanged(room, state); });
    if (auto core = m_core.lock()) {
        // The core's report holds the room by a strong pointer, so its listeners get a valid room
        // even if the caller lets go of it meanwhile.
        auto self = selfAs<ChatRoom>();
        core->report([self, state](const std::shared_ptr<Core> &c, CoreListener &l) { l.onChatRoomStateChanged(c, self, state); });
    }
}

// The type travels as an int holding an EventLog::Type value. The event is already in the history
// when it is returned.
std::shared_ptr<EventLog> ChatRoom::addEvent(int type, const std::shared_ptr<const Address> &participant) {
    std::shared_ptr<EventLog> event(new EventLog);
    event->m_type = EventLog::Type(type);
    event->m_time = std::time(nullptr);
    event->m_participant = participant;
    event->m_room = selfAs<ChatRoom>();
    append(event);
    return event;
}

// The event goes to the end whatever its time, so the history is in order of arrival and not
// sorted by date.
void ChatRoom::append(const std::shared_ptr<EventLog> &event) {
    event->m_room = selfAs<ChatRoom>();
    m_history.push_back(event);
    touch(event->m_time);
    if (auto core = m_core.lock()) {
        core->chatRooms().saveEvent(*this, *event);
        core->chatRooms().saveRoom(*this);
    }
    // Chat messages are left out of onNewEvent; this notification is for the room's other events.
    if (event->m_type != EventLog::Type::ConferenceChatMessage) {
        std::shared_ptr<const EventLog> shown = event;
        notify([shown](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onNewEvent(room, shown); });
    }
}

bool ChatRoom::isReadOnly() const {
    return m_state == State::Terminated || m_state == State::Deleted || m_state == State::CreationFailed;
}

// Changing the subject needs a group that is still writable and our own participant to be an
// admin. Setting the current subject again leaves no event in the history.
void ChatRoom::setSubject(const std::string &subject) {
    if (!isGroup(*this) || isReadOnly() || subject == m_subject || !(m_me && m_me->isAdmin()))
        return;
    m_subject = subject;
    auto event = addEvent(int(EventLog::Type::ConferenceSubjectChanged));
    event->m_subject = subject;
    save();
    notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onSubjectChanged(room, event); });
}

std::list<std::shared_ptr<Participant>> ChatRoom::getParticipants() const {
    return {m_participants.begin(), m_participants.end()};
}

// True when at least one address was added; the ones skipped do not make the call fail.
bool ChatRoom::addParticipants(const std::list<std::shared_ptr<Address>> &addresses) {
    if (!isGroup(*this) || isReadOnly() || !(m_me && m_me->isAdmin()))
        return false;
    bool added = false;
    for (const auto &address : addresses) {
        if (!address || (m_localAddress && address->weakEqual(m_localAddress)))
            continue;
        // Looks at the live list, which already holds those added earlier in this loop, so an
        // address given twice is added once.
        const bool present = std::any_of(m_participants.begin(), m_participants.end(),
                                         [&address](const auto &p) { return p->getAddress()->weakEqual(address); });
        if (present)
            continue;
        // Works on a cleaned copy so that the caller's address object stays as it was; the
        // participant and the event share that copy.
        auto bare = address->clone();
        bare->clean();
        m_participants.push_back(Participant::create(bare, false));
        auto event = addEvent(int(EventLog::Type::ConferenceParticipantAdded), bare);
        notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onParticipantAdded(room, event); });
        added = true;
    }
    if (added)
        save();
    return added;
}

void ChatRoom::removeParticipant(const std::shared_ptr<Participant> &participant) {
    removeParticipants({participant});
}

// Participants are matched by pointer, not by address. Pass objects from a current
// getParticipants: one that setParticipantAdminStatus has since replaced is no longer found and is
// skipped, as is null.
void ChatRoom::removeParticipants(const std::list<std::shared_ptr<Participant>> &participants) {
    if (!isGroup(*this) || isReadOnly() || !(m_me && m_me->isAdmin()))
        return;
    bool removed = false;
    for (const auto &participant : participants) {
        const auto it = std::find(m_participants.begin(), m_participants.end(), participant);
        if (it == m_participants.end())
            continue;
        m_participants.erase(it);
        auto event = addEvent(int(EventLog::Type::ConferenceParticipantRemoved), participant->getAddress());
        notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onParticipantRemoved(room, event); });
        removed = true;
    }
    if (removed)
        save();
}

// Asking for the status the participant already has does nothing. After a change, the caller's
// pointer still shows the old status and no longer matches the list, so fetch the participant
// again before another change.
void ChatRoom::setParticipantAdminStatus(const std::shared_ptr<Participant> &participant, bool admin) {
    if (!isGroup(*this) || isReadOnly() || !(m_me && m_me->isAdmin()) || !participant)
        return;
    auto it = std::find(m_participants.begin(), m_participants.end(), participant);
    if (it == m_participants.end() || participant->isAdmin() == admin)
        return;
    // Participants are values: the changed one replaces the old in place.
    *it = Participant::create(participant->getAddress(), admin);
    auto event = addEvent(int(admin ? EventLog::Type::ConferenceParticipantSetAdmin : EventLog::Type::ConferenceParticipantUnsetAdmin),
                          participant->getAddress());
    save();
    notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onParticipantAdminStatusChanged(room, event); });
}

// Works from the Created state only, so a second call adds no second event. Participants and
// history stay; the Terminated state is what makes the room read-only.
void ChatRoom::leave() {
    if (!isGroup(*this) || m_state != State::Created)
        return;
    auto event = addEvent(int(EventLog::Type::ConferenceTerminated));
    notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onConferenceLeft(room, event); });
    setState(State::Terminated);
}

// The common start of the create methods. The ephemeral lifetime is taken from the room at this
// moment, so the room's setting has to be in place before the message is made.
std::shared_ptr<ChatMessage> ChatRoom::newOutgoing() {
    std::shared_ptr<ChatMessage> message(new ChatMessage);
    message->m_fromAddress = m_localAddress;
    message->m_toAddress = m_peerAddress;
    message->m_outgoing = true;
    message->m_room = selfAs<ChatRoom>();
    message->m_ephemeralLifetime = m_ephemeralLifetime;
    return message;
}

std::shared_ptr<ChatMessage> ChatRoom::createMessageFromUtf8(const std::string &text) {
    auto message = newOutgoing();
    message->m_text = text;
    return message;
}

std::shared_ptr<ChatMessage> ChatRoom::createEmptyMessage() {
    return newOutgoing();
}

// A null message, or one that has no identifier yet, gives a message for which isReply is false.
std::shared_ptr<ChatMessage> ChatRoom::createReplyMessage(const std::shared_ptr<ChatMessage> &message) {
    auto reply = newOutgoing();
    if (message)
        reply->m_replyTo = message->m_messageId;
    return reply;
}

// For a message that isEditable refuses (received, retracted or not delivered), or for null,
// m_replaces stays empty and the result is an ordinary empty message.
std::shared_ptr<ChatMessage> ChatRoom::createReplacesMessage(const std::shared_ptr<ChatMessage> &message) {
    auto edit = newOutgoing();
    if (message && message->isEditable())
        edit->m_replaces = message->m_messageId;
    return edit;
}

// Copies the list but not the Content objects in it: both messages point to the same ones, so a
// change to a content shows in both. The original's reply relation is not carried over.
std::shared_ptr<ChatMessage> ChatRoom::createForwardMessage(const std::shared_ptr<ChatMessage> &message) {
    auto forward = newOutgoing();
    forward->m_forward = true;
    if (message) {
        forward->m_text = message->m_text;
        forward->m_contents = message->m_contents;
    }
    return forward;
}

// Without a recorder the message is returned empty, not null. The content's name is the bare file
// name: a recording at /tmp/a/rec1.wav is named rec1.wav, so the local directory stays out of it.
std::shared_ptr<ChatMessage> ChatRoom::createVoiceRecordingMessage(const std::shared_ptr<Recorder> &recorder) {
    auto message = newOutgoing();
    if (recorder) {
        auto content = std::make_shared<Content>(recorder->getFile());
        content->setType("audio");
        content->setSubtype("wav");
        content->setVoiceRecording(true);
        // Sent by upload like any file; the duration marks it as voice for the peer.
        content->setName(QFileInfo(QString::fromStdString(recorder->getFile())).fileName().toStdString());
        content->setFileDuration(recorder->getDuration());
        message->m_contents.push_back(content);
    }
    return message;
}

// Removes the message on this side only; unlike retractMessage it sends the peer nothing and calls
// no listener.
void ChatRoom::deleteMessage(const std::shared_ptr<ChatMessage> &message) {
    if (!message)
        return;
    const auto it = std::find_if(m_history.begin(), m_history.end(), [&message](const auto &e) { return e->m_message == message; });
    if (it == m_history.end())
        return;
    // A copy of the pointer, because the erase drops the list's own reference and the event is
    // still needed for its removal from the store.
    const auto event = *it;
    m_history.erase(it);
    // Outgoing messages count as read, so deleting one leaves the counters alone.
    if (!message->isRead() && m_unread > 0) {
        --m_unread;
        if (auto account = m_account.lock())
            account->m_unreadChatMessages = std::max(account->m_unreadChatMessages - 1, 0);
    }
    message->m_event.reset();
    if (auto core = m_core.lock()) {
        core->chatRooms().removeEvent(*event);
        core->chatRooms().saveRoom(*this);
    }
}

// The message keeps its place in the history, emptied and flagged. A message of another room is
// refused, and a second call does nothing because isRetractable is false by then.
void ChatRoom::retractMessage(const std::shared_ptr<ChatMessage> &message) {
    if (!message || !message->isRetractable() || message->getChatRoom().get() != this)
        return;
    // The peer is told only when there is an account, a peer address and an identifier to name the
    // message by; the local retraction below happens either way.
    if (auto account = m_account.lock(); account && m_peerAddress && !message->m_messageId.empty())
        account->m_pager.sendRetraction(selfAs<ChatRoom>(), message->m_messageId);
    message->m_retracted = true;
    message->m_text.clear();
    message->m_contents.clear();
    message->save();
    message->notify([](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onRetracted(m); });
}

// May be called at each keystroke: after a notice at second 1000, calls up to 1059 send nothing
// and one at 1060 sends again. A zero m_composingSent means there is no earlier notice to wait
// for.
void ChatRoom::composeTextMessage() {
    auto account = m_account.lock();
    if (!account || !m_peerAddress || isGroup(*this))
        return;
    const time_t now = std::time(nullptr);
    if (m_composingSent != 0 && now - m_composingSent < kComposingRefresh)
        return;
    m_composingSent = now;
    account->m_pager.sendComposing(selfAs<ChatRoom>(), true, int(kComposingRefresh));
}

// Handles two things separately: messages not yet read, and messages whose sender wants a display
// notification that has not gone out. The second can include messages read earlier.
void ChatRoom::markAsRead() {
    auto account = m_account.lock();
    auto self = selfAs<ChatRoom>();
    std::list<std::shared_ptr<ChatMessage>> toAcknowledge;
    for (const auto &event : m_history) {
        const auto &message = event->m_message;
        if (!message || message->m_outgoing)
            continue;
        if (!message->m_read) {
            message->m_read = true;
            message->startEphemeralTimer();
        }
        if (message->m_wantsDisplay && !message->m_displaySent)
            toAcknowledge.push_back(message);
        else
            continue;
    }
    // Sending waits until the walk above has ended, so sendNotification does not run while
    // m_history is being iterated. The flag set first keeps a message from being acknowledged
    // twice.
    for (const auto &message : toAcknowledge) {
        message->m_displaySent = true;
        if (account)
            account->m_pager.sendNotification(self, message, true);
    }
    // Every read message is stored read, the ones notified with their flag.
    for (const auto &event : m_history)
        if (event->m_message && !event->m_message->m_outgoing)
            event->m_message->save();
    // Remembered before the count is cleared: listeners hear of a read only when something was
    // unread, though the acknowledgements and the saving above happen regardless.
    const bool hadUnread = m_unread > 0;
    // Must precede the reset of m_unread, which is the room's share of the total: an account at 7
    // with 3 unread here goes to 4.
    if (account)
        account->m_unreadChatMessages = std::max(account->m_unreadChatMessages - m_unread, 0);
    m_unread = 0;
    save();
    if (!hadUnread)
        return;
    notify([](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onChatRoomRead(room); });
    if (auto core = m_core.lock())
        core->report([self](const std::shared_ptr<Core> &c, CoreListener &l) { l.onChatRoomRead(c, self); });
}

void ChatRoom::setMuted(bool muted) {
    if (m_muted == muted)
        return;
    m_muted = muted;
    save();
}

// From off to 60 gives two events, enabled and then lifetime changed; from 60 to 3600 gives only
// the second; 60 again gives none. A notReadLifetime of 0 or less keeps the previous one.
void ChatRoom::activateEphemeral(long lifetime, long notReadLifetime) {
    if (lifetime <= 0) {
        deactivateEphemeral();
        return;
    }
    // Both comparisons need the old lifetime, so they come before the assignment.
    const bool wasOn = m_ephemeralLifetime > 0;
    const bool changed = lifetime != m_ephemeralLifetime;
    m_ephemeralLifetime = lifetime;
    if (notReadLifetime > 0)
        m_ephemeralNotReadLifetime = notReadLifetime;
    save();
    if (!wasOn) {
        auto event = addEvent(int(EventLog::Type::ConferenceEphemeralMessageEnabled));
        notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onEphemeralEvent(room, event); });
    }
    if (changed) {
        auto event = addEvent(int(EventLog::Type::ConferenceEphemeralMessageLifetimeChanged));
        event->m_lifetime = lifetime;
        notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onEphemeralEvent(room, event); });
    }
}

void ChatRoom::deactivateEphemeral() {
    if (m_ephemeralLifetime == 0)
        return;
    m_ephemeralLifetime = 0;
    save();
    auto event = addEvent(int(EventLog::Type::ConferenceEphemeralMessageDisabled));
    notify([event](const std::shared_ptr<ChatRoom> &room, ChatRoomListener &l) { l.onEphemeralEvent(room, event); });
}

std::list<std::shared_ptr<EventLog>> ChatRoom::getHistoryEvents(int count) const {
    return getHistory(count, 0);
}

// Count limits the events that pass the filter, not those looked at; 0 or less means no limit.
// Walking back from the newest while inserting at the front gives the latest ones, oldest first:
// of five events, a count of 2 returns the fourth and then the fifth.
std::list<std::shared_ptr<EventLog>> ChatRoom::getHistory(int count, int filters) const {
    std::list<std::shared_ptr<EventLog>> events;
    for (auto it = m_history.rbegin(); it != m_history.rend() && (count <= 0 || int(events.size()) < count); ++it)
        if (passes(**it, filters))
            events.push_front(*it);
    return events;
}

std::list<std::shared_ptr<EventLog>> ChatRoom::getHistoryRangeEvents(int begin, int end) const {
    // Index 0 is the newest; the result runs oldest first.
    std::list<std::shared_ptr<EventLog>> events;
    // End is exclusive, and a negative end means up to the oldest event. With A B C D E in the
    // history, begin 1 and end 3 give C, D.
    if (begin < 0 || (end >= 0 && end <= begin))
        return events;
    int index = 0;
    for (auto it = m_history.rbegin(); it != m_history.rend(); ++it, ++index) {
        if (end >= 0 && index >= end)
            break;
        if (index >= begin)
            events.push_front(*it);
    }
    return events;
}

// Both bounds are left out: in A B C D, first A and last D give B, C. A null first starts at the
// oldest event and a null last runs to the newest. A first that is not in the history gives an
// empty list.
std::list<std::shared_ptr<EventLog>> ChatRoom::getHistoryRangeBetween(const std::shared_ptr<EventLog> &first,
                                                                      const std::shared_ptr<EventLog> &last, int filters) const {
    std::list<std::shared_ptr<EventLog>> events;
    bool inside = !first;
    for (const auto &event : m_history) {
        if (event == first) {
            inside = true;
            continue;
        }
        if (event == last)
            break;
        if (inside && passes(*event, filters))
            events.push_back(event);
    }
    return events;
}

// Before and after count events that pass the filter, and negative values count as 0. A pivot that
// is null or not in this history gives an empty list.
std::list<std::shared_ptr<EventLog>> ChatRoom::getHistoryRangeNear(int before, int after, const std::shared_ptr<EventLog> &pivot,
                                                                   int filters) const {
    std::vector<std::shared_ptr<EventLog>> shown;
    // The pivot is kept even when the filter rejects it, since its position is needed to cut the
    // range around it.
    for (const auto &event : m_history)
        if (passes(*event, filters) || event == pivot)
            shown.push_back(event);
    const auto it = std::find(shown.begin(), shown.end(), pivot);
    if (it == shown.end())
        return {};
    const auto index = it - shown.begin();
    // The range is clipped at both ends: with ten events shown, the pivot at index 1, before 3 and
    // after 2, from is 0 and to is 4, which gives indexes 0 to 3.
    const auto from = std::max<std::ptrdiff_t>(0, index - std::max(before, 0));
    const auto to = std::min<std::ptrdiff_t>(std::ptrdiff_t(shown.size()), index + std::max(after, 0) + 1);
    return {shown.begin() + from, shown.begin() + to};
}

// Counts messages only: three messages and two subject changes give 3, while getHistoryEvents(0)
// returns five events.
int ChatRoom::getHistorySize() const {
    return int(std::count_if(m_history.begin(), m_history.end(), [](const auto &e) { return e->m_message != nullptr; }));
}

std::shared_ptr<ChatMessage> ChatRoom::getLastMessageInHistory() const {
    for (auto it = m_history.rbegin(); it != m_history.rend(); ++it)
        if ((*it)->m_message)
            return (*it)->m_message;
    return nullptr;
}

std::shared_ptr<ChatMessage> ChatRoom::findMessage(const std::string &messageId) const {
    // A message has an empty identifier until it is sent, so an empty search would match such a
    // message.
    if (messageId.empty())
        return nullptr;
    for (auto it = m_history.rbegin(); it != m_history.rend(); ++it)
        if ((*it)->m_message && (*it)->m_message->m_messageId == messageId)
            return (*it)->m_message;
    return nullptr;
}

// Direction 1 searches towards newer events, any other value towards older ones. The search starts
// beside from, so passing the last hit back in finds the next one.
std::shared_ptr<EventLog> ChatRoom::searchChatMessageByText(const std::string &text, const std::shared_ptr<const EventLog> &from,
                                                            int direction) const {
    // Every text contains the empty string, so without this the first message looked at would be a
    // hit.
    if (text.empty())
        return nullptr;
    const QString wanted = QString::fromStdString(text);
    std::vector<std::shared_ptr<EventLog>> events(m_history.begin(), m_history.end());
    const bool forward = direction == 1;
    std::ptrdiff_t start = forward ? 0 : std::ptrdiff_t(events.size()) - 1;
    if (from) {
        const auto it = std::find(events.begin(), events.end(), from);
        // With from at index 4 the search starts at 5 going forward or at 3 going back. From index
        // 0 going back it starts at -1, the loop does not run and the result is null. A from that
        // is not found leaves the start at the end of the history set above.
        if (it != events.end())
            start = (it - events.begin()) + (forward ? 1 : -1);
    }
    for (std::ptrdiff_t i = start; i >= 0 && i < std::ptrdiff_t(events.size()); i += forward ? 1 : -1) {
        const auto &message = events[size_t(i)]->m_message;
        // Compared as QString so that case is ignored for accented and other non-ASCII letters
        // too, which a comparison of UTF-8 bytes would miss.
        if (message && QString::fromStdString(message->m_text).contains(wanted, Qt::CaseInsensitive))
            return events[size_t(i)];
    }
    return nullptr;
}

// Voice recordings are included, as their type is audio. The list holds the messages' own Content
// objects, oldest message first.
std::list<std::shared_ptr<Content>> ChatRoom::getMediaContents() const {
    std::list<std::shared_ptr<Content>> contents;
    for (const auto &event : m_history)
        if (event->m_message)
            for (const auto &content : event->m_message->m_contents)
                if (content && (content->getType() == "image" || content->getType() == "video" || content->getType() == "audio"))
                    contents.push_back(content);
    return contents;
}

// What getMediaContents leaves out, except meeting invitations, which belong to neither list. A
// message's text body is not in m_contents and so does not appear.
std::list<std::shared_ptr<Content>> ChatRoom::getDocumentContents() const {
    std::list<std::shared_ptr<Content>> contents;
    for (const auto &event : m_history)
        if (event->m_message)
            for (const auto &content : event->m_message->m_contents)
                if (content && !content->isIcalendar() && content->getType() != "image" && content->getType() != "video" &&
                    content->getType() != "audio")
                    contents.push_back(content);
    return contents;
}

// Messages that callers still hold stay usable but lose their event. The history is emptied even
// when the core is gone, and no listener is called.
void ChatRoom::deleteHistory() {
    auto core = m_core.lock();
    for (const auto &event : m_history) {
        if (event->m_message)
            event->m_message->m_event.reset();
        if (core)
            core->chatRooms().removeEvent(*event);
    }
    m_history.clear();
    // Takes this room's share off the account's total while m_unread still holds it.
    if (auto account = m_account.lock())
        account->m_unreadChatMessages = std::max(account->m_unreadChatMessages - m_unread, 0);
    m_unread = 0;
    save();
}

} // namespace tavrel
