// What the toolbox's encrypted file system tells the open callback about one file being opened,
// and what the callback decides for it; lives for one open, in the opening thread.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct vxkt_file;

namespace vexkit {

// Suite values as an open callback sees them; any other value is an existing file that
// carries the encrypted-file header with that suite.
enum EncryptionSuite : uint16_t {
    SuiteNone = 0,          // a new or empty file: nothing chosen yet
    SuiteChunkedAead = 2,   // XChaCha20-Poly1305 chunks (the only suite this layer writes)
    SuitePlain = 0xFFFF,    // an existing file without the encrypted-file header
};

// Raised by an open callback to refuse the open; its text becomes the open's error.
class EvfsException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VfsEncryption {
public:
    using OpenCallback = std::function<void(VfsEncryption &)>;

    // The process-wide callback, called for every open on vxEncryptedVfs (in the opening
    // thread). Guarded by a mutex; an open in flight keeps the callback it started with.
    static void openCallbackSet(OpenCallback callback);
    static OpenCallback openCallbackGet();

    VfsEncryption(std::string filename, EncryptionSuite suite, std::vector<uint8_t> rawHeader,
                  uint64_t fileSize, vxkt_file *plainFile);
    ~VfsEncryption();
    VfsEncryption(const VfsEncryption &) = delete;
    VfsEncryption &operator=(const VfsEncryption &) = delete;

    // The path as given to vxkt_file_open (UTF-8).
    const std::string &filenameGet() const { return m_filename; }
    EncryptionSuite encryptionSuiteGet() const { return m_suite; }
    void encryptionSuiteSet(EncryptionSuite suite) { m_suite = suite; }
    // Bytes 0-28 of an existing file with the encrypted-file header (fewer when it is cut).
    const std::vector<uint8_t> &rawHeaderGet() const { return m_rawHeader; }
    // The plaintext size the layer computes from the file's length on disk.
    uint64_t fileSizeGet() const { return m_fileSize; }
    // The master key for this file; copied, and zero-filled when this record goes.
    void secretMaterialSet(const uint8_t *key, size_t size);
    const std::vector<uint8_t> &secretMaterial() const { return m_secret; }
    // The file as it is on disk, for raw reads with vxkt_file_read; owned by the layer.
    vxkt_file *plainFileGet() const { return m_plainFile; }

private:
    std::string m_filename;
    EncryptionSuite m_suite;
    std::vector<uint8_t> m_rawHeader;
    uint64_t m_fileSize;
    vxkt_file *m_plainFile;
    std::vector<uint8_t> m_secret;
};

} // namespace vexkit
