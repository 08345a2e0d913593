// The meetings of the profile (scheduled here or received as invitations) in SQLite, on its
// file through the encrypted SQLite file system as the call history is; SDK thread.
#pragma once

#include "sdk/ConferenceInfo.h"
#include "sdk/SqliteProfileFile.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

// A meeting is known by its conference address: storing one whose address is already stored
// replaces it (an update or a cancellation of the same meeting). A meeting without an address
// cannot be joined and is not stored. An empty path keeps the meetings in memory only; see
// SqliteProfileFile for a file that cannot be taken in.
class MeetingStore {
public:
    static std::shared_ptr<MeetingStore> open(const std::string &path);

    bool save(const ConferenceInfo &info);
    // The meeting with the address of info; true when nothing was stored for it.
    bool remove(const ConferenceInfo &info);
    // By start, earliest first.
    std::list<std::shared_ptr<ConferenceInfo>> list() const;
    std::shared_ptr<ConferenceInfo> find(const Address &uri) const;
    bool persistent() const { return m_file.persistent(); }
    const std::string &movedAside() const { return m_file.movedAside(); }

private:
    explicit MeetingStore(SqliteProfileFile file) : m_file(std::move(file)) {}
    bool finish(bool done);

    SqliteProfileFile m_file;
};

} // namespace tavrel
