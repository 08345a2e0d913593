// The call history in SQLite, on its file through the encrypted SQLite file system or loaded
// from and saved through the file layer; SDK thread.
#pragma once

#include "sdk/CallLog.h"

#include <list>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel {

// Once the toolbox's default file system is the encrypted one, SQLite works on the file itself
// through EncryptedSqliteVfs (pages and rollback journal encrypted, each change committed by
// SQLite). Otherwise (a plaintext profile) the database lives in memory and is written back
// whole through FileLayer after every change. On either path a file that is refused, fails
// authentication, cannot be read or is not our database is never written over: it is moved
// aside unchanged to "<file>.refused-<UTC time>" (owner-only, never removed by the program) and
// the history starts afresh on the path, the reason logged. When it cannot be moved, or a fresh
// file cannot be made either, the file stays where it is and the history is kept in memory
// (open() gives null on the encrypted path). Both keep the same file content: an SQLite database image
// in the layer's format. An empty path keeps the history in memory only.
class CallLogStore : public std::enable_shared_from_this<CallLogStore> {
public:
    static std::shared_ptr<CallLogStore> open(const std::string &path);
    ~CallLogStore();

    // Stores a new log and gives it its id; false when the database refuses it.
    bool add(const std::shared_ptr<CallLog> &log);
    // All of them, then one write of the file; false when one was refused (the others stay).
    bool add(const std::list<std::shared_ptr<CallLog>> &logs);
    bool update(const CallLog &log);
    bool remove(int64_t id);
    bool clear();
    // Keeps the newest logs only; keep < 0 keeps all.
    bool prune(int keep);
    // Whether the history is written to its file (false after a failed or damaged read).
    bool persistent() const { return !m_path.empty(); }
    // Newest first (by start date, then by id); limit < 0 lists all.
    std::list<std::shared_ptr<CallLog>> list(int limit) const;
    std::shared_ptr<CallLog> findByCallId(const std::string &callId) const;
    // Whether the last write reached the file.
    bool lastSaveOk() const { return m_lastSaveOk; }

private:
    CallLogStore() = default;
    static std::shared_ptr<CallLogStore> openOnFile(const std::string &path);
    // One try; on failure `why` says why, empty when no file is at fault.
    static std::shared_ptr<CallLogStore> openOnFile(const std::string &path, std::string *why);
    bool exec(const char *sql) const;
    // Inserts the row, without writing the file.
    bool insert(const std::shared_ptr<CallLog> &log);
    // After a statement: whether it ran, and then the whole-file save when there is one.
    bool finish(bool done);
    bool save();
    std::shared_ptr<CallLog> fromRow(sqlite3_stmt *statement) const;

    sqlite3 *m_db = nullptr;
    std::string m_path;
    // SQLite works on the file itself: nothing to save after a change.
    bool m_onFile = false;
    bool m_lastSaveOk = true;
};

} // namespace tavrel
