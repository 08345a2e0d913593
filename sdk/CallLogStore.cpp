#include "sdk/CallLogStore.h"

#include "sdk/SqliteResultText.h"
#include "sdk/vfs/EncryptedSqliteVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace tavrel {

namespace {
const char *kSchema =
    "CREATE TABLE IF NOT EXISTS call_log ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " call_id TEXT NOT NULL,"
    " direction INTEGER NOT NULL,"
    " from_address TEXT NOT NULL,"
    " to_address TEXT NOT NULL,"
    " status INTEGER NOT NULL,"
    " duration INTEGER NOT NULL,"
    " start_date INTEGER NOT NULL,"
    " error_reason INTEGER,"
    " error_code INTEGER,"
    " error_phrase TEXT,"
    " quality REAL NOT NULL,"
    " video INTEGER NOT NULL,"
    " conference INTEGER NOT NULL,"
    " ref_key TEXT NOT NULL,"
    " finished INTEGER NOT NULL DEFAULT 1,"
    " chat_room_address TEXT)";

// The columns a log is read from, in fromRow's order.
#define CALL_LOG_COLUMNS                                                                                       \
    "id, call_id, direction, from_address, to_address, status, duration, start_date, error_reason,"           \
    " error_code, error_phrase, quality, video, conference, ref_key, chat_room_address"

struct Statement {
    sqlite3_stmt *handle = nullptr;
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    explicit operator bool() const { return handle != nullptr; }
};

std::string columnText(sqlite3_stmt *s, int column) {
    const auto *value = sqlite3_column_text(s, column);
    return value ? reinterpret_cast<const char *>(value) : std::string();
}

std::string addressText(const std::shared_ptr<const Address> &address) {
    return address ? address->asString() : std::string();
}

// Binds every column but the id, in table order, from parameter 1.
void bindLog(sqlite3_stmt *s, const CallLog &log) {
    auto bindText = [s](int i, const std::string &v) { sqlite3_bind_text(s, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT); };
    bindText(1, log.getCallId());
    sqlite3_bind_int(s, 2, int(log.getDir()));
    bindText(3, addressText(log.getFromAddress()));
    bindText(4, addressText(log.getToAddress()));
    sqlite3_bind_int(s, 5, int(log.getStatus()));
    sqlite3_bind_int(s, 6, log.getDuration());
    sqlite3_bind_int64(s, 7, int64_t(log.getStartDate()));
    if (const auto error = log.getErrorInfo()) {
        sqlite3_bind_int(s, 8, int(error->getReason()));
        sqlite3_bind_int(s, 9, error->getProtocolCode());
        bindText(10, error->getPhrase());
    } else {
        sqlite3_bind_null(s, 8);
        sqlite3_bind_null(s, 9);
        sqlite3_bind_null(s, 10);
    }
    sqlite3_bind_double(s, 11, double(log.getQuality()));
    sqlite3_bind_int(s, 12, log.isVideoEnabled() ? 1 : 0);
    sqlite3_bind_int(s, 13, log.wasConference() ? 1 : 0);
    bindText(14, log.getRefKey());
    sqlite3_bind_int(s, 15, log.isFinished() ? 1 : 0);
    if (const auto room = log.getChatRoomAddress())
        bindText(16, room->asStringUriOnly());
    else
        sqlite3_bind_null(s, 16);
}
} // namespace

std::shared_ptr<CallLogStore> CallLogStore::open(const std::string &path) {
    auto file = SqliteProfileFile::open(path, "Call history", kSchema);
    if (!file)
        return nullptr;
    std::shared_ptr<CallLogStore> store(new CallLogStore(std::move(*file)));
    if (!store->migrate() || !store->finishCutShort())
        return nullptr;
    return store;
}

bool CallLogStore::migrate() {
    // Columns later versions added, each with the value its older rows mean: a history written
    // before calls were stored as they start holds finished calls only, and one written before
    // conference rooms were kept names none. Both columns are added in one write of the file.
    struct Column {
        const char *probe;
        const char *add;
    };
    static constexpr Column kAdded[] = {
        {"SELECT finished FROM call_log LIMIT 0", "ALTER TABLE call_log ADD COLUMN finished INTEGER NOT NULL DEFAULT 1"},
        {"SELECT chat_room_address FROM call_log LIMIT 0", "ALTER TABLE call_log ADD COLUMN chat_room_address TEXT"},
    };
    bool changed = false;
    for (const auto &column : kAdded) {
        if (Statement(db(), column.probe))
            continue;
        if (!exec(column.add))
            return false;
        changed = true;
    }
    // A write that fails leaves the file as it was: the columns are added again at the next start.
    if (changed)
        save();
    return true;
}

bool CallLogStore::finishCutShort() {
    bool changed = false;
    Statement s(db(), "UPDATE call_log SET finished = 1, error_reason = ?1, error_code = 0, error_phrase = ?2"
                      " WHERE finished = 0");
    if (!s)
        return false;
    sqlite3_bind_int(s.handle, 1, int(Reason::Unknown));
    sqlite3_bind_text(s.handle, 2, kCutShortPhrase, -1, SQLITE_STATIC);
    if (sqlite3_step(s.handle) != SQLITE_DONE)
        return false;
    changed = changed || sqlite3_changes(db()) > 0;
    // A write that fails leaves the file as it was: its rows are finished again at the next start.
    if (changed)
        save();
    return true;
}

bool CallLogStore::exec(const char *sql) const {
    return sqlite3_exec(db(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CallLogStore::finish(bool done) {
    if (!done) {
        if (m_file.onFile())
            m_lastSaveOk = false;
        return false;
    }
    return save();
}

bool CallLogStore::save() {
    m_lastSaveOk = m_file.save();
    if (!m_lastSaveOk)
        m_lastError = "save: the whole-file write failed";
    return m_lastSaveOk;
}

bool CallLogStore::refuse(const char *step) {
    m_lastError = std::string(step) + ": " + sqliteFailureText(db());
    return false;
}

bool CallLogStore::run(const char *step, sqlite3_stmt *statement) {
    vexkit::EncryptedSqliteVfs::clearLastError();
    if (!statement)
        return refuse(step);
    return sqlite3_step(statement) == SQLITE_DONE || refuse(step);
}

bool CallLogStore::insert(const std::shared_ptr<CallLog> &log) {
    if (!log)
        return false;
    Statement s(db(), "INSERT INTO call_log (call_id, direction, from_address, to_address, status, duration,"
                      " start_date, error_reason, error_code, error_phrase, quality, video, conference, ref_key,"
                      " finished, chat_room_address)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    if (s)
        bindLog(s.handle, *log);
    if (!run(log->m_finished ? "insert" : "begin", s.handle))
        return false;
    log->m_storageId = sqlite3_last_insert_rowid(db());
    log->m_store = weak_from_this();
    return true;
}

bool CallLogStore::add(const std::shared_ptr<CallLog> &log) {
    retryUnsaved();
    return finish(insert(log));
}

bool CallLogStore::add(const std::list<std::shared_ptr<CallLog>> &logs) {
    retryUnsaved();
    // One transaction for the batch: each insert on its own would commit, and every commit
    // seals the database's pages again (minutes for ten thousand logs).
    const bool batched = exec("BEGIN");
    bool inserted = true;
    for (const auto &log : logs)
        inserted = insert(log) && inserted;
    if (batched && !exec("COMMIT")) {
        refuse("commit");
        exec("ROLLBACK");
        inserted = false;
    }
    // Written once for the whole batch: the file holds the history as one image.
    return finish(inserted);
}

bool CallLogStore::update(const CallLog &log) {
    Statement s(db(), "UPDATE call_log SET call_id = ?1, direction = ?2, from_address = ?3, to_address = ?4,"
                      " status = ?5, duration = ?6, start_date = ?7, error_reason = ?8, error_code = ?9,"
                      " error_phrase = ?10, quality = ?11, video = ?12, conference = ?13, ref_key = ?14,"
                      " finished = ?15, chat_room_address = ?16 WHERE id = ?17");
    if (s) {
        bindLog(s.handle, log);
        sqlite3_bind_int64(s.handle, 17, log.storageId());
    }
    const bool done = run("update", s.handle);
    m_lastUpdateFoundRow = done && sqlite3_changes(db()) > 0;
    return finish(done);
}

bool CallLogStore::begin(const std::shared_ptr<CallLog> &log) {
    if (!log)
        return false;
    log->m_finished = false;
    return add(log);
}

CallLogStore::~CallLogStore() {
    // The last chance before the file closes; what stays unwritten is the next start's
    // cut-short row.
    retryUnsaved();
}

bool CallLogStore::retryUnsaved() {
    if (m_retrying)
        return m_unsaved.empty();
    m_retrying = true;
    // Oldest first; while the database refuses one, the later ones wait behind it.
    while (!m_unsaved.empty() && store(m_unsaved.front()))
        m_unsaved.pop_front();
    m_retrying = false;
    return m_unsaved.empty();
}

bool CallLogStore::complete(const std::shared_ptr<CallLog> &log) {
    if (!log)
        return false;
    log->m_finished = true;
    retryUnsaved();
    if (store(log)) {
        m_unsaved.remove(log);
        return true;
    }
    if (std::find(m_unsaved.begin(), m_unsaved.end(), log) == m_unsaved.end())
        m_unsaved.push_back(log);
    return false;
}

bool CallLogStore::owns(const CallLog &log) const {
    // By the owner rather than by a lock: the last retry runs in the destructor, when no
    // reference is left to lock.
    const std::weak_ptr<const CallLogStore> self = weak_from_this();
    return !log.m_store.owner_before(self) && !self.owner_before(log.m_store);
}

bool CallLogStore::store(const std::shared_ptr<CallLog> &log) {
    if (log->m_storageId > 0 && owns(*log)) {
        if (!update(*log))
            return false;
        if (m_lastUpdateFoundRow)
            return true;
    }
    // Not add(): a retry from within would write a kept log before this one.
    return finish(insert(log));
}

bool CallLogStore::remove(const std::shared_ptr<CallLog> &log) {
    if (!log)
        return false;
    m_unsaved.remove(log);
    return log->m_storageId <= 0 || remove(log->m_storageId);
}

bool CallLogStore::remove(int64_t id) {
    m_unsaved.remove_if([id](const std::shared_ptr<CallLog> &log) { return id > 0 && log->m_storageId == id; });
    retryUnsaved();
    Statement s(db(), "DELETE FROM call_log WHERE id = ?1");
    if (s)
        sqlite3_bind_int64(s.handle, 1, id);
    return finish(run("remove", s.handle));
}

bool CallLogStore::prune(int keep) {
    retryUnsaved();
    if (keep < 0)
        return true;
    // Calls going on are not counted, nor pruned.
    Statement s(db(), "DELETE FROM call_log WHERE finished = 1 AND id NOT IN"
                      " (SELECT id FROM call_log WHERE finished = 1 ORDER BY start_date DESC, id DESC LIMIT ?1)");
    if (s)
        sqlite3_bind_int(s.handle, 1, keep);
    if (!run("prune", s.handle))
        return false;
    return sqlite3_changes(db()) == 0 || save();
}

bool CallLogStore::clear() {
    m_unsaved.clear();
    vexkit::EncryptedSqliteVfs::clearLastError();
    return finish(exec("DELETE FROM call_log") || refuse("clear"));
}

std::shared_ptr<CallLog> CallLogStore::fromRow(sqlite3_stmt *s) const {
    std::shared_ptr<CallLog> log(new CallLog());
    log->m_storageId = sqlite3_column_int64(s, 0);
    log->m_callId = columnText(s, 1);
    log->m_dir = Call::Dir(sqlite3_column_int(s, 2));
    log->m_from = Address::parse(columnText(s, 3));
    log->m_to = Address::parse(columnText(s, 4));
    log->m_status = Call::Status(sqlite3_column_int(s, 5));
    log->m_duration = sqlite3_column_int(s, 6);
    log->m_startDate = time_t(sqlite3_column_int64(s, 7));
    if (sqlite3_column_type(s, 8) != SQLITE_NULL)
        log->m_errorInfo = ErrorInfo::create(Reason(sqlite3_column_int(s, 8)), sqlite3_column_int(s, 9), columnText(s, 10));
    log->m_quality = float(sqlite3_column_double(s, 11));
    log->m_video = sqlite3_column_int(s, 12) != 0;
    log->m_conference = sqlite3_column_int(s, 13) != 0;
    log->m_refKey = columnText(s, 14);
    if (sqlite3_column_type(s, 15) != SQLITE_NULL)
        log->m_chatRoomAddress = Address::parse(columnText(s, 15));
    log->m_store = std::const_pointer_cast<CallLogStore>(shared_from_this());
    return log;
}

std::list<std::shared_ptr<CallLog>> CallLogStore::list(int limit) const {
    std::list<std::shared_ptr<CallLog>> out;
    Statement s(db(), "SELECT " CALL_LOG_COLUMNS " FROM call_log WHERE finished = 1"
                      " ORDER BY start_date DESC, id DESC LIMIT ?1");
    if (!s)
        return out;
    sqlite3_bind_int(s.handle, 1, limit < 0 ? -1 : limit);
    while (sqlite3_step(s.handle) == SQLITE_ROW)
        out.push_back(fromRow(s.handle));
    mergeUnsaved(out, limit);
    return out;
}

void CallLogStore::mergeUnsaved(std::list<std::shared_ptr<CallLog>> &logs, int limit) const {
    if (m_unsaved.empty())
        return;
    // A kept log whose row is finished already (its whole-file write failed after the change)
    // is among the rows or was left out by the limit: it is not added a second time.
    Statement finished(db(), "SELECT 1 FROM call_log WHERE id = ?1 AND finished = 1");
    for (const auto &log : m_unsaved) {
        bool stored = false;
        if (finished && log->m_storageId > 0) {
            sqlite3_reset(finished.handle);
            sqlite3_bind_int64(finished.handle, 1, log->m_storageId);
            stored = sqlite3_step(finished.handle) == SQLITE_ROW;
        }
        if (!stored)
            logs.push_back(log);
    }
    logs.sort([](const std::shared_ptr<CallLog> &a, const std::shared_ptr<CallLog> &b) {
        if (a->getStartDate() != b->getStartDate())
            return a->getStartDate() > b->getStartDate();
        // A log never stored is the newest of its second.
        const auto order = [](const CallLog &log) { return log.m_storageId > 0 ? log.m_storageId : INT64_MAX; };
        return order(*a) > order(*b);
    });
    if (limit >= 0 && logs.size() > size_t(limit))
        logs.resize(size_t(limit));
}

std::shared_ptr<CallLog> CallLogStore::findByCallId(const std::string &callId) const {
    Statement s(db(), "SELECT " CALL_LOG_COLUMNS " FROM call_log WHERE call_id = ?1 AND finished = 1"
                      " ORDER BY id DESC LIMIT 1");
    if (!s)
        return nullptr;
    sqlite3_bind_text(s.handle, 1, callId.c_str(), int(callId.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.handle) == SQLITE_ROW)
        return fromRow(s.handle);
    for (auto it = m_unsaved.rbegin(); it != m_unsaved.rend(); ++it)
        if ((*it)->getCallId() == callId)
            return *it;
    return nullptr;
}

} // namespace tavrel
