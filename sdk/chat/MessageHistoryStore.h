// The chat rooms, their history events, messages and reactions in SQLite ([storage] uri,
// message-history.db), encrypted with the profile like the call history; SDK thread.
#pragma once

#include "sdk/SqliteProfileFile.h"

#include <list>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {

class ChatMessage;
class ChatRoom;
class EventLog;

// Every change is written at once (one statement, or one transaction for a room with its
// participants), so a stop at any moment loses at most the change under way. A file whose key is
// not available stays in place for the next start; a damaged one is moved aside and a fresh
// history started (SqliteProfileFile); the reason is logged.
class MessageHistoryStore {
public:
    static std::unique_ptr<MessageHistoryStore> open(const std::string &path);

    // The stored rooms with their events and messages, oldest event first; the rooms' cores and
    // accounts are for the caller to set.
    std::list<std::shared_ptr<ChatRoom>> load();
    bool saveRoom(ChatRoom &room);
    bool saveEvent(ChatRoom &room, EventLog &event);
    bool saveMessage(ChatMessage &message);
    bool removeEvent(const EventLog &event);
    bool removeRoom(const ChatRoom &room);
    bool persistent() const { return m_file.persistent(); }
    // Where a damaged history file was moved when it opened; empty when none was.
    const std::string &movedAside() const { return m_file.movedAside(); }

private:
    explicit MessageHistoryStore(SqliteProfileFile file) : m_file(std::move(file)) {}
    bool exec(const char *sql);
    bool saveParticipants(const ChatRoom &room);
    bool saveReactions(const ChatMessage &message, int64_t eventId);
    bool saveContents(const ChatMessage &message, int64_t eventId);

    SqliteProfileFile m_file;
};

} // namespace tavrel
