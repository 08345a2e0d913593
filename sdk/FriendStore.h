// The core's contacts on file: every list with its contacts, names, numbers, addresses and stars; SDK thread.
#pragma once

#include "sdk/FriendList.h"

#include <list>
#include <memory>
#include <string>

struct sqlite3;

namespace tavrel {

// The file holds an SQLite database image in the file layer's format, as the call history's
// whole-file path does: read whole at open, written whole through FileLayer after each change,
// so it is encrypted with the profile once the toolbox's default file system is the encrypted
// one. A file that exists but cannot be read, or not as contacts, is never written over: the
// contacts are then kept in memory only and the reason logged. An empty path keeps them in
// memory only. Directory caches are not kept: a directory search fills them again.
class FriendStore {
public:
    // The lists a file held, in their order, each with its contacts in theirs.
    struct StoredList {
        std::string displayName;
        FriendList::Type type = FriendList::Type::Default;
        bool subscriptions = true;
        std::string uri;
        std::list<std::shared_ptr<Friend>> friends;
    };

    // Null only when SQLite cannot open even a database in memory.
    static std::unique_ptr<FriendStore> open(const std::string &path);
    ~FriendStore();
    FriendStore(const FriendStore &) = delete;
    FriendStore &operator=(const FriendStore &) = delete;

    // What the file held at open; empty for a new or refused file.
    std::list<StoredList> load() const;
    // Replaces the stored contacts by those of the lists; false when the database or the file
    // write failed (the file is then unchanged).
    bool save(const std::list<std::shared_ptr<FriendList>> &lists);
    // Whether the contacts reach a file.
    bool persistent() const { return !m_path.empty(); }

private:
    FriendStore() = default;
    bool exec(const char *sql) const;

    sqlite3 *m_db = nullptr;
    std::string m_path;
};

} // namespace tavrel
