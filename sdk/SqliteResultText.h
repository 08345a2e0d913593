// What a failed SQLite call tells, as one line for the log: the extended result code by name,
// SQLite's message and the encrypted file system's own text; any thread.
#pragma once

#include <string>

struct sqlite3;

namespace tavrel {

// The extended result code's name ("SQLITE_IOERR_FSYNC"); "SQLITE code <n>" for one this
// table lacks. Names rather than numbers: the console masks every longer run of digits.
std::string sqliteResultName(int extendedCode);

// "SQLITE_IOERR_FSYNC: disk I/O error; file system: Sync failed: No space left on device" for
// the connection's last failure (the file system's part only when it gave a reason). SQLite's
// messages name tables and columns, never a value bound to a statement.
std::string sqliteFailureText(sqlite3 *db);

} // namespace tavrel
