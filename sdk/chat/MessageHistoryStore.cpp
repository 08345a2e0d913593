/*
 * Keeps chat rooms, their events, messages, reactions and contents in an SQLite database and
 * rebuilds the object graph from it. Loading goes from parent to child tables and links the rows
 * through maps keyed by row id. Saving relies on m_storageId: 0 means not stored yet, and an
 * event's id is also the key of its message, reactions and contents. A room therefore has to be
 * stored before its events, and an event before its message. After changing rows, the public save
 * and remove methods finish with m_file.save() and return its result.
 */
#include "sdk/chat/MessageHistoryStore.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/EventLog.h"
#include "sdk/LoggingService.h"
#include "sdk/Participant.h"

#include <sqlite3.h>

#include <algorithm>
#include <list>
#include <map>

namespace tavrel {

namespace {

// Each table is created only if absent, so the script can run on an existing file. No foreign keys
// are declared: nothing is deleted by cascade, and the remove methods clear the dependent tables
// themselves. event_id being the primary key of chat_message limits an event to one message.
const char *kHistorySchema =
    "CREATE TABLE IF NOT EXISTS chat_room ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, identifier TEXT NOT NULL UNIQUE, local_address TEXT NOT NULL,"
    " peer_address TEXT NOT NULL, capabilities INTEGER NOT NULL, state INTEGER NOT NULL, subject TEXT NOT NULL,"
    " last_update INTEGER NOT NULL, unread INTEGER NOT NULL, muted INTEGER NOT NULL, ephemeral_lifetime INTEGER NOT NULL,"
    " ephemeral_not_read INTEGER NOT NULL, me_admin INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS chat_room_participant ("
    " room_id INTEGER NOT NULL, position INTEGER NOT NULL, address TEXT NOT NULL, admin INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS event ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, room_id INTEGER NOT NULL, type INTEGER NOT NULL, creation_time INTEGER NOT NULL,"
    " participant_address TEXT NOT NULL, subject TEXT NOT NULL, lifetime INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS chat_message ("
    " event_id INTEGER PRIMARY KEY, message_id TEXT NOT NULL, outgoing INTEGER NOT NULL, from_address TEXT NOT NULL,"
    " to_address TEXT NOT NULL, time INTEGER NOT NULL, state INTEGER NOT NULL, text TEXT NOT NULL, is_read INTEGER NOT NULL,"
    " reply_to TEXT NOT NULL, replaces TEXT NOT NULL, flags INTEGER NOT NULL, ephemeral_lifetime INTEGER NOT NULL,"
    " ephemeral_expire INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS chat_reaction (event_id INTEGER NOT NULL, from_address TEXT NOT NULL, body TEXT NOT NULL);"
    // The message's contents besides its text (files, files sent by upload, invitations), in order.
    "CREATE TABLE IF NOT EXISTS chat_content ("
    " event_id INTEGER NOT NULL, position INTEGER NOT NULL, type TEXT NOT NULL, subtype TEXT NOT NULL, name TEXT NOT NULL,"
    " file_path TEXT NOT NULL, size INTEGER NOT NULL, text TEXT NOT NULL, transfer_url TEXT NOT NULL,"
    " transfer_until TEXT NOT NULL, flags INTEGER NOT NULL, duration INTEGER NOT NULL);";

// Bits of chat_message.flags.
enum Flag { Forward = 1, Edited = 2, Retracted = 4, WantsDelivery = 8, WantsDisplay = 16, DisplaySent = 32, TextAfterFiles = 64 };
// Bits of chat_content.flags.
// PartOfMultipart: a part of the nearest multipart row before it (rows of one message are
// in position order), not a content of the message itself.
enum ContentFlag { FileTransfer = 1, VoiceRecording = 2, PartOfMultipart = 4 };

// Owns one prepared statement for the length of a scope. A failed prepare leaves handle null,
// which callers test before they bind or step; finalizing null does nothing. Parameters are
// numbered from 1, result columns from 0.
struct HistoryStatement {
    sqlite3_stmt *handle = nullptr;
    HistoryStatement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~HistoryStatement() { sqlite3_finalize(handle); }
    explicit operator bool() const { return handle != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string can be
    // bound.
    void text(int i, const std::string &v) { sqlite3_bind_text(handle, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT); }
    void integer(int i, int64_t v) { sqlite3_bind_int64(handle, i, v); }
    // For statements that return no rows. The row() below is for queries, and turns false both at
    // the end of the rows and on an error.
    bool run() { return sqlite3_step(handle) == SQLITE_DONE; }
    bool row() { return sqlite3_step(handle) == SQLITE_ROW; }
    // A NULL column reads as an empty string; building a std::string from the null pointer would
    // be undefined.
    std::string textAt(int c) {
        const auto *value = sqlite3_column_text(handle, c);
        return value ? reinterpret_cast<const char *>(value) : std::string();
    }
    int64_t intAt(int c) { return sqlite3_column_int64(handle, c); }
};

// The address columns are NOT NULL, so a missing address is stored as empty text; historyAddressOf
// turns that back into null.
std::string historyAddressText(const std::shared_ptr<const Address> &address) {
    return address ? address->asString() : std::string();
}

std::shared_ptr<const Address> historyAddressOf(const std::string &text) {
    return text.empty() ? nullptr : Address::parse(text);
}

} // namespace

std::unique_ptr<MessageHistoryStore> MessageHistoryStore::open(const std::string &path) {
    auto file = SqliteProfileFile::open(path, "Message history", kHistorySchema);
    if (!file)
        return nullptr;
    return std::unique_ptr<MessageHistoryStore>(new MessageHistoryStore(std::move(*file)));
}

// For SQL without parameters or results; used here for BEGIN, COMMIT and ROLLBACK.
bool MessageHistoryStore::exec(const char *sql) {
    return sqlite3_exec(m_file.db(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Reads rooms, participants, events, messages, reactions and contents in that order, because each
// pass attaches its rows to objects made by an earlier one. A row whose parent was not loaded is
// skipped, not treated as a failure.
std::list<std::shared_ptr<ChatRoom>> MessageHistoryStore::load() {
    std::list<std::shared_ptr<ChatRoom>> rooms;
    std::map<int64_t, std::shared_ptr<ChatRoom>> byId;
    {
        HistoryStatement s(m_file.db(), "SELECT id, identifier, local_address, peer_address, capabilities, state, subject, last_update,"
                                 " unread, muted, ephemeral_lifetime, ephemeral_not_read, me_admin FROM chat_room ORDER BY id");
        // If the statement could not be prepared the loop is skipped and this table counts as
        // empty; the later passes do the same.
        while (s && s.row()) {
            std::shared_ptr<ChatRoom> room(new ChatRoom);
            room->m_storageId = s.intAt(0);
            room->m_identifier = s.textAt(1);
            room->m_localAddress = historyAddressOf(s.textAt(2));
            room->m_peerAddress = historyAddressOf(s.textAt(3));
            room->m_capabilities = int(s.intAt(4));
            const int state = int(s.intAt(5));
            // Only 0 to 8 is cast to the enum; a stored 9 or -1 becomes Created.
            room->m_state = state >= 0 && state <= 8 ? ChatRoom::State(state) : ChatRoom::State::Created;
            room->m_subject = s.textAt(6);
            room->m_lastUpdate = time_t(s.intAt(7));
            room->m_unread = int(s.intAt(8));
            room->m_muted = s.intAt(9) != 0;
            room->m_ephemeralLifetime = long(s.intAt(10));
            room->m_ephemeralNotReadLifetime = long(s.intAt(11));
            // The own participant has no row of its own: it is rebuilt from the local address and
            // the me_admin column, and stays unset when there is no address.
            if (room->m_localAddress)
                room->m_me = Participant::create(room->m_localAddress, s.intAt(12) != 0);
            rooms.push_back(room);
            byId[room->m_storageId] = room;
        }
    }
    {
        // Sorting by position brings back the order of the participant list as it was saved, since
        // each row is appended.
        HistoryStatement s(m_file.db(), "SELECT room_id, address, admin FROM chat_room_participant ORDER BY room_id, position");
        while (s && s.row()) {
            const auto room = byId.find(s.intAt(0));
            const auto address = historyAddressOf(s.textAt(1));
            if (room != byId.end() && address)
                room->second->m_participants.push_back(Participant::create(address, s.intAt(2) != 0));
        }
    }
    // Lets the message, reaction and content passes find their event by id.
    std::map<int64_t, std::shared_ptr<EventLog>> events;
    {
        // Ids grow with each insert, so sorting by id gives the history in the order the events
        // were stored, whatever their creation times.
        HistoryStatement s(m_file.db(), "SELECT id, room_id, type, creation_time, participant_address, subject, lifetime FROM event ORDER BY id");
        while (s && s.row()) {
            const auto room = byId.find(s.intAt(1));
            if (room == byId.end())
                continue;
            std::shared_ptr<EventLog> event(new EventLog);
            event->m_storageId = s.intAt(0);
            event->m_type = EventLog::Type(s.intAt(2));
            event->m_time = time_t(s.intAt(3));
            event->m_participant = historyAddressOf(s.textAt(4));
            event->m_subject = s.textAt(5);
            event->m_lifetime = long(s.intAt(6));
            event->m_room = room->second;
            room->second->m_history.push_back(event);
            events[event->m_storageId] = event;
        }
    }
    {
        HistoryStatement s(m_file.db(), "SELECT event_id, message_id, outgoing, from_address, to_address, time, state, text, is_read,"
                                 " reply_to, replaces, flags, ephemeral_lifetime, ephemeral_expire FROM chat_message");
        while (s && s.row()) {
            const auto event = events.find(s.intAt(0));
            if (event == events.end())
                continue;
            std::shared_ptr<ChatMessage> message(new ChatMessage);
            // The message is stored under its event's id, so both objects carry the same number.
            message->m_storageId = event->first;
            message->m_messageId = s.textAt(1);
            message->m_outgoing = s.intAt(2) != 0;
            message->m_fromAddress = historyAddressOf(s.textAt(3));
            message->m_toAddress = historyAddressOf(s.textAt(4));
            message->m_time = time_t(s.intAt(5));
            int state = int(s.intAt(6));
            // A message whose answer was still awaited when the program stopped never gets it.
            if (state == int(ChatMessage::State::InProgress) || state < 0 || state > 11)
                state = int(ChatMessage::State::NotDelivered);
            // The state is now within 0 to 11: a stored 12 or -1 has also become NotDelivered.
            message->m_state = ChatMessage::State(state);
            message->m_text = s.textAt(7);
            message->m_read = s.intAt(8) != 0;
            message->m_replyTo = s.textAt(9);
            message->m_replaces = s.textAt(10);
            // One bit per property: a stored 5 is 1 + 4, so Forward and Retracted are set and the
            // others are not.
            const int flags = int(s.intAt(11));
            message->m_forward = flags & Forward;
            message->m_edited = flags & Edited;
            message->m_retracted = flags & Retracted;
            message->m_wantsDelivery = flags & WantsDelivery;
            message->m_wantsDisplay = flags & WantsDisplay;
            message->m_displaySent = flags & DisplaySent;
            message->m_textAfterFiles = flags & TextAfterFiles;
            message->m_ephemeralLifetime = long(s.intAt(12));
            message->m_ephemeralExpire = time_t(s.intAt(13));
            message->m_room = event->second->m_room;
            message->m_event = event->second;
            // This link is what the next two passes look for; reactions and contents of an event
            // without a message are dropped. The rows need no sorting here, as each one goes to
            // its own event.
            event->second->m_message = message;
        }
    }
    {
        // saveReactions inserts in list order, so rowid order restores that order.
        HistoryStatement s(m_file.db(), "SELECT event_id, from_address, body FROM chat_reaction ORDER BY rowid");
        while (s && s.row()) {
            const auto event = events.find(s.intAt(0));
            if (event == events.end() || !event->second->m_message)
                continue;
            std::shared_ptr<ChatMessageReaction> reaction(new ChatMessageReaction);
            reaction->m_fromAddress = historyAddressOf(s.textAt(1));
            reaction->m_body = s.textAt(2);
            reaction->m_message = event->second->m_message;
            event->second->m_message->m_reactions.push_back(reaction);
        }
    }
    {
        HistoryStatement s(m_file.db(), "SELECT event_id, type, subtype, name, file_path, size, text, transfer_url, transfer_until,"
                                 " flags, duration FROM chat_content ORDER BY event_id, position");
        while (s && s.row()) {
            const auto event = events.find(s.intAt(0));
            if (event == events.end() || !event->second->m_message)
                continue;
            auto content = std::make_shared<Content>();
            content->setType(s.textAt(1));
            content->setSubtype(s.textAt(2));
            content->setName(s.textAt(3));
            content->setFilePath(s.textAt(4));
            // Negative sizes are raised to 0 before the cast; -1 would otherwise turn into a huge
            // unsigned size.
            content->setSize(size_t(std::max<int64_t>(s.intAt(5), 0)));
            content->setUtf8Text(s.textAt(6));
            content->setFileTransferUrl(s.textAt(7));
            content->setFileTransferExpiry(s.textAt(8));
            const int flags = int(s.intAt(9));
            content->setFileTransfer(flags & FileTransfer);
            content->setVoiceRecording(flags & VoiceRecording);
            content->setFileDuration(int(s.intAt(10)));
            auto &contents = event->second->m_message->m_contents;
            // Depends on the position order of the query: the multipart row comes first and is
            // still the last content when its parts arrive. Rows for a multipart, two parts and a
            // file give two contents, the first with two parts. A part with no multipart before it
            // is dropped, not shown as a content of its own.
            if (flags & PartOfMultipart) {
                if (!contents.empty() && contents.back()->isMultipart())
                    contents.back()->addPart(content);
                continue;
            }
            contents.push_back(content);
        }
    }
    // Events whose message row is missing (a file cut short) are not shown as empty messages.
    for (const auto &room : rooms)
        room->m_history.remove_if([](const std::shared_ptr<EventLog> &event) {
            // Only chat message events need a message; events of other types stay in the history
            // without one.
            return event->m_type == EventLog::Type::ConferenceChatMessage && !event->m_message;
        });
    return rooms;
}

// Replaces the room's whole list by deleting its rows and inserting them again. It opens no
// transaction: saveRoom calls it inside its own, so that a failure halfway brings the old rows
// back.
bool MessageHistoryStore::saveParticipants(const ChatRoom &room) {
    HistoryStatement clear(m_file.db(), "DELETE FROM chat_room_participant WHERE room_id = ?1");
    if (!clear)
        return false;
    clear.integer(1, room.m_storageId);
    if (!clear.run())
        return false;
    int position = 0;
    for (const auto &participant : room.m_participants) {
        HistoryStatement s(m_file.db(), "INSERT INTO chat_room_participant (room_id, position, address, admin) VALUES (?1, ?2, ?3, ?4)");
        if (!s)
            return false;
        s.integer(1, room.m_storageId);
        s.integer(2, position++);
        s.text(3, historyAddressText(participant->getAddress()));
        s.integer(4, participant->isAdmin() ? 1 : 0);
        if (!s.run())
            return false;
    }
    return true;
}

// Inserts a room whose m_storageId is 0 and updates the row otherwise. The room and its
// participants are written in one transaction, so either both change or neither does.
bool MessageHistoryStore::saveRoom(ChatRoom &room) {
    if (!exec("BEGIN"))
        return false;
    bool ok = false;
    {
        // Both texts use ?1 to ?12 for the same columns, so the binding below is shared. The
        // enclosing braces finalize the statement before COMMIT or ROLLBACK runs.
        HistoryStatement s(m_file.db(), room.m_storageId
                                     ? "UPDATE chat_room SET identifier = ?1, local_address = ?2, peer_address = ?3, capabilities = ?4,"
                                       " state = ?5, subject = ?6, last_update = ?7, unread = ?8, muted = ?9, ephemeral_lifetime = ?10,"
                                       " ephemeral_not_read = ?11, me_admin = ?12 WHERE id = ?13"
                                     : "INSERT INTO chat_room (identifier, local_address, peer_address, capabilities, state, subject,"
                                       " last_update, unread, muted, ephemeral_lifetime, ephemeral_not_read, me_admin)"
                                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        if (s) {
            s.text(1, room.m_identifier);
            s.text(2, historyAddressText(room.m_localAddress));
            s.text(3, historyAddressText(room.m_peerAddress));
            s.integer(4, room.m_capabilities);
            s.integer(5, int(room.m_state));
            s.text(6, room.m_subject);
            s.integer(7, int64_t(room.m_lastUpdate));
            s.integer(8, room.m_unread);
            s.integer(9, room.m_muted ? 1 : 0);
            s.integer(10, room.m_ephemeralLifetime);
            s.integer(11, room.m_ephemeralNotReadLifetime);
            s.integer(12, room.m_me && room.m_me->isAdmin() ? 1 : 0);
            // Only the UPDATE has ?13; the INSERT lets SQLite choose the id.
            if (room.m_storageId)
                s.integer(13, room.m_storageId);
            ok = s.run();
        }
    }
    // Kept for the failure path. If a new room gets id 7 and its participants then fail, the
    // rollback removes row 7 and the id goes back to 0, so the next call inserts again instead of
    // updating a row that is not there.
    const int64_t previousId = room.m_storageId;
    // Must come before saveParticipants, which writes this id into its rows and whose own inserts
    // change the last insert rowid.
    if (ok && !room.m_storageId)
        room.m_storageId = sqlite3_last_insert_rowid(m_file.db());
    ok = ok && saveParticipants(room);
    // A COMMIT that fails is handled like a failed statement: the transaction is rolled back, so
    // the next BEGIN does not find it still open.
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        room.m_storageId = previousId;
        LoggingService::get()->write("tavrel", LogLevel::Warning, "Message history: a room could not be stored");
        return false;
    }
    return m_file.save();
}

// Stores an event once, creating its room's row first if needed. It opens no transaction around
// the calls, since saveRoom and saveMessage each issue BEGIN and SQLite does not nest them.
bool MessageHistoryStore::saveEvent(ChatRoom &room, EventLog &event) {
    if (!room.m_storageId && !saveRoom(room))
        return false;
    // An event that has an id is not written again; later changes to its message go through
    // saveMessage.
    if (event.m_storageId)
        return true;
    HistoryStatement s(m_file.db(), "INSERT INTO event (room_id, type, creation_time, participant_address, subject, lifetime)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!s)
        return false;
    s.integer(1, room.m_storageId);
    s.integer(2, int(event.m_type));
    s.integer(3, int64_t(event.m_time));
    s.text(4, historyAddressText(event.m_participant));
    s.text(5, event.m_subject);
    s.integer(6, event.m_lifetime);
    if (!s.run())
        return false;
    // Read at once, because the inserts made by saveMessage would replace the last rowid.
    event.m_storageId = sqlite3_last_insert_rowid(m_file.db());
    if (event.m_message) {
        // saveMessage refuses a message whose id is 0, so the event's id is handed over first. It
        // also saves the file itself, which is why this branch returns without reaching
        // m_file.save().
        event.m_message->m_storageId = event.m_storageId;
        return saveMessage(*event.m_message);
    }
    return m_file.save();
}

// Rewrites the full set of reactions, so one that was taken back disappears with the delete. Runs
// inside saveMessage's transaction, which restores the old rows if an insert fails.
bool MessageHistoryStore::saveReactions(const ChatMessage &message, int64_t eventId) {
    HistoryStatement clear(m_file.db(), "DELETE FROM chat_reaction WHERE event_id = ?1");
    if (!clear)
        return false;
    clear.integer(1, eventId);
    if (!clear.run())
        return false;
    for (const auto &reaction : message.m_reactions) {
        HistoryStatement s(m_file.db(), "INSERT INTO chat_reaction (event_id, from_address, body) VALUES (?1, ?2, ?3)");
        if (!s)
            return false;
        s.integer(1, eventId);
        s.text(2, historyAddressText(reaction->getFromAddress()));
        s.text(3, reaction->getBody());
        if (!s.run())
            return false;
    }
    return true;
}

// Rewrites all content rows of the message inside saveMessage's transaction. The contents are
// first flattened into one list, then numbered and inserted in that order.
bool MessageHistoryStore::saveContents(const ChatMessage &message, int64_t eventId) {
    HistoryStatement clear(m_file.db(), "DELETE FROM chat_content WHERE event_id = ?1");
    if (!clear)
        return false;
    clear.integer(1, eventId);
    if (!clear.run())
        return false;
    int position = 0;
    // A multipart content is followed by its parts, marked as such (one level: deeper parts
    // are kept as parts of the outer one).
    std::list<std::pair<std::shared_ptr<Content>, bool>> rows;
    // Null contents are left out and take no position number.
    for (const auto &content : message.m_contents) {
        if (!content)
            continue;
        rows.emplace_back(content, false);
        std::list<std::shared_ptr<Content>> pending = content->getParts();
        while (!pending.empty()) {
            const auto part = pending.front();
            pending.pop_front();
            if (!part)
                continue;
            // A nested multipart gets no row; its parts take its place at the front of the queue,
            // which keeps reading order. For a multipart M with A, an inner one holding B and C,
            // and then D, the rows are M, A, B, C, D, with the last four marked as parts.
            if (part->isMultipart()) {
                const auto inner = part->getParts();
                pending.insert(pending.begin(), inner.begin(), inner.end());
                continue;
            }
            rows.emplace_back(part, true);
        }
    }
    for (const auto &[content, isPart] : rows) {
        HistoryStatement s(m_file.db(), "INSERT INTO chat_content (event_id, position, type, subtype, name, file_path, size, text,"
                                 " transfer_url, transfer_until, flags, duration)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        if (!s)
            return false;
        s.integer(1, eventId);
        // Numbers run from 0 across contents and parts alike; load() needs this order to put each
        // part under its multipart.
        s.integer(2, position++);
        s.text(3, content->getType());
        s.text(4, content->getSubtype());
        s.text(5, content->getName());
        s.text(6, content->getFilePath());
        s.integer(7, int64_t(content->getFileSize()));
        s.text(8, content->getUtf8Text());
        s.text(9, content->getFileTransferUrl());
        s.text(10, content->getFileTransferExpiry());
        // A voice recording that is a part and no file transfer is stored as 2 + 4 = 6.
        s.integer(11, (content->isFileTransfer() ? FileTransfer : 0) | (content->isVoiceRecording() ? VoiceRecording : 0) |
                          (isPart ? PartOfMultipart : 0));
        s.integer(12, content->getFileDuration());
        if (!s.run())
            return false;
    }
    return true;
}

// Writes the message row with its reactions and contents in one transaction, so a failure in any
// of the three leaves the stored message as it was.
bool MessageHistoryStore::saveMessage(ChatMessage &message) {
    if (!message.m_storageId)
        return false; // not in a history yet: stored with its event
    if (!exec("BEGIN"))
        return false;
    bool ok = false;
    {
        // event_id is the primary key, so the same statement serves the first save and every later
        // one: an existing row with that id is replaced as a whole.
        HistoryStatement s(m_file.db(), "INSERT OR REPLACE INTO chat_message (event_id, message_id, outgoing, from_address, to_address, time,"
                                 " state, text, is_read, reply_to, replaces, flags, ephemeral_lifetime, ephemeral_expire)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
        if (s) {
            // The same bits that load() tests: a message that wants both delivery and display
            // notifications and has no other flag is stored as 8 + 16 = 24.
            const int flags = (message.m_forward ? Forward : 0) | (message.m_edited ? Edited : 0) |
                              (message.m_retracted ? Retracted : 0) | (message.m_wantsDelivery ? WantsDelivery : 0) |
                              (message.m_wantsDisplay ? WantsDisplay : 0) | (message.m_displaySent ? DisplaySent : 0) |
                              (message.m_textAfterFiles ? TextAfterFiles : 0);
            s.integer(1, message.m_storageId);
            s.text(2, message.m_messageId);
            s.integer(3, message.m_outgoing ? 1 : 0);
            s.text(4, historyAddressText(message.m_fromAddress));
            s.text(5, historyAddressText(message.m_toAddress));
            s.integer(6, int64_t(message.m_time));
            s.integer(7, int(message.m_state));
            s.text(8, message.m_text);
            s.integer(9, message.m_read ? 1 : 0);
            s.text(10, message.m_replyTo);
            s.text(11, message.m_replaces);
            s.integer(12, flags);
            s.integer(13, message.m_ephemeralLifetime);
            s.integer(14, int64_t(message.m_ephemeralExpire));
            ok = s.run();
        }
    }
    // Stops at the first failure, so contents are not attempted once the row or the reactions
    // failed.
    ok = ok && saveReactions(message, message.m_storageId) && saveContents(message, message.m_storageId);
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        LoggingService::get()->write("tavrel", LogLevel::Warning, "Message history: a message could not be stored");
        return false;
    }
    return m_file.save();
}

// An event that was never stored counts as removed. Otherwise the dependent rows go first and the
// event row last, all by the one id they share; the first failure ends the loop.
bool MessageHistoryStore::removeEvent(const EventLog &event) {
    if (!event.m_storageId)
        return true;
    for (const char *sql : {"DELETE FROM chat_reaction WHERE event_id = ?1", "DELETE FROM chat_content WHERE event_id = ?1",
                            "DELETE FROM chat_message WHERE event_id = ?1",
                            "DELETE FROM event WHERE id = ?1"}) {
        HistoryStatement s(m_file.db(), sql);
        if (!s)
            return false;
        s.integer(1, event.m_storageId);
        if (!s.run())
            return false;
    }
    return m_file.save();
}

// Removes the room with everything stored under it, in one transaction; a room without an id has
// nothing to remove.
bool MessageHistoryStore::removeRoom(const ChatRoom &room) {
    if (!room.m_storageId)
        return true;
    if (!exec("BEGIN"))
        return false;
    bool ok = true;
    // The order matters: the first three statements find their rows through the event table, so
    // the events must still be there. With the events deleted first, the subquery would match
    // nothing and those rows would stay behind.
    for (const char *sql : {"DELETE FROM chat_reaction WHERE event_id IN (SELECT id FROM event WHERE room_id = ?1)",
                            "DELETE FROM chat_content WHERE event_id IN (SELECT id FROM event WHERE room_id = ?1)",
                            "DELETE FROM chat_message WHERE event_id IN (SELECT id FROM event WHERE room_id = ?1)",
                            "DELETE FROM event WHERE room_id = ?1", "DELETE FROM chat_room_participant WHERE room_id = ?1",
                            "DELETE FROM chat_room WHERE id = ?1"}) {
        HistoryStatement s(m_file.db(), sql);
        // After one failure the remaining statements are not run, and the rollback below undoes
        // those that were.
        ok = ok && s;
        if (ok) {
            s.integer(1, room.m_storageId);
            ok = s.run();
        }
    }
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return m_file.save();
}

} // namespace tavrel
