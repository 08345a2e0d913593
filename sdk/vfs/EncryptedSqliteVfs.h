// An SQLite file system whose database and journal files are the toolbox's files on
// vxEncryptedVfs, so the open callback decides per file (encrypted with its key, plain, or
// refused); registered once, never the process default; any thread.
//
// Databases and their rollback journals go through vxkt_file "r+" handles: every xSync seals
// the whole file anew and renames it into place, so the disk holds only complete versions and
// the journal on disk is encrypted like its database. Files SQLite makes without a name
// (temporary tables, sorting, statement journals) stay in memory and never touch the disk.
// Write-ahead logs are refused: the file system has no shared memory, and a "-wal" beside a
// database would be a second, unsynchronised copy of its pages.
//
// Locks are kept in this process only, per file path, with SQLite's shared, reserved, pending
// and exclusive rules; the profile lock keeps other processes away from the files.
#pragma once

#include <string>

namespace vexkit {

class EncryptedSqliteVfs {
public:
    static constexpr const char *kName = "vxEncryptedSqlite";

    // Registers the file system on first use; the name to give sqlite3_open_v2, or null when
    // SQLite refused the registration.
    static const char *name();
    // Why the last open, read, write or sync of this thread failed inside the file system (the
    // toolbox's or the open callback's text); empty when nothing failed. SQLite itself only
    // reports "unable to open database file" or "disk I/O error".
    static std::string lastError();
    // Forgets this thread's last reason, before a step whose own failure is to be told.
    static void clearLastError();
};

} // namespace vexkit
