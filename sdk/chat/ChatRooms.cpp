#include "sdk/chat/ChatRooms.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/ChatRoom.h"
#include "sdk/ChatRoomListener.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/EventLog.h"
#include "sdk/LoggingService.h"
#include "sdk/Participant.h"
#include "sdk/chat/MessageHistoryStore.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/RandomToken.h"

#include <algorithm>
#include <ctime>

namespace tavrel {

namespace {

void logChat(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, text);
}

std::shared_ptr<const Address> bareCopy(const std::shared_ptr<const Address> &address) {
    if (!address)
        return nullptr;
    auto copy = address->clone();
    copy->clean();
    return copy;
}

bool sameAddress(const std::shared_ptr<const Address> &a, const std::shared_ptr<const Address> &b) {
    return a && b && a->weakEqual(b);
}

} // namespace

ChatRooms::ChatRooms(Core &core) : m_core(core) {}

ChatRooms::~ChatRooms() = default;

std::shared_ptr<Core> ChatRooms::coreSelf() const {
    return std::static_pointer_cast<Core>(m_core.shared_from_this());
}

void ChatRooms::load() {
    if (m_loaded)
        return;
    m_loaded = true;
    const std::string path = m_core.getConfig()->getString("storage", "uri", "");
    m_store = MessageHistoryStore::open(path);
    if (!m_store) {
        logChat(LogLevel::Error, "Message history unavailable: kept in memory");
        m_store = MessageHistoryStore::open("");
    }
    if (!m_store)
        return;
    if (const std::string aside = m_store->movedAside(); !aside.empty())
        m_core.report([aside](const std::shared_ptr<Core> &self, CoreListener &l) {
            l.onHistoryMovedAside(self, "Message history", aside);
        });
    auto core = coreSelf();
    for (const auto &room : m_store->load()) {
        room->m_core = core;
        m_rooms.push_back(room);
        // Countdowns that ran before are due at their stored time, or at once.
        for (const auto &event : room->m_history)
            if (const auto &message = event->m_message; message && message->isEphemeral() && message->m_ephemeralExpire > 0)
                m_expiries.emplace(message->m_ephemeralExpire, message);
    }
    for (const auto &account : m_core.getAccountList())
        attach(account);
}

std::list<std::shared_ptr<ChatRoom>> ChatRooms::all() {
    load();
    return m_rooms;
}

void ChatRooms::attach(const std::shared_ptr<Account> &account) {
    load();
    const auto identity = account && account->getParams() ? account->getParams()->getIdentityAddress() : nullptr;
    if (!identity)
        return;
    for (const auto &room : m_rooms) {
        if (room->m_account.lock() || !sameAddress(room->m_localAddress, identity))
            continue;
        room->m_account = account;
        account->m_chatRooms.push_back(room);
        account->m_unreadChatMessages += room->m_unread;
    }
}

void ChatRooms::detach(const std::shared_ptr<Account> &account) {
    for (const auto &room : m_rooms)
        if (room->m_account.lock() == account)
            room->m_account.reset();
}

std::shared_ptr<ChatRoom> ChatRooms::makeRoom(const std::shared_ptr<Account> &account, int capabilities) {
    std::shared_ptr<ChatRoom> room(new ChatRoom);
    room->m_identifier = randomHex(16);
    room->m_capabilities = capabilities;
    room->m_core = coreSelf();
    room->m_account = account;
    room->m_lastUpdate = std::time(nullptr);
    if (const auto identity = account && account->getParams() ? account->getParams()->getIdentityAddress() : nullptr) {
        room->m_localAddress = bareCopy(identity);
        room->m_me = Participant::create(room->m_localAddress, true);
    }
    m_rooms.push_back(room);
    if (account)
        account->m_chatRooms.push_back(room);
    return room;
}

std::shared_ptr<ChatRoom> ChatRooms::basicRoom(const std::shared_ptr<Account> &account, const std::shared_ptr<const Address> &peer) {
    load();
    if (!account || !peer)
        return nullptr;
    for (const auto &room : account->m_chatRooms)
        if (room->hasCapability(int(ChatRoom::Capabilities::OneToOne)) && !room->hasCapability(int(ChatRoom::Capabilities::Conference)) &&
            sameAddress(room->m_peerAddress, peer))
            return room;
    auto room = makeRoom(account, int(ChatRoom::Capabilities::Basic) | int(ChatRoom::Capabilities::OneToOne));
    room->m_peerAddress = bareCopy(peer);
    room->m_participants.push_back(Participant::create(room->m_peerAddress, false));
    room->m_state = ChatRoom::State::Created;
    saveRoom(*room);
    return room;
}

std::shared_ptr<ChatRoom> ChatRooms::joinedConferenceRoom(const Account &account, const std::shared_ptr<const Address> &address) const {
    for (const auto &room : account.m_chatRooms)
        if (room->hasCapability(int(ChatRoom::Capabilities::Conference)) && room->m_state == ChatRoom::State::Created &&
            sameAddress(room->m_peerAddress, address))
            return room;
    return nullptr;
}

std::shared_ptr<ChatRoom> ChatRooms::roomOfSender(const std::shared_ptr<Account> &account,
                                                  const std::shared_ptr<const Address> &sender) {
    load();
    if (!account || !sender)
        return nullptr;
    if (auto room = joinedConferenceRoom(*account, sender))
        return room;
    return basicRoom(account, sender);
}

std::shared_ptr<ChatRoom> ChatRooms::conferenceRoom(const std::shared_ptr<Account> &account,
                                                    const std::shared_ptr<const Address> &address, const std::string &subject,
                                                    const std::list<std::shared_ptr<Address>> &participants) {
    load();
    if (!account || !address || !address->isValid())
        return nullptr;
    if (auto room = joinedConferenceRoom(*account, address))
        return room;
    auto room = makeRoom(account, int(ChatRoom::Capabilities::Conference));
    room->m_subject = subject;
    room->m_peerAddress = bareCopy(address);
    for (const auto &participant : participants)
        if (participant)
            room->m_participants.push_back(Participant::create(bareCopy(participant), false));
    room->m_state = ChatRoom::State::CreationPending;
    saveRoom(*room);
    room->setState(ChatRoom::State::Created);
    auto joined = room->addEvent(int(EventLog::Type::ConferenceCreated));
    room->notify([joined](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onConferenceJoined(r, joined); });
    return room;
}

std::shared_ptr<ChatRoom> ChatRooms::create(const std::shared_ptr<const ConferenceParams> &params,
                                            const std::list<std::shared_ptr<Address>> &participants) {
    load();
    if (!params || !params->chatEnabled())
        return nullptr;
    auto account = params->getAccount() ? params->getAccount() : m_core.getDefaultAccount();
    if (!account) {
        logChat(LogLevel::Warning, "Chat room not made: no account");
        return nullptr;
    }
    if (!params->isGroupEnabled()) {
        if (participants.size() != 1 || !participants.front()) {
            logChat(LogLevel::Warning, "Chat room not made: a one-to-one room has exactly one participant");
            return nullptr;
        }
        auto room = basicRoom(account, participants.front());
        if (room) {
            const auto self = room;
            room->notify([](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onStateChanged(r, ChatRoom::State::Created); });
            m_core.report([self](const std::shared_ptr<Core> &core, CoreListener &l) {
                l.onChatRoomStateChanged(core, self, ChatRoom::State::Created);
            });
        }
        return room;
    }
    // A group room lives on the account's conference server.
    auto room = makeRoom(account, int(ChatRoom::Capabilities::Conference));
    room->m_subject = params->getSubject();
    room->m_state = ChatRoom::State::CreationPending;
    const auto factory = account->getParams()->getConferenceFactoryAddress();
    std::string failure;
    if (!factory)
        failure = "the account has no conference factory address";
    else if (!m_core.engine().hostsGroupChat())
        failure = "no conference server for group chat is reachable on this engine";
    for (const auto &address : participants)
        if (address)
            room->m_participants.push_back(Participant::create(bareCopy(address), false));
    if (factory)
        room->m_peerAddress = bareCopy(factory);
    if (!failure.empty()) {
        logChat(LogLevel::Warning, "Group chat room not made: " + failure);
        room->m_state = ChatRoom::State::CreationFailed;
        saveRoom(*room);
        const auto self = room;
        room->notify([](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onStateChanged(r, ChatRoom::State::CreationFailed); });
        m_core.report([self](const std::shared_ptr<Core> &core, CoreListener &l) {
            l.onChatRoomStateChanged(core, self, ChatRoom::State::CreationFailed);
        });
        return room;
    }
    saveRoom(*room);
    // The server's answer comes from the next iterate: the room exists, we are its admin and
    // the participants are in it.
    std::weak_ptr<ChatRoom> weak = room;
    m_core.post([weak]() {
        auto room = weak.lock();
        if (!room || room->m_state != ChatRoom::State::CreationPending)
            return;
        room->setState(ChatRoom::State::Created);
        auto created = room->addEvent(int(EventLog::Type::ConferenceCreated));
        room->notify([created](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) {
            l.onConferenceJoined(r, created);
        });
    });
    return room;
}

std::shared_ptr<ChatRoom> ChatRooms::search(const std::shared_ptr<const ConferenceParams> &params,
                                            const std::shared_ptr<const Address> &local,
                                            const std::shared_ptr<const Address> &remote,
                                            const std::list<std::shared_ptr<Address>> &participants) {
    load();
    auto localAddress = local;
    if (!localAddress) {
        const auto account = params && params->getAccount() ? params->getAccount() : m_core.getDefaultAccount();
        localAddress = account && account->getParams() ? account->getParams()->getIdentityAddress() : nullptr;
    }
    const bool group = params && params->isGroupEnabled();
    if (group && remote) {
        for (const auto &room : m_rooms)
            if (room->hasCapability(int(ChatRoom::Capabilities::Conference)) && room->m_state != ChatRoom::State::Deleted &&
                sameAddress(room->m_localAddress, localAddress) && sameAddress(room->m_peerAddress, remote))
                return room;
        return nullptr;
    }
    if (participants.size() != 1 || !participants.front())
        return nullptr;
    for (const auto &room : m_rooms) {
        if (room->hasCapability(int(ChatRoom::Capabilities::Conference)) != group || room->m_state == ChatRoom::State::Deleted)
            continue;
        if (!sameAddress(room->m_localAddress, localAddress))
            continue;
        if (!group && sameAddress(room->m_peerAddress, participants.front()))
            return room;
    }
    return nullptr;
}

void ChatRooms::remove(const std::shared_ptr<ChatRoom> &room) {
    if (!room)
        return;
    m_rooms.remove(room);
    if (auto account = room->m_account.lock()) {
        account->m_chatRooms.remove(room);
        account->m_unreadChatMessages = std::max(account->m_unreadChatMessages - room->m_unread, 0);
    }
    if (m_store)
        m_store->removeRoom(*room);
    room->m_storageId = 0;
    room->m_unread = 0;
    room->m_history.clear();
    room->setState(ChatRoom::State::Deleted);
}

void ChatRooms::saveRoom(ChatRoom &room) {
    load();
    if (m_store && room.m_state != ChatRoom::State::Deleted)
        m_store->saveRoom(room);
}

void ChatRooms::saveEvent(ChatRoom &room, EventLog &event) {
    load();
    if (m_store && room.m_state != ChatRoom::State::Deleted)
        m_store->saveEvent(room, event);
}

void ChatRooms::saveMessage(ChatMessage &message) {
    if (m_store)
        m_store->saveMessage(message);
}

void ChatRooms::removeEvent(const EventLog &event) {
    if (m_store)
        m_store->removeEvent(event);
}

void ChatRooms::scheduleExpiry(const std::shared_ptr<ChatMessage> &message) {
    if (message && message->isEphemeral() && message->m_ephemeralExpire > 0)
        m_expiries.emplace(message->m_ephemeralExpire, message);
}

time_t ChatRooms::nextExpiry() const {
    return m_loaded && !m_expiries.empty() ? m_expiries.begin()->first : 0;
}

void ChatRooms::expireDue(time_t now) {
    if (!m_loaded)
        return;
    while (!m_expiries.empty() && m_expiries.begin()->first <= now) {
        const auto [expiry, weak] = *m_expiries.begin();
        m_expiries.erase(m_expiries.begin());
        const auto message = weak.lock();
        const auto room = message ? message->m_room.lock() : nullptr;
        const auto event = message ? message->m_event.lock() : nullptr;
        // Gone already (deleted by the user, its room deleted) or rescheduled.
        if (!room || !event || message->m_ephemeralExpire != expiry)
            continue;
        room->deleteMessage(message);
        logChat(LogLevel::Message, "Ephemeral message expired and deleted");
        room->notify([event](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onEphemeralMessageDeleted(r, event); });
        message->notify([](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onEphemeralMessageDeleted(m); });
    }
}

} // namespace tavrel
