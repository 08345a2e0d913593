// Opening one SQLite database of the profile (the call history, the message history) the same
// way: on its file through the encrypted SQLite file system, or in memory loaded from and saved
// through the file layer; a file is never written over when it cannot be taken in: kept in place
// while its key is not available, moved aside when it is damaged; SDK thread.
#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace tavrel {

// Once the toolbox's default file system is the encrypted one, SQLite works on the file itself
// through EncryptedSqliteVfs (pages and rollback journal encrypted, each change committed by
// SQLite). Otherwise the database lives in memory and is written back whole through FileLayer
// after every change (save()).
//
// A file that is encrypted while its key is not available now (the keychain locked or out of
// reach: no key given for it, or the encrypted file system not in force) is not at fault: it
// stays where it is, untouched, and the database is kept in memory for this run, so that the
// next start with the key reads it. A file that is damaged (fails authentication, cannot be
// read, is not this database) is moved aside unchanged to "<file>.refused-<UTC time>"
// (owner-only, never removed by the program), movedAside() names it, and a fresh database
// starts on the path, the reason logged with `label`. When it cannot be moved, or a fresh file
// cannot be made either, the file stays where it is and the database is kept in memory. An
// empty path keeps it in memory only.
class SqliteProfileFile {
public:
    // label names the database in log lines ("Call history"); schema is run at every open.
    static std::optional<SqliteProfileFile> open(const std::string &path, const std::string &label, const char *schema);
    SqliteProfileFile(SqliteProfileFile &&other) noexcept;
    SqliteProfileFile &operator=(SqliteProfileFile &&other) noexcept;
    SqliteProfileFile(const SqliteProfileFile &) = delete;
    ~SqliteProfileFile();

    sqlite3 *db() const { return m_db; }
    // Whether changes reach the file (false while its key is not available, or when a damaged
    // file could not be moved: memory only).
    bool persistent() const { return !m_path.empty(); }
    bool onFile() const { return m_onFile; }
    // Where the damaged file was moved at open, for the user to be told; empty when none was.
    const std::string &movedAside() const { return m_movedAside; }
    // After a change: the whole-file write when the database lives in memory; true when there
    // is nothing to write or the write went through.
    bool save();

private:
    SqliteProfileFile() = default;
    static std::optional<SqliteProfileFile> openOnFile(const std::string &path, const std::string &label, const char *schema);
    static std::optional<SqliteProfileFile> openOnFile(const std::string &path, const char *schema, std::string *why);
    // The database in memory only, the file left as it is.
    static std::optional<SqliteProfileFile> openInMemory(const char *schema);

    sqlite3 *m_db = nullptr;
    std::string m_path;
    bool m_onFile = false;
    std::string m_movedAside;
};

} // namespace tavrel
