/*
 * Does the size and byte arithmetic of the encrypted file format and derives its keys. The two
 * size functions are inverses for lengths a whole file can have, so a reader can check the length
 * on disk against the size in the header.
 */
#include "sdk/vfs/EncryptedFileFormat.h"

#include "sdk/vfs/Hkdf.h"

#include <cstring>

namespace vexkit::EncryptedFileFormat {

std::array<uint8_t, kRawHeaderSize> rawHeader(uint16_t suite, uint64_t plaintextSize) {
    std::array<uint8_t, kRawHeaderSize> header{};
    std::memcpy(header.data(), kMagic, kMagicSize);
    header[13] = kVersion;
    header[15] = uint8_t(suite >> 8);
    header[16] = uint8_t(suite & 0xFF);
    // Most significant byte first: size 258 puts 1 in byte 27 and 2 in byte 28.
    for (int i = 0; i < 8; ++i)
        header[21 + i] = uint8_t(plaintextSize >> (56 - 8 * i));
    return header;
}

uint64_t readBigEndian64(const uint8_t *bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::optional<uint64_t> plaintextSizeForDiskSize(uint64_t diskSize) {
    if (diskSize < kHeaderSize)
        return std::nullopt;
    const uint64_t payload = diskSize - kHeaderSize;
    const uint64_t sealedChunk = kChunkSize + kChunkTagSize;
    const uint64_t fullChunks = payload / sealedChunk;
    const uint64_t rest = payload % sealedChunk;
    if (rest == 0)
        return fullChunks * kChunkSize;
    // A last partial chunk holds at least one byte besides its tag.
    if (rest <= kChunkTagSize)
        return std::nullopt;
    // 65646 bytes on disk leave a payload of 65569: one full chunk of 65552 and a rest of 17, so
    // 65537 plaintext bytes.
    return fullChunks * kChunkSize + (rest - kChunkTagSize);
}

uint64_t diskSizeForPlaintextSize(uint64_t plaintextSize) {
    // Rounds up, so 65537 bytes need two chunks and two tags, and an empty file none.
    const uint64_t chunks = (plaintextSize + kChunkSize - 1) / kChunkSize;
    return kHeaderSize + plaintextSize + chunks * kChunkTagSize;
}

std::vector<uint8_t> deriveKey(const uint8_t *masterKey, size_t masterKeySize, const uint8_t *salt,
                               const std::array<uint8_t, 16> &label) {
    return HKDF::sha256(salt, kSaltSize, masterKey, masterKeySize, label.data(), label.size(), kKeySize);
}

} // namespace vexkit::EncryptedFileFormat
