/*
 * Gives SQLite a file system whose databases and journals are read and written through the
 * toolbox's encrypted files, while temporary files stay in memory. vfsOpen picks one of two method
 * tables, and SQLite then calls through that table until fileClose. Connections to the same path
 * share one SharedFile from the registry, so locking is worked out between the handles of this
 * process and not with file locks. The registry has its own mutex and each SharedFile another; no
 * function here holds both. Failure texts are kept per thread for lastError.
 */
#include "sdk/vfs/EncryptedSqliteVfs.h"

#include "sdk/vfs/VxktFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexkit {

namespace {

// One text per thread, so connections working in parallel do not overwrite each other's reason.
// vfsOpen clears it; a later success does not.
thread_local std::string t_vfsLastError;

void remember(const std::string &why, const char *fallback) {
    t_vfsLastError = why.empty() ? fallback : why;
}

// One database or journal path open in this process: the toolbox handle every connection to
// it shares, and SQLite's lock state over all of them.
struct SharedFile {
    // Serialises file access too, as all connections to the path use the same vxkt_file.
    std::mutex mutex; // guards everything below but handles (the registry's)
    vxkt_file *file = nullptr;
    int handles = 0;
    // Counts the handles at SHARED or above, so a writer is included in it.
    int sharedLocks = 0;
    // These three hold the address of the Handle that has the level, or null. It is compared and
    // never followed.
    const void *reserved = nullptr;
    const void *pending = nullptr;
    const void *exclusive = nullptr;
};

std::mutex &registryMutex() {
    // Created on first use, so it does not depend on the order in which other static objects are
    // set up.
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, SharedFile *> &registry() {
    static std::map<std::string, SharedFile *> files;
    return files;
}

// A file SQLite makes without a name; its bytes are zero-filled when it goes.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    ~MemoryFile() {
        if (!bytes.empty())
            vxkt_clean(bytes.data(), bytes.size());
    }
};

// What one open SQLite file refers to: exactly one of `shared` and `memory` is set once vfsOpen
// has succeeded.
struct Handle {
    std::string path;
    SharedFile *shared = nullptr;
    MemoryFile *memory = nullptr;
    int lock = SQLITE_LOCK_NONE;
};

// What SQLite allocates per open file (szOsFile bytes); the C++ state lives behind handle.
struct File {
    // Must stay the first member: SQLite passes a pointer to it, and vfsHandleOf casts that to the
    // whole File.
    sqlite3_file base;
    Handle *handle;
};

Handle *vfsHandleOf(sqlite3_file *file) {
    return reinterpret_cast<File *>(file)->handle;
}

sqlite3_vfs *unixVfs() {
    static sqlite3_vfs *const vfs = sqlite3_vfs_find("unix");
    return vfs;
}

// --- Files on the toolbox ---

SharedFile *acquire(const std::string &path) {
    // Held across the open as well, so two threads opening one path cannot each create a toolbox
    // file with lock state of its own.
    std::lock_guard lock(registryMutex());
    auto &files = registry();
    if (const auto found = files.find(path); found != files.end()) {
        ++found->second->handles;
        return found->second;
    }
    vxkt_file *file = vxkt_file_open(vxEncryptedVfs, path.c_str(), "r+");
    if (!file) {
        remember(vxkt_file_last_error(), "Cannot open file");
        return nullptr;
    }
    auto *shared = new SharedFile();
    shared->file = file;
    shared->handles = 1;
    files.emplace(path, shared);
    return shared;
}

// What a process killed during a transaction leaves beside a database that no handle of this
// process has open, removed as the database opens (the profile lock keeps other processes
// away): the temporaries a sync was sealing into, and a journal sealed empty. SQLite's own file
// system ignores and removes a journal of no bytes; a sealed one still has its header on disk
// and stayed until the next write.
void removeLeftovers(const std::string &database) {
    std::lock_guard lock(registryMutex());
    const auto &files = registry();
    const std::string journal = database + "-journal";
    // A path that is open here is left out, because its sync may be writing to that very
    // temporary.
    for (const std::string &path : {database, journal}) {
        if (files.count(path) == 0)
            ::unlink((path + vxkt_file_sync_suffix).c_str());
    }
    if (files.count(journal) != 0 || ::access(journal.c_str(), F_OK) != 0)
        return;
    vxkt_file *sealed = vxkt_file_open(vxEncryptedVfs, journal.c_str(), "r");
    if (!sealed)
        return; // not ours to judge without its key; SQLite reads it as it is
    // Only an encrypted file with no plaintext counts as empty; a journal with content is needed
    // to roll the database back and must stay.
    const bool empty = vxkt_file_is_encrypted(sealed) && vxkt_file_size(sealed) == 0;
    vxkt_file_close(sealed);
    if (empty)
        ::unlink(journal.c_str());
}

// Drops one handle; the last one closes the toolbox file, which seals what is not synced yet.
bool release(const std::string &path, SharedFile *shared) {
    std::lock_guard lock(registryMutex());
    // Other connections still use the file; it is closed with the last of them.
    if (--shared->handles > 0)
        return true;
    // The registry stays locked until the close is done, so a thread that opens the same path
    // meanwhile waits and then reads the finished file.
    registry().erase(path);
    const bool closed = vxkt_file_close(shared->file) == 0;
    // The last close still writes, so it can fail. The state is deleted all the same, and the
    // failure goes back to SQLite as a close error.
    if (!closed)
        remember(vxkt_file_last_error(), "Close failed");
    delete shared;
    return closed;
}

int fileClose(sqlite3_file *file) {
    Handle *handle = vfsHandleOf(file);
    bool closed = true;
    // Nameless files skip this part, having neither locks nor a registry entry.
    if (handle->shared) {
        {
            std::lock_guard lock(handle->shared->mutex);
            // SQLite may close a handle that still holds locks. Whatever it holds is given back
            // here, or other connections would stay locked out.
            if (handle->lock >= SQLITE_LOCK_RESERVED) {
                if (handle->shared->reserved == handle)
                    handle->shared->reserved = nullptr;
                if (handle->shared->pending == handle)
                    handle->shared->pending = nullptr;
                if (handle->shared->exclusive == handle)
                    handle->shared->exclusive = nullptr;
            }
            if (handle->lock >= SQLITE_LOCK_SHARED)
                --handle->shared->sharedLocks;
        }
        // Called after the block above has let go of the file's mutex, since release may delete
        // the object that contains it.
        closed = release(handle->path, handle->shared);
    }
    // One of the two kinds has no memory part; deleting null does nothing.
    delete handle->memory;
    delete handle;
    reinterpret_cast<File *>(file)->handle = nullptr;
    return closed ? SQLITE_OK : SQLITE_IOERR_CLOSE;
}

int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    SharedFile *shared = vfsHandleOf(file)->shared;
    std::lock_guard lock(shared->mutex);
    // A count below `amount` is no error but the end of the file: with 40 bytes left of 100 asked
    // for, n is 40 and the other 60 are zeroed.
    const int64_t n = vxkt_file_read(shared->file, buffer, size_t(amount), offset);
    if (n < 0) {
        remember(vxkt_file_last_error(), "Read failed");
        return SQLITE_IOERR_READ;
    }
    if (n < amount) {
        // SQLite relies on the missing part being zeros.
        std::memset(static_cast<char *>(buffer) + n, 0, size_t(amount - n));
        // SQLite expects this code when it reads past the end, for instance in a new database, and
        // goes on with the zeros.
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
    SharedFile *shared = vfsHandleOf(file)->shared;
    std::lock_guard lock(shared->mutex);
    // Anything but the full amount counts as a failure, a short write included.
    if (vxkt_file_write(shared->file, buffer, size_t(amount), offset) != amount) {
        remember(vxkt_file_last_error(), "Write failed");
        return SQLITE_IOERR_WRITE;
    }
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size) {
    SharedFile *shared = vfsHandleOf(file)->shared;
    std::lock_guard lock(shared->mutex);
    if (vxkt_file_truncate(shared->file, size) != 0) {
        remember(vxkt_file_last_error(), "Truncate failed");
        return SQLITE_IOERR_TRUNCATE;
    }
    return SQLITE_OK;
}

// SQLite's choice between a normal and a full sync is ignored; both take the same path.
int fileSync(sqlite3_file *file, int) {
    SharedFile *shared = vfsHandleOf(file)->shared;
    std::lock_guard lock(shared->mutex);
    if (vxkt_file_sync(shared->file) != 0) {
        remember(vxkt_file_last_error(), "Sync failed");
        return SQLITE_IOERR_FSYNC;
    }
    return SQLITE_OK;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size) {
    SharedFile *shared = vfsHandleOf(file)->shared;
    std::lock_guard lock(shared->mutex);
    const int64_t n = vxkt_file_size(shared->file);
    // A negative size stands for failure and must not reach SQLite as a length.
    if (n < 0) {
        remember(vxkt_file_last_error(), "Size unknown");
        return SQLITE_IOERR_FSTAT;
    }
    *size = n;
    return SQLITE_OK;
}

// SQLite's lock levels among the connections of this process.
int takeLock(sqlite3_file *file, int level) {
    Handle *handle = vfsHandleOf(file);
    SharedFile *shared = handle->shared;
    std::lock_guard lock(shared->mutex);
    // Asking for a level already held, or a lower one, succeeds and changes nothing; going down is
    // the work of fileUnlock.
    if (handle->lock >= level)
        return SQLITE_OK;
    switch (level) {
    case SQLITE_LOCK_SHARED:
        // A reserved lock does not keep readers out: the writer is still working in its cache.
        // Pending and exclusive do.
        if (shared->pending || shared->exclusive)
            return SQLITE_BUSY;
        ++shared->sharedLocks;
        handle->lock = SQLITE_LOCK_SHARED;
        return SQLITE_OK;
    case SQLITE_LOCK_RESERVED:
        // Writers come up from SHARED, so what they read before cannot have been changed by
        // another writer.
        if (handle->lock != SQLITE_LOCK_SHARED)
            return SQLITE_MISUSE;
        // One writer at a time; a second gets BUSY but keeps its shared lock.
        if (shared->reserved)
            return SQLITE_BUSY;
        shared->reserved = handle;
        handle->lock = SQLITE_LOCK_RESERVED;
        return SQLITE_OK;
    case SQLITE_LOCK_EXCLUSIVE:
        if (handle->lock < SQLITE_LOCK_SHARED)
            return SQLITE_MISUSE;
        // Another handle's claim blocks this one; its own does not, which lets a writer that was
        // told BUSY ask again.
        if ((shared->reserved && shared->reserved != handle) || (shared->pending && shared->pending != handle))
            return SQLITE_BUSY;
        // Pending keeps new readers out while the ones there finish.
        shared->reserved = handle;
        shared->pending = handle;
        // Stays in force when BUSY is returned below. With one reader left, sharedLocks is 2 and
        // the writer waits at PENDING; the reader leaves, the count falls to 1, and the next try
        // gets EXCLUSIVE.
        handle->lock = SQLITE_LOCK_PENDING;
        // The writer's own shared lock is in the count, so 1 means that nobody else is reading.
        if (shared->sharedLocks > 1)
            return SQLITE_BUSY;
        shared->exclusive = handle;
        handle->lock = SQLITE_LOCK_EXCLUSIVE;
        return SQLITE_OK;
    default:
        return SQLITE_MISUSE;
    }
}

int fileLock(sqlite3_file *file, int level) {
    const int result = takeLock(file, level);
    // Only BUSY gets a text here; a misuse result leaves the last message alone.
    if (result == SQLITE_BUSY)
        t_vfsLastError = "Locked by another connection of this process";
    return result;
}

int fileUnlock(sqlite3_file *file, int level) {
    Handle *handle = vfsHandleOf(file);
    SharedFile *shared = handle->shared;
    std::lock_guard lock(shared->mutex);
    // Already at or below the level asked for. Without this, unlocking twice would count the
    // shared lock down twice.
    if (handle->lock <= level)
        return SQLITE_OK;
    // SQLite unlocks to SHARED or NONE, so all the writer's claims go together, also after an
    // attempt that got no further than PENDING.
    if (handle->lock >= SQLITE_LOCK_RESERVED) {
        if (shared->reserved == handle)
            shared->reserved = nullptr;
        if (shared->pending == handle)
            shared->pending = nullptr;
        if (shared->exclusive == handle)
            shared->exclusive = nullptr;
    }
    // Going down to SHARED keeps the handle in the count: a writer that is the sole user goes from
    // EXCLUSIVE to SHARED with the count at 1, and to NONE with 0.
    if (level == SQLITE_LOCK_NONE)
        --shared->sharedLocks;
    handle->lock = level;
    return SQLITE_OK;
}

int fileCheckReservedLock(sqlite3_file *file, int *reserved) {
    SharedFile *shared = vfsHandleOf(file)->shared;
    // Taking PENDING or EXCLUSIVE also sets `reserved`, so this one field covers the higher
    // levels. The caller's own lock counts too.
    std::lock_guard lock(shared->mutex);
    *reserved = shared->reserved ? 1 : 0;
    return SQLITE_OK;
}

// Switching to a write-ahead log is refused: SQLite would mark the database for one, and
// without shared memory a marked database no longer opens in the usual locking mode.
int fileControl(sqlite3_file *, int operation, void *argument) {
    if (operation == SQLITE_FCNTL_PRAGMA) {
        char **words = static_cast<char **>(argument);
        if (words[1] && words[2] && sqlite3_stricmp(words[1], "journal_mode") == 0 &&
            sqlite3_stricmp(words[2], "wal") == 0) {
            // Allocated by SQLite's own function because SQLite frees the text itself.
            words[0] = sqlite3_mprintf("%s", "write-ahead logging is not available on this file system");
            return SQLITE_ERROR;
        }
    }
    return SQLITE_NOTFOUND;
}

int memoryControl(sqlite3_file *, int, void *) {
    return SQLITE_NOTFOUND;
}

int fileSectorSize(sqlite3_file *) {
    return 4096;
}

// A write never changes bytes outside its range, and a sync makes the whole file appear at
// once, so an appended journal never shows garbage after a crash.
int fileDeviceCharacteristics(sqlite3_file *) {
    return SQLITE_IOCAP_POWERSAFE_OVERWRITE | SQLITE_IOCAP_SAFE_APPEND;
}

// Version 1 ends before the shared-memory and mapping calls, so SQLite does not use the null
// entries. The rest is filled by position and must keep the order of sqlite3_io_methods.
const sqlite3_io_methods kToolboxMethods = {
    1, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
    fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// --- Files in memory ---

int memoryRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    const std::vector<uint8_t> &bytes = vfsHandleOf(file)->memory->bytes;
    // Bytes that exist from the offset on, 0 when it lies at or past the end: 100 bytes stored, 50
    // asked for at 80 gives 20, and the other 30 are zeroed.
    const size_t available = uint64_t(offset) < bytes.size() ? std::min(bytes.size() - size_t(offset), size_t(amount)) : 0;
    if (available > 0)
        std::memcpy(buffer, bytes.data() + offset, available);
    if (available < size_t(amount)) {
        std::memset(static_cast<char *>(buffer) + available, 0, size_t(amount) - available);
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int memoryWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
    std::vector<uint8_t> &bytes = vfsHandleOf(file)->memory->bytes;
    const size_t end = size_t(offset) + size_t(amount);
    // A write past the end fills the gap with zeros: 4 bytes at 20 in a file of 10 make it 24
    // long, with 10 to 19 zero.
    if (end > bytes.size())
        bytes.resize(end, 0);
    std::memcpy(bytes.data() + offset, buffer, size_t(amount));
    return SQLITE_OK;
}

int memoryTruncate(sqlite3_file *file, sqlite3_int64 size) {
    std::vector<uint8_t> &bytes = vfsHandleOf(file)->memory->bytes;
    // Wiped before the resize, which only shortens the vector and would leave the dropped bytes in
    // its buffer, where the destructor no longer reaches them.
    if (size_t(size) < bytes.size())
        vxkt_clean(bytes.data() + size, bytes.size() - size_t(size));
    // A larger size extends the file with zeros.
    bytes.resize(size_t(size), 0);
    return SQLITE_OK;
}

int memorySync(sqlite3_file *, int) {
    // There is nothing on disk to bring up to date.
    return SQLITE_OK;
}

int memorySize(sqlite3_file *file, sqlite3_int64 *size) {
    *size = sqlite3_int64(vfsHandleOf(file)->memory->bytes.size());
    return SQLITE_OK;
}

// Only its own connection ever sees a nameless file.
int memoryLock(sqlite3_file *, int) {
    return SQLITE_OK;
}

int memoryCheckReservedLock(sqlite3_file *, int *reserved) {
    *reserved = 0;
    return SQLITE_OK;
}

// memoryLock serves as both lock and unlock. Closing is shared with the other table, as fileClose
// tells the two kinds apart by the handle.
const sqlite3_io_methods kMemoryMethods = {
    1, fileClose, memoryRead, memoryWrite, memoryTruncate, memorySync, memorySize, memoryLock, memoryLock,
    memoryCheckReservedLock, memoryControl, fileSectorSize, fileDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// --- The file system ---

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    // Cleared before anything can fail: SQLite calls the close method of a file whose open failed
    // if pMethods is set, and there would be no handle behind it.
    file->pMethods = nullptr;
    reinterpret_cast<File *>(file)->handle = nullptr;
    t_vfsLastError.clear();
    // SQLite's temporary kinds. They go to memory even when they come with a name.
    constexpr int kNameless = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB |
                              SQLITE_OPEN_SUBJOURNAL;
    auto handle = std::make_unique<Handle>();
    if (!name || (flags & kNameless)) {
        handle->memory = new MemoryFile();
        file->pMethods = &kMemoryMethods;
    } else {
        if (flags & SQLITE_OPEN_WAL) {
            t_vfsLastError = "Write-ahead log not supported";
            return SQLITE_CANTOPEN;
        }
        handle->path = name;
        const bool exists = ::access(name, F_OK) == 0;
        // A missing file needs CREATE, and one that exists must not be there under EXCLUSIVE.
        // Checked first, so that acquire is not reached in either case.
        if ((!exists && !(flags & SQLITE_OPEN_CREATE)) || (exists && (flags & SQLITE_OPEN_EXCLUSIVE))) {
            t_vfsLastError = exists ? "File exists" : "No such file";
            return SQLITE_CANTOPEN;
        }
        // Has to come before acquire: once the database is in the registry, its own temporary
        // would be passed over as in use. Opening a journal does not clean up.
        if (flags & SQLITE_OPEN_MAIN_DB)
            removeLeftovers(handle->path);
        handle->shared = acquire(handle->path);
        if (!handle->shared)
            return SQLITE_CANTOPEN;
        file->pMethods = &kToolboxMethods;
    }
    // Given up to SQLite only when nothing can fail any more; on the earlier returns the
    // unique_ptr frees it.
    reinterpret_cast<File *>(file)->handle = handle.release();
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDirectory) {
    if (::unlink(name) != 0) {
        if (errno == ENOENT)
            return SQLITE_IOERR_DELETE_NOENT; // SQLite takes a missing file as deleted
        t_vfsLastError = std::string("Delete failed: ") + std::strerror(errno);
        return SQLITE_IOERR_DELETE;
    }
    // Without syncing the folder a deleted journal could be back after a power cut, and SQLite
    // would then roll back a transaction it had reported as committed.
    if (syncDirectory) {
        const std::string directory = std::filesystem::path(name).parent_path().string();
        // A bare file name has no parent path and stands for the current folder.
        const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        // The text is made before close, which may change errno.
        if (!synced)
            t_vfsLastError = std::string("Folder sync failed: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            return SQLITE_IOERR_DIR_FSYNC;
    }
    return SQLITE_OK;
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *result) {
    struct stat info {};
    switch (flags) {
    case SQLITE_ACCESS_EXISTS:
        // An empty file counts as missing, as for SQLite's own file system.
        *result = ::stat(name, &info) == 0 && (!S_ISREG(info.st_mode) || info.st_size > 0);
        return SQLITE_OK;
    case SQLITE_ACCESS_READWRITE:
        *result = ::access(name, R_OK | W_OK) == 0;
        return SQLITE_OK;
    // SQLITE_ACCESS_READ, and any other value, asks whether the file can be read.
    default:
        *result = ::access(name, R_OK) == 0;
        return SQLITE_OK;
    }
}

// Absolute and cleaned, without following links, so one file has one name in the lock table
// and the open callback sees the path it expects.
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
    std::error_code error;
    // For example "a/../b.db" in the folder /x becomes /x/b.db. Errors come back in `error`, as an
    // exception must not pass through SQLite's C code.
    const std::string full = std::filesystem::absolute(name, error).lexically_normal().string();
    // The 1 is for the terminating zero, which is copied too; a path that does not fit is refused,
    // not cut.
    if (error || full.size() + 1 > size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return SQLITE_OK;
}

void *vfsDlOpen(sqlite3_vfs *, const char *name) {
    // Loading libraries, randomness, sleeping and the clock have nothing to do with encryption and
    // go to SQLite's unix file system. It is there whenever these run, since name registers this
    // one only after finding it.
    return unixVfs()->xDlOpen(unixVfs(), name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out) {
    unixVfs()->xDlError(unixVfs(), size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *library, const char *symbol))(void) {
    return unixVfs()->xDlSym(unixVfs(), library, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *library) {
    unixVfs()->xDlClose(unixVfs(), library);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out) {
    return unixVfs()->xRandomness(unixVfs(), size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds) {
    return unixVfs()->xSleep(unixVfs(), microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *now) {
    return unixVfs()->xCurrentTime(unixVfs(), now);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out) {
    // Reports the unix file system's error; the texts kept here are read through lastError.
    return unixVfs()->xGetLastError(unixVfs(), size, out);
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *now) {
    return unixVfs()->xCurrentTimeInt64(unixVfs(), now);
}

// SQLite allocates sizeof(File) bytes for each open file and links the object into its list, so it
// cannot be const and must live as long as the process. Version 2 is what makes SQLite use
// vfsCurrentTimeInt64; the nulls at the end belong to version 3.
sqlite3_vfs s_vfs = {
    2, int(sizeof(File)), 4096, nullptr, EncryptedSqliteVfs::kName, nullptr,
    vfsOpen, vfsDelete, vfsAccess, vfsFullPathname, vfsDlOpen, vfsDlError, vfsDlSym, vfsDlClose,
    vfsRandomness, vfsSleep, vfsCurrentTime, vfsGetLastError, vfsCurrentTimeInt64,
    nullptr, nullptr, nullptr};

} // namespace

const char *EncryptedSqliteVfs::name() {
    // Runs once, even with several threads calling, and the outcome is kept: after a failure each
    // later call gives null as well. The 0 leaves SQLite's default file system in place, so a
    // connection has to ask for this one by name.
    static const bool registered = unixVfs() && sqlite3_vfs_register(&s_vfs, 0) == SQLITE_OK;
    return registered ? kName : nullptr;
}

std::string EncryptedSqliteVfs::lastError() {
    // Meaningful on the thread where the SQLite call failed, since other threads have their own
    // text.
    return t_vfsLastError;
}

void EncryptedSqliteVfs::clearLastError() {
    // Lets a caller start clean before an operation, as reads and writes that succeed leave an old
    // text standing.
    t_vfsLastError.clear();
}

} // namespace vexkit
