/*
 * Implements file handles that read and write files either as they are or as chunks sealed with
 * XChaCha20-Poly1305. On the encrypting file system an open asks the registered VfsEncryption
 * callback which of the two applies and takes the key from it; after that, reads, writes and
 * truncations work on the plaintext view. Changes to encrypted files gather in memory until a sync
 * seals them under a fresh salt: "w" handles write over the open file, "r+" handles write a second
 * file and rename it. Close syncs first, so its result tells whether the data was stored.
 */
#include "sdk/vfs/VxktFile.h"

#include "sdk/vfs/EncryptedFileFormat.h"
#include "sdk/vfs/Hmac.h"
#include "sdk/vfs/Rng.h"
#include "sdk/vfs/VfsEncryption.h"

#include <sodium.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Format = vexkit::EncryptedFileFormat;

struct vxkt_vfs {
    bool encrypting;
};

// One handle type serves three modes: writable for "w", randomAccess for "r+", neither for "r";
// the open never sets both. Nothing in it is locked, and even a read can replace content and
// cachedChunk, so a handle must not be used by two threads at once.
struct vxkt_file {
    int fd = -1;
    bool ownsFd = true;
    bool writable = false;     // "w": the whole content in memory until sync
    bool randomAccess = false; // "r+"
    bool encrypted = false;
    bool dirty = false;
    std::string path;
    // Encrypted files: the master key (for the header tag at each write) and, when reading,
    // the content key of the salt on disk. Both zero-filled when the handle goes.
    std::vector<uint8_t> masterKey;
    std::vector<uint8_t> contentKey;
    std::array<uint8_t, Format::kRawHeaderSize> rawHeader{};
    // Plaintext size as the handle sees it.
    uint64_t size = 0;
    // Encrypted "r" and "r+": the plaintext size of the sealed version on disk, and how much
    // of it still counts (a truncation cuts it; bytes past it read as zeros).
    uint64_t stored = 0;
    uint64_t readable = 0;
    // Write mode: the whole plaintext until sync. Read modes: the last chunk decrypted.
    std::vector<uint8_t> content;
    // Index of the chunk whose plaintext is in content, or -1 for none; it must go back to -1
    // whenever content stops matching the version on disk.
    int64_t cachedChunk = -1;
    // Encrypted "r+": the chunks changed since the last sync, kChunkSize bytes each, zero past
    // the plaintext size.
    std::map<uint64_t, std::vector<uint8_t>> changed;

    void forgetChanges() {
        for (auto &[index, chunk] : changed)
            sodium_memzero(chunk.data(), chunk.size());
        changed.clear();
    }

    ~vxkt_file() {
        auto clean = [](std::vector<uint8_t> &bytes) {
            if (!bytes.empty())
                sodium_memzero(bytes.data(), bytes.size());
        };
        clean(masterKey);
        clean(contentKey);
        clean(content);
        forgetChanges();
        if (ownsFd && fd >= 0)
            ::close(fd);
    }
};

namespace vexkit {
namespace {
vxkt_vfs plainVfs{false};
vxkt_vfs encryptedVfs{true};
} // namespace
vxkt_vfs *const vxPlainVfs = &plainVfs;
vxkt_vfs *const vxEncryptedVfs = &encryptedVfs;
} // namespace vexkit

const char *const vxkt_file_sync_suffix = ".vxkt-sync";

namespace {

std::atomic<vxkt_vfs *> s_defaultVfs{vexkit::vxPlainVfs};
thread_local std::string t_fileLastError;
const char *const kContentRefused = "Encrypted content authentication failed";
const std::string kKeyUnavailable = "Key unavailable: ";
const char *const kSyncSuffix = vxkt_file_sync_suffix;

// Repeats a positioned read or write until count bytes moved; false on an error or an end.
template <typename Byte, typename Transfer>
bool transferAll(Transfer transfer, int fd, Byte *buffer, size_t count, uint64_t offset) {
    size_t done = 0;
    // The system may move fewer bytes than asked: if the first call moves 60 of 100, the next asks
    // for 40 at offset + 60. A zero count succeeds without a call, and for a read a return of 0
    // means the file ended early, which counts as failure.
    while (done < count) {
        const ssize_t n = transfer(fd, buffer + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool preadAll(int fd, uint8_t *buffer, size_t count, uint64_t offset) {
    return transferAll(::pread, fd, buffer, count, offset);
}

bool pwriteAll(int fd, const uint8_t *buffer, size_t count, uint64_t offset) {
    return transferAll(::pwrite, fd, buffer, count, offset);
}

// Nonce and associated data of chunk index: 64-bit big-endian index (the nonce zero padded).
std::array<uint8_t, 8> indexBytes(uint64_t index) {
    std::array<uint8_t, 8> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(index >> (56 - 8 * i));
    return bytes;
}

// The nonce depends on the index alone, so it repeats in each version of a file; it stays unique
// per key because each Sealing derives its content key from a fresh salt. Never seal two different
// plaintexts for one index with the same Sealing. The associated data binds header and index, so a
// chunk moved to another place, or read under a header with another size, fails to decrypt.
struct ChunkFrame {
    std::array<uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
    std::array<uint8_t, Format::kRawHeaderSize + 8> associated{};
    ChunkFrame(const std::array<uint8_t, Format::kRawHeaderSize> &header, uint64_t index) {
        const auto bytes = indexBytes(index);
        std::memcpy(nonce.data(), bytes.data(), bytes.size());
        std::memcpy(associated.data(), header.data(), header.size());
        std::memcpy(associated.data() + header.size(), bytes.data(), bytes.size());
    }
};

// why is taken by value, so a caller may pass t_fileLastError itself, and a strerror text is made
// before deleting the handle closes its descriptor and can change errno.
vxkt_file *fail(vxkt_file *file, std::string why) {
    delete file;
    t_fileLastError = std::move(why);
    return nullptr;
}

// Checks an existing encrypted file with the key the callback gave and derives its content key.
bool openEncryptedForRead(vxkt_file *file, const std::vector<uint8_t> &headerBytes, uint64_t diskSize,
                          std::string &why) {
    std::array<uint8_t, Format::kTagSize + Format::kSaltSize> trailer{};
    if (headerBytes.size() != Format::kRawHeaderSize ||
        !preadAll(file->fd, trailer.data(), trailer.size(), Format::kRawHeaderSize)) {
        why = "Incomplete encrypted header";
        return false;
    }
    std::memcpy(file->rawHeader.data(), headerBytes.data(), headerBytes.size());
    if (file->rawHeader[13] != Format::kVersion) {
        why = "Unsupported encrypted storage version";
        return false;
    }
    const uint8_t *salt = trailer.data() + Format::kTagSize;
    auto headerKey = Format::deriveKey(file->masterKey.data(), file->masterKey.size(), salt, Format::kHeaderKeyLabel);
    // A wrong key and an altered header both end in the failure below. The salt is not among the
    // tagged bytes, but it enters the derivation of the header key, so a changed salt makes the
    // tag differ as well.
    auto tag = vexkit::HMAC::sha256(headerKey.data(), headerKey.size(), file->rawHeader.data(), file->rawHeader.size());
    sodium_memzero(headerKey.data(), headerKey.size());
    const bool authentic = sodium_memcmp(tag.data(), trailer.data(), Format::kTagSize) == 0;
    if (!authentic) {
        why = "Encrypted header authentication failed";
        return false;
    }
    // The size field may be used only after the tag has matched. Comparing it with the length on
    // disk then catches a file that was cut or extended, and ensures that the chunks loadChunk
    // looks for lie inside the file.
    file->size = Format::readBigEndian64(file->rawHeader.data() + 21);
    if (Format::diskSizeForPlaintextSize(file->size) != diskSize) {
        why = "Encrypted length mismatch";
        return false;
    }
    file->contentKey = Format::deriveKey(file->masterKey.data(), file->masterKey.size(), salt, Format::kContentKeyLabel);
    file->stored = file->size;
    file->readable = file->size;
    file->encrypted = true;
    return true;
}

// Leaves the plaintext of chunk index in file->content, from the one-chunk cache if possible.
// index * kChunkSize must be below stored, otherwise the subtraction below wraps around;
// readSealed ensures this by asking only for positions below readable, which never exceeds stored.
bool loadChunk(vxkt_file *file, uint64_t index) {
    if (file->cachedChunk == int64_t(index))
        return true;
    const uint64_t plainOffset = index * Format::kChunkSize;
    // The length comes from stored, not from size or readable: a chunk on disk keeps the length it
    // was sealed with, even after the handle is truncated. With stored at kChunkSize + 10, chunk 1
    // has 10 plaintext bytes.
    const size_t plainSize = size_t(std::min<uint64_t>(Format::kChunkSize, file->stored - plainOffset));
    std::vector<uint8_t> sealed(plainSize + Format::kChunkTagSize);
    const uint64_t diskOffset = Format::kHeaderSize + index * (Format::kChunkSize + Format::kChunkTagSize);
    if (!preadAll(file->fd, sealed.data(), sealed.size(), diskOffset))
        return false;
    file->content.resize(plainSize);
    const ChunkFrame frame(file->rawHeader, index);
    unsigned long long opened = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(file->content.data(), &opened, nullptr, sealed.data(), sealed.size(),
                                                   frame.associated.data(), frame.associated.size(),
                                                   frame.nonce.data(), file->contentKey.data()) != 0 ||
        opened != plainSize) {
        // Decryption used content as its output, so the chunk cached before is gone; without the
        // reset a later call for it would return wrong bytes.
        sodium_memzero(file->content.data(), file->content.size());
        file->cachedChunk = -1;
        return false;
    }
    file->cachedChunk = int64_t(index);
    return true;
}

// The start of a new sealed version: header, tag and a fresh salt for size plaintext bytes, and
// the content key of that salt (zero-filled when this goes).
struct Sealing {
    std::array<uint8_t, Format::kRawHeaderSize> header{};
    std::array<uint8_t, Format::kHeaderSize> prefix{};
    std::vector<uint8_t> contentKey;

    // The header carries the plaintext size and is part of the associated data of each chunk, so
    // the final size must be known before the first chunk is sealed. The prefix holds header, tag
    // and salt in that order, as openEncryptedForRead expects them.
    Sealing(const std::vector<uint8_t> &masterKey, uint64_t size) {
        std::array<uint8_t, Format::kSaltSize> salt{};
        vexkit::RNG::fill(salt.data(), salt.size());
        header = Format::rawHeader(Format::kSuiteChunkedAead, size);
        auto headerKey = Format::deriveKey(masterKey.data(), masterKey.size(), salt.data(), Format::kHeaderKeyLabel);
        const auto tag = vexkit::HMAC::sha256(headerKey.data(), headerKey.size(), header.data(), header.size());
        sodium_memzero(headerKey.data(), headerKey.size());
        contentKey = Format::deriveKey(masterKey.data(), masterKey.size(), salt.data(), Format::kContentKeyLabel);
        std::memcpy(prefix.data(), header.data(), header.size());
        std::memcpy(prefix.data() + header.size(), tag.data(), tag.size());
        std::memcpy(prefix.data() + header.size() + tag.size(), salt.data(), salt.size());
    }
    ~Sealing() {
        if (!contentKey.empty())
            sodium_memzero(contentKey.data(), contentKey.size());
    }
    Sealing(const Sealing &) = delete;
    Sealing &operator=(const Sealing &) = delete;

    bool usable() const { return contentKey.size() == Format::kKeySize; }
    // Seals plainSize bytes as chunk index into out (plainSize + kChunkTagSize bytes).
    void sealChunk(uint64_t index, const uint8_t *plain, size_t plainSize, uint8_t *out) const {
        const ChunkFrame frame(header, index);
        crypto_aead_xchacha20poly1305_ietf_encrypt(out, nullptr, plain, plainSize, frame.associated.data(),
                                                   frame.associated.size(), nullptr, frame.nonce.data(),
                                                   contentKey.data());
    }
};

uint64_t sealedChunkOffset(uint64_t index) {
    return Format::kHeaderSize + index * (Format::kChunkSize + Format::kChunkTagSize);
}

// The whole file as it goes to disk: header, tag, fresh salt, sealed chunks.
bool sealContent(vxkt_file *file, std::vector<uint8_t> &out) {
    const uint64_t size = file->content.size();
    const Sealing sealing(file->masterKey, size);
    if (!sealing.usable())
        return false;
    out.assign(Format::diskSizeForPlaintextSize(size), 0);
    std::memcpy(out.data(), sealing.prefix.data(), sealing.prefix.size());
    // A size of kChunkSize + 10 gives chunk 0 in full and chunk 1 with 10 bytes; an exact multiple
    // adds no empty chunk, and size 0 seals none, leaving just the prefix.
    for (uint64_t index = 0; index * Format::kChunkSize < size; ++index) {
        const uint64_t plainOffset = index * Format::kChunkSize;
        const size_t plainSize = size_t(std::min<uint64_t>(Format::kChunkSize, size - plainOffset));
        sealing.sealChunk(index, file->content.data() + plainOffset, plainSize, out.data() + sealedChunkOffset(index));
    }
    return true;
}

// Copies count bytes at offset of the plaintext as an encrypted "r" or "r+" handle sees it:
// changed chunks first, then the sealed version on disk up to its readable part, zeros after.
bool readSealed(vxkt_file *file, uint8_t *out, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        const uint64_t position = offset + done;
        const uint64_t index = position / Format::kChunkSize;
        const size_t within = size_t(position - index * Format::kChunkSize);
        const size_t take = std::min(count - done, Format::kChunkSize - within);
        if (const auto changed = file->changed.find(index); changed != file->changed.end()) {
            std::memcpy(out + done, changed->second.data() + within, take);
        } else {
            // Example inside one chunk: a file of 300 bytes cut to 100 and grown to 300 again has
            // readable 100, so a read of 300 from offset 0 takes 100 from disk and fills in 200
            // zeros.
            const size_t fromDisk =
                position < file->readable ? size_t(std::min<uint64_t>(take, file->readable - position)) : 0;
            if (fromDisk > 0) {
                if (!loadChunk(file, index)) {
                    t_fileLastError = kContentRefused;
                    return false;
                }
                std::memcpy(out + done, file->content.data() + within, fromDisk);
            }
            std::memset(out + done + fromDisk, 0, take - fromDisk);
        }
        done += take;
    }
    return true;
}

bool syncDirectoryOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    // "a/b.db" gives "a", "/b.db" gives "/", and a bare "b.db" gives ".". Syncing the folder is
    // what makes the rename itself durable; syncing the file covers its content.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Seals the whole plaintext of an encrypted "r+" handle under a fresh salt beside the file and
// renames it over the file; the handle then reads the new version. 0 or -1 (nothing changed
// on disk unless the rename happened).
int sealRandomAccess(vxkt_file *file) {
    const Sealing sealing(file->masterKey, file->size);
    if (!sealing.usable()) {
        t_fileLastError = "Crypto library unavailable";
        return -1;
    }
    const std::string temporary = file->path + kSyncSuffix;
    // Opened for reading too, because after the rename this descriptor becomes the handle's own
    // and later chunks are read through it.
    const int out = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        t_fileLastError = std::strerror(errno);
        return -1;
    }
    // The caller builds why before close and unlink can change errno. The handle keeps its old
    // descriptor, keys and changes and stays dirty, so a later sync can try again.
    auto abandon = [&](std::string why) {
        t_fileLastError = std::move(why);
        ::close(out);
        ::unlink(temporary.c_str());
        return -1;
    };
    // The mode given to open counts only when the file is created; fchmod also covers a temporary
    // file left over from an earlier run.
    if (::fchmod(out, 0600) != 0 || !pwriteAll(out, sealing.prefix.data(), sealing.prefix.size(), 0))
        return abandon(std::strerror(errno));
    std::vector<uint8_t> plain(Format::kChunkSize);
    std::vector<uint8_t> sealed(Format::kChunkSize + Format::kChunkTagSize);
    for (uint64_t index = 0; index * Format::kChunkSize < file->size; ++index) {
        const uint64_t plainOffset = index * Format::kChunkSize;
        const size_t plainSize = size_t(std::min<uint64_t>(Format::kChunkSize, file->size - plainOffset));
        // Reads through the old descriptor with the old content key, so both must stay in place
        // until the last chunk is written.
        if (!readSealed(file, plain.data(), plainSize, plainOffset)) {
            sodium_memzero(plain.data(), plain.size());
            return abandon(kContentRefused);
        }
        sealing.sealChunk(index, plain.data(), plainSize, sealed.data());
        if (!pwriteAll(out, sealed.data(), plainSize + Format::kChunkTagSize, sealedChunkOffset(index))) {
            sodium_memzero(plain.data(), plain.size());
            return abandon(std::strerror(errno));
        }
    }
    sodium_memzero(plain.data(), plain.size());
    // The data must be on disk before the name points to it; in the other order a crash could
    // leave the file's name on incomplete content.
    if (::fsync(out) != 0 || ::rename(temporary.c_str(), file->path.c_str()) != 0)
        return abandon(std::strerror(errno));

    // From here the new version is the file: the handle follows it even if the folder sync fails.
    if (file->fd >= 0)
        ::close(file->fd);
    file->fd = out;
    file->rawHeader = sealing.header;
    if (!file->contentKey.empty())
        sodium_memzero(file->contentKey.data(), file->contentKey.size());
    file->contentKey = sealing.contentKey;
    file->stored = file->size;
    file->readable = file->size;
    // content may still hold a chunk of the old version; once the changes are forgotten, a kept
    // cache would answer with the bytes from before them.
    file->cachedChunk = -1;
    file->forgetChanges();
    file->dirty = false;
    if (!syncDirectoryOf(file->path)) {
        t_fileLastError = std::strerror(errno);
        return -1;
    }
    return 0;
}

// Opens or creates a plain "r+" file once the open callback has kept it plain.
bool openPlainRandomAccess(vxkt_file *file) {
    if (file->fd < 0)
        file->fd = ::open(file->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return file->fd >= 0;
}

} // namespace

vxkt_file *vxkt_file_open(vxkt_vfs *vfs, const char *path, const char *mode) {
    t_fileLastError.clear();
    if (!vfs)
        vfs = vxkt_vfs_get_default();
    if (!path || !mode || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "w") != 0 && std::strcmp(mode, "r+") != 0)) {
        t_fileLastError = "Invalid arguments";
        return nullptr;
    }
    if (sodium_init() < 0) {
        t_fileLastError = "Crypto library unavailable";
        return nullptr;
    }
    auto *file = new vxkt_file();
    file->writable = mode[0] == 'w';
    file->randomAccess = mode[1] == '+';
    file->path = path;
    // A "w" open that makes the file and is then refused removes it again. An "r+" open makes
    // a missing file only once the callback has decided how it is stored.
    const bool created = file->writable && ::access(path, F_OK) != 0;
    // "w" opens without O_TRUNC: the old content stays until the first sync, so a refusal by the
    // callback leaves an existing file as it was.
    if (file->randomAccess)
        file->fd = ::open(path, O_RDWR | O_CLOEXEC);
    else
        file->fd = file->writable ? ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600) : ::open(path, O_RDONLY | O_CLOEXEC);
    if (file->fd < 0 && !(file->randomAccess && errno == ENOENT))
        return fail(file, errno == ENOENT ? "No such file" : std::strerror(errno));
    auto refuse = [file, created, path](std::string why) {
        vxkt_file *none = fail(file, std::move(why));
        if (created)
            ::unlink(path);
        return none;
    };
    struct stat info {};
    if (file->fd >= 0 && ::fstat(file->fd, &info) != 0)
        return refuse(std::strerror(errno));
    const uint64_t onDisk = file->fd >= 0 ? uint64_t(info.st_size) : 0;
    // A "w" handle starts dirty, so closing it without a single write still replaces the old
    // content with an empty one.
    file->dirty = file->writable;
    if (!vfs->encrypting) {
        if (file->randomAccess && !openPlainRandomAccess(file))
            return refuse(std::strerror(errno));
        file->size = file->writable ? 0 : onDisk;
        return file;
    }

    // What the callback is told: "w" replaces everything, so the file counts as new.
    const uint64_t diskSize = file->writable ? 0 : onDisk;
    vexkit::EncryptionSuite suite = vexkit::SuiteNone;
    std::vector<uint8_t> headerBytes;
    if (diskSize > 0) {
        headerBytes.resize(size_t(std::min<uint64_t>(diskSize, Format::kRawHeaderSize)));
        if (!preadAll(file->fd, headerBytes.data(), headerBytes.size(), 0))
            return refuse("Read failed");
        const bool magic = headerBytes.size() >= Format::kMagicSize &&
                           std::memcmp(headerBytes.data(), Format::kMagic, Format::kMagicSize) == 0;
        if (!magic) {
            suite = vexkit::SuitePlain;
            headerBytes.clear();
        } else {
            // Big-endian: bytes 0 and 2 give SuiteChunkedAead. A header too short for the field,
            // or one claiming the value of a new or plain file, becomes 1, so a damaged header
            // does not pass as plain.
            const uint16_t stored = headerBytes.size() >= 17 ? uint16_t(headerBytes[15] << 8 | headerBytes[16]) : 1;
            // A header always counts as encrypted, whatever its suite field says.
            suite = vexkit::EncryptionSuite(stored == vexkit::SuiteNone || stored == vexkit::SuitePlain ? 1 : stored);
        }
    }
    // A borrowed view for the callback's raw reads. For a missing "r+" file its descriptor is -1,
    // but its size is 0, so vxkt_file_read returns before using it.
    vxkt_file plainView;
    plainView.fd = file->fd;
    plainView.ownsFd = false;
    plainView.size = diskSize;
    vexkit::VfsEncryption encryption(path, suite, headerBytes, Format::plaintextSizeForDiskSize(diskSize).value_or(0),
                                     &plainView);
    // Without a callback the detected suite stands: a new or plain file opens plain, and a file
    // with an encrypted header is refused below, since no key was given.
    if (const auto callback = vexkit::VfsEncryption::openCallbackGet()) {
        try {
            callback(encryption);
        } catch (const std::exception &refusal) {
            return refuse(refusal.what());
        }
    }

    const vexkit::EncryptionSuite chosen = encryption.encryptionSuiteGet();
    const bool wantsKey = chosen != vexkit::SuiteNone && chosen != vexkit::SuitePlain;
    if (suite == vexkit::SuitePlain && wantsKey)
        return refuse("Plain file cannot be opened encrypted");
    if (!wantsKey) {
        // The callback cannot turn a file with an encrypted header into a plain one.
        // vxkt_file_refusal_wants_key looks for the prefix of this text, so callers can tell a
        // missing key from other refusals.
        if (suite != vexkit::SuiteNone && suite != vexkit::SuitePlain)
            return refuse(kKeyUnavailable + "encrypted file opened without a key");
        if (file->randomAccess && !openPlainRandomAccess(file))
            return refuse(std::strerror(errno));
        file->size = diskSize;
        return file;
    }
    if (chosen != vexkit::SuiteChunkedAead)
        return refuse("Unsupported encryption suite");
    if (encryption.secretMaterial().size() != Format::kKeySize)
        return refuse(kKeyUnavailable + "missing secret material");
    file->masterKey = encryption.secretMaterial();
    if (file->writable) {
        file->encrypted = true;
        return file;
    }
    if (suite == vexkit::SuiteNone) {
        if (!file->randomAccess) // an empty file holds nothing to decrypt
            return file;
        // A new or empty "r+" file is sealed empty at once, so that the disk never holds an
        // empty file that would pass for plaintext.
        file->encrypted = true;
        file->dirty = true;
        if (sealRandomAccess(file) != 0)
            return refuse(t_fileLastError);
        return file;
    }
    std::string why;
    if (!openEncryptedForRead(file, headerBytes, diskSize, why))
        return refuse(why);
    return file;
}

// The text is cleared only when an open starts; a call that fails without setting one leaves the
// earlier text in place.
std::string vxkt_file_last_error() {
    return t_fileLastError;
}

bool vxkt_file_refusal_wants_key(const std::string &why) {
    return why.rfind(kKeyUnavailable, 0) == 0;
}

bool vxkt_file_is_encrypted(const vxkt_file *file) {
    return file && file->encrypted;
}

int64_t vxkt_file_size(const vxkt_file *file) {
    if (!file)
        return -1;
    return int64_t(file->writable ? file->content.size() : file->size);
}

int64_t vxkt_file_read(vxkt_file *file, void *buffer, size_t count, int64_t offset) {
    if (!file || offset < 0 || (!buffer && count > 0))
        return -1;
    auto *out = static_cast<uint8_t *>(buffer);
    const uint64_t size = uint64_t(vxkt_file_size(file));
    if (uint64_t(offset) >= size)
        return 0;
    // Size 100, offset 90 and count 20 read 10 bytes. After this clamp the range lies inside the
    // file as the handle knows it, so preadAll can treat an early end as an error.
    count = size_t(std::min<uint64_t>(count, size - uint64_t(offset)));
    if (file->writable) {
        std::memcpy(out, file->content.data() + offset, count);
        return int64_t(count);
    }
    if (!file->encrypted)
        return preadAll(file->fd, out, count, uint64_t(offset)) ? int64_t(count) : -1;
    return readSealed(file, out, count, uint64_t(offset)) ? int64_t(count) : -1;
}

int64_t vxkt_file_write(vxkt_file *file, const void *buffer, size_t count, int64_t offset) {
    if (!file || !(file->writable || file->randomAccess) || offset < 0 || (!buffer && count > 0))
        return -1;
    const auto *in = static_cast<const uint8_t *>(buffer);
    const uint64_t end = uint64_t(offset) + count;
    if (file->randomAccess && !file->encrypted) {
        if (count > 0 && !pwriteAll(file->fd, in, count, uint64_t(offset)))
            return -1;
        file->size = std::max(file->size, end);
        file->dirty = true;
        return int64_t(count);
    }
    if (file->randomAccess) {
        size_t done = 0;
        while (done < count) {
            const uint64_t position = uint64_t(offset) + done;
            const uint64_t index = position / Format::kChunkSize;
            const size_t within = size_t(position - index * Format::kChunkSize);
            const size_t take = std::min(count - done, Format::kChunkSize - within);
            auto chunk = file->changed.find(index);
            if (chunk == file->changed.end()) {
                // The first change to a chunk copies its whole current plaintext, zero filled past
                // the end, so later reads and the reseal need not merge. Chunks skipped by a write
                // far past the end are not stored: with size 10 and a write at 2 * kChunkSize,
                // chunk 1 has no entry and readSealed gives zeros.
                std::vector<uint8_t> current(Format::kChunkSize);
                const uint64_t start = index * Format::kChunkSize;
                const size_t known = start < file->size ? size_t(std::min<uint64_t>(Format::kChunkSize, file->size - start)) : 0;
                if (known > 0 && !readSealed(file, current.data(), known, start))
                    return -1;
                chunk = file->changed.emplace(index, std::move(current)).first;
            }
            std::memcpy(chunk->second.data() + within, in + done, take);
            done += take;
        }
        file->size = std::max(file->size, end);
        file->dirty = true;
        return int64_t(count);
    }
    if (end > file->content.max_size())
        return -1;
    if (end > file->content.size())
        file->content.resize(size_t(end), 0);
    if (count > 0)
        std::memcpy(file->content.data() + offset, buffer, count);
    file->dirty = true;
    return int64_t(count);
}

int vxkt_file_truncate(vxkt_file *file, int64_t size) {
    if (!file || !file->randomAccess || size < 0)
        return -1;
    const uint64_t wanted = uint64_t(size);
    if (!file->encrypted) {
        if (::ftruncate(file->fd, off_t(wanted)) != 0)
            return -1;
    } else if (wanted < file->size) {
        // Bytes past the new end must read as zeros if the file grows again.
        file->readable = std::min(file->readable, wanted);
        // Changed chunks take precedence over readable in readSealed, so they need their own cut:
        // chunks that start at or past the new end go, and the one containing it is zeroed from
        // there. With the end at 40, chunk 0 keeps bytes 0 to 39.
        for (auto chunk = file->changed.begin(); chunk != file->changed.end();) {
            const uint64_t start = chunk->first * Format::kChunkSize;
            if (start >= wanted) {
                sodium_memzero(chunk->second.data(), chunk->second.size());
                chunk = file->changed.erase(chunk);
                continue;
            }
            if (wanted - start < Format::kChunkSize)
                sodium_memzero(chunk->second.data() + (wanted - start), Format::kChunkSize - size_t(wanted - start));
            ++chunk;
        }
    }
    if (wanted != file->size)
        file->dirty = true;
    file->size = wanted;
    return 0;
}

int vxkt_file_sync(vxkt_file *file) {
    if (!file)
        return -1;
    if (file->randomAccess) {
        // A handle without changes costs nothing here, while one changed byte in an encrypted file
        // reseals all of it, so it pays to group writes before a sync.
        if (!file->dirty)
            return 0;
        if (file->encrypted)
            return sealRandomAccess(file);
        if (::fsync(file->fd) != 0)
            return -1;
        file->dirty = false;
        return 0;
    }
    if (!file->writable || !file->dirty)
        return 0;
    // Both branches write over the open file first and cut it afterwards, since the old content
    // may have been longer than the new.
    bool ok;
    if (file->encrypted) {
        std::vector<uint8_t> sealed;
        ok = sealContent(file, sealed) && pwriteAll(file->fd, sealed.data(), sealed.size(), 0) &&
             ::ftruncate(file->fd, off_t(sealed.size())) == 0;
    } else {
        ok = pwriteAll(file->fd, file->content.data(), file->content.size(), 0) &&
             ::ftruncate(file->fd, off_t(file->content.size())) == 0;
    }
    ok = ok && ::fsync(file->fd) == 0;
    if (ok)
        file->dirty = false;
    return ok ? 0 : -1;
}

int vxkt_file_close(vxkt_file *file) {
    if (!file)
        return -1;
    // Syncs while the descriptor is still open, and the handle is freed whatever the result, so
    // changes that failed to sync are lost with it. The descriptor is set to -1 below so that the
    // destructor does not close it again.
    const int synced = vxkt_file_sync(file);
    int closed = 0;
    if (file->ownsFd && file->fd >= 0) {
        closed = ::close(file->fd);
        file->fd = -1;
    }
    delete file;
    return synced == 0 && closed == 0 ? 0 : -1;
}

vxkt_vfs *vxkt_vfs_get_default() {
    return s_defaultVfs.load();
}

void vxkt_vfs_set_default(vxkt_vfs *vfs) {
    // Null brings back the plain file system, so the default is never null and vxkt_file_open can
    // rely on it.
    s_defaultVfs.store(vfs ? vfs : vexkit::vxPlainVfs);
}

void vxkt_clean(void *buffer, size_t size) {
    if (buffer && size > 0)
        sodium_memzero(buffer, size);
}
