/*
 * Holds the process-wide open callback behind one mutex, and the record that carries a callback's
 * decision back to the open that built it.
 */
#include "sdk/vfs/VfsEncryption.h"

#include "sdk/vfs/VxktFile.h"

#include <mutex>

namespace vexkit {

namespace {
std::mutex &callbackMutex() {
    static std::mutex mutex;
    return mutex;
}
VfsEncryption::OpenCallback &callback() {
    static VfsEncryption::OpenCallback current;
    return current;
}
} // namespace

void VfsEncryption::openCallbackSet(OpenCallback openCallback) {
    std::lock_guard lock(callbackMutex());
    callback() = std::move(openCallback);
}

VfsEncryption::OpenCallback VfsEncryption::openCallbackGet() {
    std::lock_guard lock(callbackMutex());
    // Returns a copy made under the lock, so the open runs the callback with the mutex free and
    // the callback may itself set another.
    return callback();
}

VfsEncryption::VfsEncryption(std::string filename, EncryptionSuite suite, std::vector<uint8_t> rawHeader,
                             uint64_t fileSize, vxkt_file *plainFile)
    : m_filename(std::move(filename)), m_suite(suite), m_rawHeader(std::move(rawHeader)), m_fileSize(fileSize),
      m_plainFile(plainFile) {
}

VfsEncryption::~VfsEncryption() {
    if (!m_secret.empty())
        vxkt_clean(m_secret.data(), m_secret.size());
}

void VfsEncryption::secretMaterialSet(const uint8_t *key, size_t size) {
    // Wiped before assign, which may free the old buffer without clearing it.
    if (!m_secret.empty())
        vxkt_clean(m_secret.data(), m_secret.size());
    m_secret.assign(key, key + size);
}

} // namespace vexkit
