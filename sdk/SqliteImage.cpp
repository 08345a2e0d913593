/*
 * Copies a whole SQLite database between a byte string and an open connection through SQLite's
 * serialize and deserialize calls.
 */
#include "sdk/SqliteImage.h"

#include <sqlite3.h>

#include <cstring>

namespace tavrel::SqliteImage {

bool load(sqlite3 *db, const std::string &image) {
    if (image.empty())
        return true;
    // SQLite takes ownership of a buffer from its own allocator.
    auto *buffer = static_cast<unsigned char *>(sqlite3_malloc64(image.size()));
    if (!buffer)
        return false;
    std::memcpy(buffer, image.data(), image.size());
    // FREEONCLOSE has SQLite free the buffer even when this call fails, so no path here does.
    const int rc = sqlite3_deserialize(db, "main", buffer, sqlite3_int64(image.size()), sqlite3_int64(image.size()),
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    // Deserializing does not prove the bytes good; this query makes SQLite read the schema.
    return rc == SQLITE_OK && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<std::string> save(sqlite3 *db) {
    sqlite3_int64 size = 0;
    unsigned char *data = sqlite3_serialize(db, "main", &size, 0);
    if (!data)
        return std::nullopt;
    // The explicit size keeps zero bytes inside the image.
    std::string image(reinterpret_cast<const char *>(data), size_t(size));
    sqlite3_free(data);
    return image;
}

} // namespace tavrel::SqliteImage
