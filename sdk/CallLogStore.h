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
// SQLite); a file the open callback refuses, that fails authentication or that is no database
// is left untouched and open() gives null. Otherwise (a plaintext profile) the database lives
// in memory and is written back whole through FileLayer after every change; a file that cannot
// be read, or not as our database, is kept as it is: the history then starts empty and stays in
// memory, and the reason is logged. Both keep the same file content: an SQLite database image
// in the layer's format. An empty path keeps the history in memory only.
class CallLogStore : public std::enable_shared_from_this<CallLogStore> {
public:
    static std::shared_ptr<CallLogStore> open(const std::string &path);
    ~CallLogStore();

    // Stores a new log and gives it its id; false when the database refuses it.
    bool add(const std::shared_ptr<CallLog> &log);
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
    bool exec(const char *sql) const;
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
