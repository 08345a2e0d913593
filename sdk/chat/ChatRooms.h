// The core's chat rooms: kept in the message history, given to their accounts, made, found and
// deleted; SDK thread.
#pragma once

#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class Address;
class ChatMessage;
class ChatRoom;
class ConferenceParams;
class Core;
class EventLog;
class MessageHistoryStore;

// Loaded from [storage] uri at first use; a room whose local address is an account's identity
// belongs to that account (its rooms and unread count). One-to-one rooms are identified by
// their two addresses (compared weakly); group rooms by the identifier they were made with.
class ChatRooms {
public:
    explicit ChatRooms(Core &core);
    ~ChatRooms();

    std::list<std::shared_ptr<ChatRoom>> all();
    // Gives the account the stored rooms of its identity.
    void attach(const std::shared_ptr<Account> &account);
    void detach(const std::shared_ptr<Account> &account);
    // A new room as the parameters say, with the participants (one for a one-to-one room);
    // null when the parameters cannot make a room. A group room starts CreationPending and is
    // Created or CreationFailed from iterate().
    std::shared_ptr<ChatRoom> create(const std::shared_ptr<const ConferenceParams> &params,
                                     const std::list<std::shared_ptr<Address>> &participants);
    // The room of the local address (the params' account's identity when null): with group
    // params and a remote address, the group room at that address (a conference's room);
    // otherwise the one-to-one room with the one participant. Null when none (none is made).
    std::shared_ptr<ChatRoom> search(const std::shared_ptr<const ConferenceParams> &params,
                                     const std::shared_ptr<const Address> &local, const std::shared_ptr<const Address> &remote,
                                     const std::list<std::shared_ptr<Address>> &participants);
    // The chat room of a conference a focus hosts, at the address the focus names: the account's
    // group room of that address when it has one (a conference joined again, a restart), else a
    // new one with the participants, Created at once (the focus made it; we join it). Its
    // messages go to that address. Null without an account or address.
    std::shared_ptr<ChatRoom> conferenceRoom(const std::shared_ptr<Account> &account, const std::shared_ptr<const Address> &room,
                                             const std::string &subject, const std::list<std::shared_ptr<Address>> &participants);
    // Where a text from the sender goes: the account's conference room at that address (the
    // focus's room relays its members' texts as itself), else the one-to-one room with it.
    std::shared_ptr<ChatRoom> roomOfSender(const std::shared_ptr<Account> &account, const std::shared_ptr<const Address> &sender);
    // The account's one-to-one room with the peer, made (Created) on first use.
    std::shared_ptr<ChatRoom> basicRoom(const std::shared_ptr<Account> &account, const std::shared_ptr<const Address> &peer);
    void remove(const std::shared_ptr<ChatRoom> &room);

    // For rooms and messages: write their change through.
    void saveRoom(ChatRoom &room);
    void saveEvent(ChatRoom &room, EventLog &event);
    void saveMessage(ChatMessage &message);
    void removeEvent(const EventLog &event);

    // --- Ephemeral messages: each message whose countdown runs is deleted at its expiry.
    void scheduleExpiry(const std::shared_ptr<ChatMessage> &message);
    // Deletes the messages expired at `now` (seconds since the epoch) and queues their
    // reports; nothing before the history is loaded.
    void expireDue(time_t now);
    // The next expiry (seconds since the epoch), 0 when none is scheduled.
    time_t nextExpiry() const;

private:
    void load();
    std::shared_ptr<Core> coreSelf() const;
    std::shared_ptr<ChatRoom> makeRoom(const std::shared_ptr<Account> &account, int capabilities);
    // The account's Created group room at the address, null when none.
    std::shared_ptr<ChatRoom> joinedConferenceRoom(const Account &account, const std::shared_ptr<const Address> &address) const;

    Core &m_core;
    bool m_loaded = false;
    std::unique_ptr<MessageHistoryStore> m_store;
    std::list<std::shared_ptr<ChatRoom>> m_rooms;
    // Expiry (seconds since the epoch) to message; a message deleted or changed meanwhile is
    // skipped when its time comes.
    std::multimap<time_t, std::weak_ptr<ChatMessage>> m_expiries;
};

} // namespace tavrel
