// The SDK's chat message: its state, addresses, direction, contents, reactions, its relation to
// other messages (reply, edit, retraction) and its listeners; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Content.h"
#include "sdk/Object.h"

#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace tavrel {

class ChatMessageListener;
class ChatMessageReaction;
class ChatRoom;
class EventLog;
class Participant;
class ParticipantImdnState;

class ChatMessage : public Object {
public:
    enum class State { Idle = 0, InProgress = 1, Delivered = 2, NotDelivered = 3, FileTransferError = 4, FileTransferDone = 5, DeliveredToUser = 6, Displayed = 7, FileTransferInProgress = 8, PendingDelivery = 9, FileTransferCancelling = 10, Queued = 11 };

    State getState() const { return m_state; }
    // The identifier both sides know the message by (imdn.Message-ID); given when it is sent
    // or received, empty before.
    std::string getMessageId() const { return m_messageId; }
    // Seconds since the epoch: when sent, or the sender's DateTime for a received message.
    time_t getTime() const { return m_time; }
    // Null only for a message made without addresses.
    std::shared_ptr<const Address> getFromAddress() const { return m_fromAddress; }
    std::shared_ptr<const Address> getToAddress() const { return m_toAddress; }
    // The other end: To of an outgoing message, From of a received one.
    std::shared_ptr<const Address> getPeerAddress() const { return m_outgoing ? m_toAddress : m_fromAddress; }
    std::shared_ptr<const Address> getLocalAddress() const { return m_outgoing ? m_fromAddress : m_toAddress; }
    // True for a message this side sent (also one sent from another device of the same account).
    bool isOutgoing() const { return m_outgoing; }
    // The text body, UTF-8; empty for a message without text.
    std::string getUtf8Text() const { return m_text; }
    std::string getTextContent() const { return m_text; }
    // The text added after files comes after them in getContents (a caption under its files);
    // added first, or alone, it comes first.
    void addUtf8TextContent(const std::string &text) {
        m_text = text;
        m_textAfterFiles = !m_contents.empty();
    }
    void addFileContent(const std::shared_ptr<Content> &content);
    void addContent(const std::shared_ptr<Content> &content) { addFileContent(content); }
    // The message's contents in the order they were added: its text body as a text content
    // (when it has one) and the other contents (files, voice recordings, meeting invitations).
    std::list<std::shared_ptr<Content>> getContents() const;
    // The first content sent by upload (a file or a voice recording), null without one.
    std::shared_ptr<Content> getFileTransferInformation() const;
    // Whether one of the contents is a meeting invitation (an iCalendar content).
    bool hasConferenceInvitationContent() const;
    // Whether the user has read it; outgoing messages are read.
    bool isRead() const { return m_read || m_outgoing; }
    // Marks this message read (the room's unread count drops; a "displayed" notification goes
    // back when the sender asked for one).
    void markAsRead();
    // Sends an outgoing message of a room that belongs to an account: one MESSAGE request to the
    // room's peer (InProgress, then Delivered on a 2xx, DeliveredToUser and Displayed as the
    // peer's notifications arrive, NotDelivered on a refusal or a failure notification). A
    // message already sent, an incoming one, or one whose room has no account stays as it is
    // or becomes NotDelivered; nothing is sent twice. An edit of a message of the room is not
    // shown as a message: the edited one takes the new text (onContentEdited) once the edit is
    // delivered, and keeps its own when the edit is not.
    void send();
    std::shared_ptr<ChatRoom> getChatRoom() const { return m_room.lock(); }
    // The history event of the message; null before it is in a room's history.
    std::shared_ptr<EventLog> getEventLog() const { return m_event.lock(); }

    // --- Relations.
    bool isReply() const { return !m_replyTo.empty(); }
    std::string getReplyMessageId() const { return m_replyTo; }
    // The message replied to, when the room still has it.
    std::shared_ptr<ChatMessage> getReplyMessage() const;
    bool isForward() const { return m_forward; }
    std::string getForwardInfo() const { return m_forward ? "forwarded" : ""; }
    bool isEdited() const { return m_edited; }
    bool isEditable() const { return m_outgoing && !m_retracted && m_state != State::NotDelivered; }
    bool isRetracted() const { return m_retracted; }
    bool isRetractable() const { return m_outgoing && !m_retracted; }
    // --- Ephemeral messages: lifetime in seconds, expiry in seconds since the epoch (0 until
    // the countdown starts: when a received message is read, when the peer displayed one of
    // ours). At its expiry the core deletes the message (history, store) and tells the room's
    // and the message's listeners (onEphemeralMessageDeleted); one that expired while the
    // program was not running goes when the history is loaded again.
    bool isEphemeral() const { return m_ephemeralLifetime > 0; }
    long getEphemeralLifetime() const { return m_ephemeralLifetime; }
    time_t getEphemeralExpireTime() const { return m_ephemeralExpire; }

    // --- Reactions: one per sender, the newest kept.
    std::shared_ptr<ChatMessageReaction> createReaction(const std::string &utf8Reaction);
    std::shared_ptr<const ChatMessageReaction> getOwnReaction() const;
    std::list<std::shared_ptr<const ChatMessageReaction>> getReactions() const { return m_reactions; }

    // --- Files by upload (sdk/chat/FileTransfers): a received file transfer is fetched to the
    // path set on the content (FileTransferInProgress, then FileTransferDone with
    // onFileTransferTerminated, or FileTransferError); false when nothing could be started.
    bool downloadContent(const std::shared_ptr<Content> &content);
    // Stops the message's upload or downloads.
    void cancelFileTransfer();
    // The recipients whose delivery state is the given one, with when they reached it: those a
    // recipient's notification named, else the peer of a one-to-one room in the message's state.
    std::list<std::shared_ptr<ParticipantImdnState>> getParticipantsByImdnState(State state) const;

    void addListener(const std::shared_ptr<ChatMessageListener> &listener);
    void removeListener(const std::shared_ptr<ChatMessageListener> &listener);

private:
    friend class ChatMessageReaction;
    friend class ChatRoom;
    friend class ChatRooms;
    friend class FileTransfers;
    friend class MessageHistoryStore;
    friend class PagerMessages;
    friend class TestControl;
    ChatMessage() = default;

    void setState(State state);
    void notify(std::function<void(const std::shared_ptr<ChatMessage> &, ChatMessageListener &)> fn);
    void save();
    // The MESSAGE of a message whose files are on the server (or that has none).
    void sendToPeer();
    // An edit the peer has: the edited message takes its text, once.
    void applyEdit();
    // An ephemeral message's countdown starts (read here, or displayed by the peer for one of
    // ours): its expiry is set, stored and scheduled, and the listeners told; once only.
    void startEphemeralTimer();

    State m_state = State::Idle;
    std::string m_messageId;
    time_t m_time = 0;
    std::shared_ptr<const Address> m_fromAddress;
    std::shared_ptr<const Address> m_toAddress;
    bool m_outgoing = false;
    bool m_read = false;
    std::string m_text;
    std::list<std::shared_ptr<Content>> m_contents;
    std::weak_ptr<ChatRoom> m_room;
    std::weak_ptr<EventLog> m_event;
    std::string m_replyTo;
    // The message an edit replaces (sent as a new message that names it).
    std::string m_replaces;
    // The message an edit in flight changes when it is delivered.
    std::weak_ptr<ChatMessage> m_editTarget;
    bool m_textAfterFiles = false;
    bool m_forward = false;
    bool m_edited = false;
    bool m_retracted = false;
    // Whether the sender asked for delivery and display notifications.
    bool m_wantsDelivery = false;
    bool m_wantsDisplay = false;
    bool m_displaySent = false;
    long m_ephemeralLifetime = 0;
    time_t m_ephemeralExpire = 0;
    std::list<std::shared_ptr<const ChatMessageReaction>> m_reactions;
    std::list<std::shared_ptr<ChatMessageListener>> m_listeners;
    int64_t m_storageId = 0;
    // When the state last changed (seconds since the epoch).
    time_t m_stateTime = 0;
    // Per-recipient delivery states of a group message, by recipient URI.
    struct RecipientState {
        std::shared_ptr<Participant> participant;
        State state;
        time_t when;
    };
    std::list<RecipientState> m_recipientStates;
};

} // namespace tavrel
