// The SDK's chat room: its state and its two ends (our address and the peer's); SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <memory>

namespace tavrel {

class Account;
class ChatMessage;

// Only what the core's events carry so far; rooms are made by the core (and the test control
// face) once the chat area exists (see sdk/README.md).
class ChatRoom : public Object {
public:
    enum class State { None = 0, Instantiated = 1, CreationPending = 2, Created = 3, CreationFailed = 4, TerminationPending = 5, Terminated = 6, TerminationFailed = 7, Deleted = 8 };

    State getState() const { return m_state; }
    // Our address in the room (the account's identity); may be null.
    std::shared_ptr<const Address> getLocalAddress() const { return m_localAddress; }
    // The other end of a one-to-one room; may be null.
    std::shared_ptr<const Address> getPeerAddress() const { return m_peerAddress; }
    int getUnreadMessagesCount() const { return m_unread; }
    // A new outgoing text message from our address to the peer, not sent yet (ChatMessage::send).
    std::shared_ptr<ChatMessage> createMessageFromUtf8(const std::string &text);
    // Marks every message of the room read; the account's unread count drops by as many.
    void markAsRead();
    // A muted room raises no desktop notification (read by the desktop notifier).
    bool getMuted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }

private:
    friend class ChatMessage;
    friend class PagerMessages;
    friend class TestControl;
    ChatRoom() = default;

    State m_state = State::Instantiated;
    std::shared_ptr<const Address> m_localAddress;
    std::shared_ptr<const Address> m_peerAddress;
    int m_unread = 0;
    bool m_muted = false;
    // The account whose room it is, when the room was given to one.
    std::weak_ptr<Account> m_account;
};

} // namespace tavrel
