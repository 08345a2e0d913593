// The toolbox's file functions over a pluggable file system (plain or encrypted); any thread,
// one handle used by one thread at a time.
//
// Modes: "r" reads an existing file; "w" creates the file (owner read and write only) or
// replaces its whole content: nothing reaches the disk before vxkt_file_sync or
// vxkt_file_close, which write the complete file again. "r+" reads and writes at any offset
// and truncates, creating the file when it is missing: a plain file changes in place; an
// encrypted one keeps its changed chunks in memory until vxkt_file_sync or vxkt_file_close,
// which seal the whole content under a fresh salt into path + ".vxkt-sync" and rename that
// over the file, so the disk always holds one complete sealed version (a chunk's nonce is its
// index, so a chunk is never sealed twice under one salt). A new encrypted "r+" file is sealed
// empty at once. One "r+" handle per file at a time. On vxEncryptedVfs every open first asks
// the open callback (VfsEncryption); "w" opens present the file as new (suite 0) because its
// old content is never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct vxkt_file;
struct vxkt_vfs;

namespace vexkit {
// Files as they are on disk; the default file system until another is set.
extern vxkt_vfs *const vxPlainVfs;
// Files with the encrypted-file header, decided per file by the open callback.
extern vxkt_vfs *const vxEncryptedVfs;
} // namespace vexkit

// What an encrypted "r+" sync seals into beside the file (path + this) before the rename; one left
// by a process killed during its sync is a temporary nothing reads.
extern const char *const vxkt_file_sync_suffix;

// null vfs: the default one. Null on failure; vxkt_file_last_error() then tells why.
vxkt_file *vxkt_file_open(vxkt_vfs *vfs, const char *path, const char *mode);
// The refusal text of the last failed open, read or sync in this thread (an open callback's
// text, or the layer's own: "No such file", "Encrypted content authentication failed" ...).
std::string vxkt_file_last_error();
// Whether a refusal text (vxkt_file_last_error, or what a layer above passed on) tells of an
// encrypted file opened without its key (no open callback, or one that gave none): the file is
// not at fault and opens once the key is there. Such texts start with "Key unavailable".
bool vxkt_file_refusal_wants_key(const std::string &why);
bool vxkt_file_is_encrypted(const vxkt_file *file);
// Plaintext size in bytes; -1 on a bad handle.
int64_t vxkt_file_size(const vxkt_file *file);
// Bytes read (0 at the end), -1 on failure (an encrypted chunk that does not authenticate).
int64_t vxkt_file_read(vxkt_file *file, void *buffer, size_t count, int64_t offset);
// Bytes taken, -1 on failure (a file opened with "r"). Past the end the gap reads as zeros.
int64_t vxkt_file_write(vxkt_file *file, const void *buffer, size_t count, int64_t offset);
// Cuts or extends (with zeros) the plaintext to size bytes; "r+" only. 0 or -1.
int vxkt_file_truncate(vxkt_file *file, int64_t size);
// 0 when the whole content is on disk (written, truncated and flushed), -1 otherwise.
int vxkt_file_sync(vxkt_file *file);
// Syncs a file opened with "w", then releases the handle in any case; 0 or -1.
int vxkt_file_close(vxkt_file *file);

vxkt_vfs *vxkt_vfs_get_default();
void vxkt_vfs_set_default(vxkt_vfs *vfs);

// Zero-fills memory that held a secret, in a way the compiler does not drop.
void vxkt_clean(void *buffer, size_t size);
