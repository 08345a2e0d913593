// The SDK's chat room: its kind, state, ends, participants, history of events and messages,
// and the listeners told of each change; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class Account;
class ChatMessage;
class ChatRoomListener;
class ConferenceInfo;
class ConferenceParams;
class Content;
class Core;
class EventLog;
class Participant;
class Recorder;

// A one-to-one room (Basic | OneToOne) carries its messages as SIP MESSAGE requests to its peer
// (PagerMessages); a group room (Conference) lives on the conference server of its account,
// which only the simulated network plays (see sdk/README.md). Rooms, their events and messages
// are kept in the message history ([storage] uri) and come back after a restart with the same
// identifiers. Changes are reported to the listeners from Core::iterate().
class ChatRoom : public Object {
public:
    enum class State { None = 0, Instantiated = 1, CreationPending = 2, Created = 3, CreationFailed = 4, TerminationPending = 5, Terminated = 6, TerminationFailed = 7, Deleted = 8 };
    // Bits of getCapabilities().
    enum class Capabilities { None = 0, Basic = 1, RealTimeText = 2, Conference = 4, Proxy = 8, Migratable = 16, OneToOne = 32, Encrypted = 64, Ephemeral = 128 };
    // Filter bits of the history queries.
    enum class HistoryFilter { None = 0, Call = 1, ChatMessage = 2, Conference = 4, Info = 8, InfoNoDevice = 16 };

    State getState() const { return m_state; }
    // Stable for the room's life, also across restarts.
    std::string getIdentifier() const { return m_identifier; }
    int getCapabilities() const { return m_capabilities; }
    bool hasCapability(int mask) const { return (m_capabilities & mask) != 0; }
    // Our address in the room (the account's identity); may be null.
    std::shared_ptr<const Address> getLocalAddress() const { return m_localAddress; }
    // The other end of a one-to-one room, the room's own address for a group; may be null.
    std::shared_ptr<const Address> getPeerAddress() const { return m_peerAddress; }
    std::shared_ptr<Account> getAccount() const { return m_account.lock(); }
    std::shared_ptr<Core> getCore() const { return m_core.lock(); }
    // Chat rooms of meetings are not made here.
    std::shared_ptr<ConferenceInfo> getConferenceInfo() const { return nullptr; }
    // Seconds since the epoch of the last message or event.
    time_t getLastUpdateTime() const { return m_lastUpdate; }
    int getUnreadMessagesCount() const { return m_unread; }
    bool isReadOnly() const;
    std::string getSubject() const { return m_subject; }
    // A group's new subject; its admins only (reported by onSubjectChanged).
    void setSubject(const std::string &subject);

    // --- Participants: the remote ones in order, and ourselves.
    std::list<std::shared_ptr<Participant>> getParticipants() const;
    std::shared_ptr<Participant> getMe() const { return m_me; }
    bool addParticipants(const std::list<std::shared_ptr<Address>> &addresses);
    bool addParticipant(const std::shared_ptr<Address> &address) { return addParticipants({address}); }
    void removeParticipant(const std::shared_ptr<Participant> &participant);
    void removeParticipants(const std::list<std::shared_ptr<Participant>> &participants);
    void setParticipantAdminStatus(const std::shared_ptr<Participant> &participant, bool admin);
    // We leave a group: it becomes Terminated and read-only.
    void leave();

    // --- Messages (created unsent; ChatMessage::send sends).
    std::shared_ptr<ChatMessage> createMessageFromUtf8(const std::string &text);
    std::shared_ptr<ChatMessage> createEmptyMessage();
    std::shared_ptr<ChatMessage> createReplyMessage(const std::shared_ptr<ChatMessage> &message);
    std::shared_ptr<ChatMessage> createReplacesMessage(const std::shared_ptr<ChatMessage> &message);
    std::shared_ptr<ChatMessage> createForwardMessage(const std::shared_ptr<ChatMessage> &message);
    std::shared_ptr<ChatMessage> createVoiceRecordingMessage(const std::shared_ptr<Recorder> &recorder);
    // Deletes a message on this side only.
    void deleteMessage(const std::shared_ptr<ChatMessage> &message);
    // Withdraws one of our messages for everyone: the peer is told, the text is gone here.
    void retractMessage(const std::shared_ptr<ChatMessage> &message);
    // Tells the peer we are typing (RFC 3994), at most once per refresh period.
    void composeTextMessage();
    // Marks every message read; those that asked for it get a "displayed" notification.
    void markAsRead();
    bool getMuted() const { return m_muted; }
    void setMuted(bool muted);

    // --- Ephemeral messages (lifetimes in seconds).
    bool ephemeralEnabled() const { return m_ephemeralLifetime > 0; }
    long getEphemeralLifetime() const { return m_ephemeralLifetime; }
    long getEphemeralNotReadLifetime() const { return m_ephemeralNotReadLifetime; }
    void activateEphemeral(long lifetime, long notReadLifetime);
    void deactivateEphemeral();

    // --- History: events oldest first; index 0 of the range queries is the newest event.
    // count 0: all.
    std::list<std::shared_ptr<EventLog>> getHistoryEvents(int count) const;
    std::list<std::shared_ptr<EventLog>> getHistory(int count, int filters) const;
    std::list<std::shared_ptr<EventLog>> getHistoryRangeEvents(int begin, int end) const;
    std::list<std::shared_ptr<EventLog>> getHistoryRangeBetween(const std::shared_ptr<EventLog> &first,
                                                                const std::shared_ptr<EventLog> &last, int filters) const;
    std::list<std::shared_ptr<EventLog>> getHistoryRangeNear(int before, int after, const std::shared_ptr<EventLog> &pivot,
                                                             int filters) const;
    int getHistoryEventsSize() const { return int(m_history.size()); }
    int getHistorySize() const;
    std::shared_ptr<ChatMessage> getLastMessageInHistory() const;
    std::shared_ptr<ChatMessage> findMessage(const std::string &messageId) const;
    // The message events whose text holds the text (case-insensitive), searching from the
    // event after `from` (null: from the newest or oldest end) towards older (0) or newer (1).
    std::shared_ptr<EventLog> searchChatMessageByText(const std::string &text, const std::shared_ptr<const EventLog> &from,
                                                      int direction) const;
    std::list<std::shared_ptr<Content>> getMediaContents() const;
    std::list<std::shared_ptr<Content>> getDocumentContents() const;
    void deleteHistory();

    void addListener(const std::shared_ptr<ChatRoomListener> &listener);
    void removeListener(const std::shared_ptr<ChatRoomListener> &listener);

private:
    friend class Account;
    friend class ChatMessage;
    friend class ChatRooms;
    friend class MessageHistoryStore;
    friend class PagerMessages;
    friend class TestControl;
    ChatRoom() = default;

    // Queues fn for each listener (and the room) to run from iterate().
    void notify(std::function<void(const std::shared_ptr<ChatRoom> &, ChatRoomListener &)> fn);
    std::shared_ptr<EventLog> addEvent(int type, const std::shared_ptr<const Address> &participant = nullptr);
    void append(const std::shared_ptr<EventLog> &event);
    void setState(State state);
    void touch(time_t when);
    void save();
    std::shared_ptr<ChatMessage> newOutgoing();

    State m_state = State::Instantiated;
    std::string m_identifier;
    int m_capabilities = int(Capabilities::Basic) | int(Capabilities::OneToOne);
    std::shared_ptr<const Address> m_localAddress;
    std::shared_ptr<const Address> m_peerAddress;
    std::string m_subject;
    std::vector<std::shared_ptr<Participant>> m_participants;
    std::shared_ptr<Participant> m_me;
    int m_unread = 0;
    bool m_muted = false;
    long m_ephemeralLifetime = 0;
    long m_ephemeralNotReadLifetime = 86400;
    time_t m_lastUpdate = 0;
    time_t m_composingSent = 0;
    std::list<std::shared_ptr<EventLog>> m_history;
    std::list<std::shared_ptr<ChatRoomListener>> m_listeners;
    // The account whose room it is, when the room was given to one.
    std::weak_ptr<Account> m_account;
    std::weak_ptr<Core> m_core;
    int64_t m_storageId = 0;
};

} // namespace tavrel
