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
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Format = vexkit::EncryptedFileFormat;

struct vxkt_vfs {
    bool encrypting;
};

struct vxkt_file {
    int fd = -1;
    bool ownsFd = true;
    bool writable = false;
    bool encrypted = false;
    bool dirty = false;
    // Encrypted files: the master key (for the header tag at each write) and, when reading,
    // the content key of the salt on disk. Both zero-filled when the handle goes.
    std::vector<uint8_t> masterKey;
    std::vector<uint8_t> contentKey;
    std::array<uint8_t, Format::kRawHeaderSize> rawHeader{};
    uint64_t size = 0;
    // Write mode: the whole plaintext until sync. Read mode: the last chunk decrypted.
    std::vector<uint8_t> content;
    int64_t cachedChunk = -1;

    ~vxkt_file() {
        auto clean = [](std::vector<uint8_t> &bytes) {
            if (!bytes.empty())
                sodium_memzero(bytes.data(), bytes.size());
        };
        clean(masterKey);
        clean(contentKey);
        clean(content);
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

namespace {

std::atomic<vxkt_vfs *> s_defaultVfs{vexkit::vxPlainVfs};
thread_local std::string t_lastError;

// Repeats a positioned read or write until count bytes moved; false on an error or an end.
template <typename Byte, typename Transfer>
bool transferAll(Transfer transfer, int fd, Byte *buffer, size_t count, uint64_t offset) {
    size_t done = 0;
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

vxkt_file *fail(vxkt_file *file, std::string why) {
    delete file;
    t_lastError = std::move(why);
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
    auto tag = vexkit::HMAC::sha256(headerKey.data(), headerKey.size(), file->rawHeader.data(), file->rawHeader.size());
    sodium_memzero(headerKey.data(), headerKey.size());
    const bool authentic = sodium_memcmp(tag.data(), trailer.data(), Format::kTagSize) == 0;
    if (!authentic) {
        why = "Encrypted header authentication failed";
        return false;
    }
    file->size = Format::readBigEndian64(file->rawHeader.data() + 21);
    if (Format::diskSizeForPlaintextSize(file->size) != diskSize) {
        why = "Encrypted length mismatch";
        return false;
    }
    file->contentKey = Format::deriveKey(file->masterKey.data(), file->masterKey.size(), salt, Format::kContentKeyLabel);
    file->encrypted = true;
    return true;
}

bool loadChunk(vxkt_file *file, uint64_t index) {
    if (file->cachedChunk == int64_t(index))
        return true;
    const uint64_t plainOffset = index * Format::kChunkSize;
    const size_t plainSize = size_t(std::min<uint64_t>(Format::kChunkSize, file->size - plainOffset));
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
        sodium_memzero(file->content.data(), file->content.size());
        file->cachedChunk = -1;
        return false;
    }
    file->cachedChunk = int64_t(index);
    return true;
}

// The whole file as it goes to disk: header, tag, fresh salt, sealed chunks.
bool sealContent(vxkt_file *file, std::vector<uint8_t> &out) {
    std::array<uint8_t, Format::kSaltSize> salt{};
    vexkit::RNG::fill(salt.data(), salt.size());
    const uint64_t size = file->content.size();
    const auto header = Format::rawHeader(Format::kSuiteChunkedAead, size);
    auto headerKey = Format::deriveKey(file->masterKey.data(), file->masterKey.size(), salt.data(), Format::kHeaderKeyLabel);
    const auto tag = vexkit::HMAC::sha256(headerKey.data(), headerKey.size(), header.data(), header.size());
    sodium_memzero(headerKey.data(), headerKey.size());
    auto contentKey = Format::deriveKey(file->masterKey.data(), file->masterKey.size(), salt.data(), Format::kContentKeyLabel);
    if (contentKey.size() != Format::kKeySize)
        return false;

    out.assign(Format::diskSizeForPlaintextSize(size), 0);
    std::memcpy(out.data(), header.data(), header.size());
    std::memcpy(out.data() + header.size(), tag.data(), tag.size());
    std::memcpy(out.data() + header.size() + tag.size(), salt.data(), salt.size());
    size_t written = Format::kHeaderSize;
    for (uint64_t index = 0; index * Format::kChunkSize < size; ++index) {
        const uint64_t plainOffset = index * Format::kChunkSize;
        const size_t plainSize = size_t(std::min<uint64_t>(Format::kChunkSize, size - plainOffset));
        const ChunkFrame frame(header, index);
        unsigned long long sealedSize = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + written, &sealedSize, file->content.data() + plainOffset,
                                                   plainSize, frame.associated.data(), frame.associated.size(), nullptr,
                                                   frame.nonce.data(), contentKey.data());
        written += size_t(sealedSize);
    }
    sodium_memzero(contentKey.data(), contentKey.size());
    return written == out.size();
}

} // namespace

vxkt_file *vxkt_file_open(vxkt_vfs *vfs, const char *path, const char *mode) {
    t_lastError.clear();
    if (!vfs)
        vfs = vxkt_vfs_get_default();
    if (!path || !mode || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "w") != 0)) {
        t_lastError = "Invalid arguments";
        return nullptr;
    }
    if (sodium_init() < 0) {
        t_lastError = "Crypto library unavailable";
        return nullptr;
    }
    auto *file = new vxkt_file();
    file->writable = mode[0] == 'w';
    // A "w" open that makes the file and is then refused removes it again.
    const bool created = file->writable && ::access(path, F_OK) != 0;
    file->fd = file->writable ? ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600) : ::open(path, O_RDONLY | O_CLOEXEC);
    if (file->fd < 0)
        return fail(file, errno == ENOENT ? "No such file" : std::strerror(errno));
    auto refuse = [file, created, path](std::string why) {
        vxkt_file *none = fail(file, std::move(why));
        if (created)
            ::unlink(path);
        return none;
    };
    struct stat info {};
    if (::fstat(file->fd, &info) != 0)
        return refuse(std::strerror(errno));
    file->dirty = file->writable;
    if (!vfs->encrypting) {
        file->size = file->writable ? 0 : uint64_t(info.st_size);
        return file;
    }

    // What the callback is told: "w" replaces everything, so the file counts as new.
    const uint64_t diskSize = file->writable ? 0 : uint64_t(info.st_size);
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
            const uint16_t stored = headerBytes.size() >= 17 ? uint16_t(headerBytes[15] << 8 | headerBytes[16]) : 1;
            // A header always counts as encrypted, whatever its suite field says.
            suite = vexkit::EncryptionSuite(stored == vexkit::SuiteNone || stored == vexkit::SuitePlain ? 1 : stored);
        }
    }
    vxkt_file plainView;
    plainView.fd = file->fd;
    plainView.ownsFd = false;
    plainView.size = diskSize;
    vexkit::VfsEncryption encryption(path, suite, headerBytes, Format::plaintextSizeForDiskSize(diskSize).value_or(0),
                                     &plainView);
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
        if (suite != vexkit::SuiteNone && suite != vexkit::SuitePlain)
            return refuse("Encrypted file opened without a key");
        file->size = diskSize;
        return file;
    }
    if (chosen != vexkit::SuiteChunkedAead)
        return refuse("Unsupported encryption suite");
    if (encryption.secretMaterial().size() != Format::kKeySize)
        return refuse("Missing secret material");
    file->masterKey = encryption.secretMaterial();
    if (file->writable) {
        file->encrypted = true;
        return file;
    }
    if (suite == vexkit::SuiteNone) // an empty file holds nothing to decrypt
        return file;
    std::string why;
    if (!openEncryptedForRead(file, headerBytes, diskSize, why))
        return refuse(why);
    return file;
}

std::string vxkt_file_last_error() {
    return t_lastError;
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
    count = size_t(std::min<uint64_t>(count, size - uint64_t(offset)));
    if (file->writable) {
        std::memcpy(out, file->content.data() + offset, count);
        return int64_t(count);
    }
    if (!file->encrypted)
        return preadAll(file->fd, out, count, uint64_t(offset)) ? int64_t(count) : -1;
    size_t done = 0;
    while (done < count) {
        const uint64_t position = uint64_t(offset) + done;
        const uint64_t index = position / Format::kChunkSize;
        if (!loadChunk(file, index))
            return -1;
        const size_t within = size_t(position - index * Format::kChunkSize);
        const size_t take = std::min(count - done, file->content.size() - within);
        std::memcpy(out + done, file->content.data() + within, take);
        done += take;
    }
    return int64_t(count);
}

int64_t vxkt_file_write(vxkt_file *file, const void *buffer, size_t count, int64_t offset) {
    if (!file || !file->writable || offset < 0 || (!buffer && count > 0))
        return -1;
    const uint64_t end = uint64_t(offset) + count;
    if (end > file->content.max_size())
        return -1;
    if (end > file->content.size())
        file->content.resize(size_t(end), 0);
    if (count > 0)
        std::memcpy(file->content.data() + offset, buffer, count);
    file->dirty = true;
    return int64_t(count);
}

int vxkt_file_sync(vxkt_file *file) {
    if (!file)
        return -1;
    if (!file->writable || !file->dirty)
        return 0;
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
    s_defaultVfs.store(vfs ? vfs : vexkit::vxPlainVfs);
}

void vxkt_clean(void *buffer, size_t size) {
    if (buffer && size > 0)
        sodium_memzero(buffer, size);
}
