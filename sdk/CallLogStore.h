// The call history in SQLite, on its file through the encrypted SQLite file system or loaded
// from and saved through the file layer; SDK thread.
#pragma once

#include "sdk/CallLog.h"
#include "sdk/SqliteProfileFile.h"

#include <list>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrel {

// Opened through SqliteProfileFile, as the message history is: on its file through the
// encrypted SQLite file system, or loaded from and saved whole through the file layer. A file
// encrypted while its key is not available stays in place for the next start with the key (the
// history is kept in memory meanwhile); a damaged one is moved aside unchanged to
// "<file>.refused-<UTC time>" (movedAside() names it) and the history starts afresh on the
// path. open() gives null when neither the file nor a fresh one could be opened. An empty path
// keeps the history in memory only.
// A call's log is stored unfinished as the call starts and finished as it ends; lists and
// look-ups see finished logs only. One program has the file at a time, so an unfinished row
// found when it opens belongs to a call the last run did not live to end: it is finished then,
// cut short (its error "Cut short"), with the status it had reached (connected or not).
// A finished log the database refused is kept in memory: lists and look-ups show it, and it is
// written again (its row finished, or stored once when it has none) before every later change
// and at retryUnsaved(), until it reaches the file; one that never does is the next start's
// cut-short row.
class CallLogStore : public std::enable_shared_from_this<CallLogStore> {
public:
    static std::shared_ptr<CallLogStore> open(const std::string &path);
    ~CallLogStore();

    // Stores a new log and gives it its id; false when the database refuses it.
    bool add(const std::shared_ptr<CallLog> &log);
    // All of them, then one write of the file; false when one was refused (the others stay).
    bool add(const std::list<std::shared_ptr<CallLog>> &logs);
    bool update(const CallLog &log);
    // The call's log at its start, stored unfinished; false when the database refuses it.
    bool begin(const std::shared_ptr<CallLog> &log);
    // The call's log at its end, finished: its row updated, or stored anew when the row is
    // gone (the history was cleared during the call) or was never stored. False when the
    // database refused it: the log is then kept and written again later (see above).
    bool complete(const std::shared_ptr<CallLog> &log);
    // Writes the finished logs the database refused before; true when none is left.
    bool retryUnsaved();
    bool hasUnsaved() const { return !m_unsaved.empty(); }
    // The phrase of the error a cut-short call's log is given.
    static constexpr const char *kCutShortPhrase = "Cut short";
    bool remove(int64_t id);
    // The log, kept or stored, taken out of the history.
    bool remove(const std::shared_ptr<CallLog> &log);
    bool clear();
    // Keeps the newest logs only; keep < 0 keeps all.
    bool prune(int keep);
    // Whether the history is written to its file (false while its key is not available, or
    // when a damaged file could not be moved).
    bool persistent() const { return m_file.persistent(); }
    // Where a damaged history file was moved when it opened, for the user to be told; empty
    // when none was.
    const std::string &movedAside() const { return m_file.movedAside(); }
    // Newest first (by start date, then by id); limit < 0 lists all.
    std::list<std::shared_ptr<CallLog>> list(int limit) const;
    std::shared_ptr<CallLog> findByCallId(const std::string &callId) const;
    // Whether the last write reached the file.
    bool lastSaveOk() const { return m_lastSaveOk; }
    // Why the last refused change failed: its step ("begin", "update", "insert", "prune",
    // "save" ...), SQLite's extended result code by name and its message, and the file
    // system's own text when it gave one. Names no number, address or key.
    const std::string &lastError() const { return m_lastError; }

private:
    explicit CallLogStore(SqliteProfileFile file) : m_file(std::move(file)) {}
    // Adds the columns older files lack.
    bool migrate();
    // Finishes what the last run left unfinished.
    bool finishCutShort();
    sqlite3 *db() const { return m_file.db(); }
    bool exec(const char *sql) const;
    // Inserts the row, without writing the file.
    bool insert(const std::shared_ptr<CallLog> &log);
    // Whether the log's row is in this store's database.
    bool owns(const CallLog &log) const;
    // complete() without the kept logs: the row finished or stored.
    bool store(const std::shared_ptr<CallLog> &log);
    // The kept logs not found among the rows read, into a newest-first list of at most limit.
    void mergeUnsaved(std::list<std::shared_ptr<CallLog>> &logs, int limit) const;
    // After a statement: whether it ran, and then the whole-file save when there is one.
    bool finish(bool done);
    bool save();
    // Records why the step failed (the connection's last result) and gives false.
    bool refuse(const char *step);
    // Runs a prepared write statement to its end; false, with the reason kept, when it did not.
    bool run(const char *step, sqlite3_stmt *statement);
    std::shared_ptr<CallLog> fromRow(sqlite3_stmt *statement) const;

    SqliteProfileFile m_file;
    bool m_lastSaveOk = true;
    bool m_lastUpdateFoundRow = false;
    std::string m_lastError;
    // Finished logs the database refused, oldest first; each written once it is accepted.
    std::list<std::shared_ptr<CallLog>> m_unsaved;
    bool m_retrying = false;
};

} // namespace tavrel
