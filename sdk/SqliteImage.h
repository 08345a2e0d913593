// A SQLite database kept as one whole file through the file layer (encrypted with the profile when it is): its image read in and written out; SDK thread.
#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace tavrel::SqliteImage {

// Puts the file's image in place of the connection's main database; false when SQLite refuses
// the bytes or cannot read their schema (a damaged file). An empty image changes nothing.
bool load(sqlite3 *db, const std::string &image);

// The connection's main database as one image; nothing when SQLite cannot make it.
std::optional<std::string> save(sqlite3 *db);

} // namespace tavrel::SqliteImage
