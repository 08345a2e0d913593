// The SDK's chat message: its state, its two addresses, its direction and its text; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Content.h"
#include "sdk/Object.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class ChatRoom;

// Only what the core's events carry so far; messages are made by the core (and the test
// control face) once the chat area exists (see sdk/README.md).
class ChatMessage : public Object {
public:
    enum class State { Idle = 0, InProgress = 1, Delivered = 2, NotDelivered = 3, FileTransferError = 4, FileTransferDone = 5, DeliveredToUser = 6, Displayed = 7, FileTransferInProgress = 8, PendingDelivery = 9, FileTransferCancelling = 10, Queued = 11 };

    State getState() const { return m_state; }
    // Null only for a message made without addresses.
    std::shared_ptr<const Address> getFromAddress() const { return m_fromAddress; }
    std::shared_ptr<const Address> getToAddress() const { return m_toAddress; }
    // True for a message this side sent (also one sent from another device of the same account).
    bool isOutgoing() const { return m_outgoing; }
    // The text body, UTF-8; empty for a message without text.
    std::string getUtf8Text() const { return m_text; }
    // The message's contents in order: its text body as a text content (when it has one), then
    // the contents the chat area adds (files, voice recordings, meeting invitations).
    std::list<std::shared_ptr<Content>> getContents() const;
    // The first content sent by upload (a file or a voice recording), null without one.
    std::shared_ptr<Content> getFileTransferInformation() const;
    // Whether one of the contents is a meeting invitation (an iCalendar content).
    bool hasConferenceInvitationContent() const;
    // Whether the user has read it (read by the desktop notifier); outgoing messages are read.
    bool isRead() const { return m_read || m_outgoing; }
    // Sends an outgoing message of a room that belongs to an account: one MESSAGE request to the
    // room's peer (InProgress, then Delivered or NotDelivered once the answer is in). A message
    // already sent, an incoming one, or one whose room has no account becomes NotDelivered or
    // stays as it is; nothing is sent twice.
    void send();

private:
    friend class ChatRoom;
    friend class PagerMessages;
    friend class TestControl;
    ChatMessage() = default;

    State m_state = State::Idle;
    std::shared_ptr<const Address> m_fromAddress;
    std::shared_ptr<const Address> m_toAddress;
    bool m_outgoing = false;
    bool m_read = false;
    std::string m_text;
    std::list<std::shared_ptr<Content>> m_contents;
    std::weak_ptr<ChatRoom> m_room;
};

} // namespace tavrel
