// The on-disk format of the toolbox's encrypted files; any thread, constants and pure helpers.
//
//   0-12   magic "vxEncryptedFs"
//   13     version (1)
//   14     0
//   15-16  encryption suite, unsigned 16-bit big-endian (2: XChaCha20-Poly1305 chunks)
//   17-20  0
//   21-28  plaintext size, unsigned 64-bit big-endian
//   29-60  HMAC-SHA-256 of bytes 0-28 under HKDF-SHA-256(master key, salt, kHeaderKeyLabel)
//   61-76  file salt, fresh at every write of the file
//   77-    chunks of kChunkSize plaintext bytes (the last one shorter, none for an empty file),
//          each sealed with XChaCha20-Poly1305 under HKDF-SHA-256(master key, salt,
//          kContentKeyLabel); nonce = chunk index (64-bit big-endian, zero padded), associated
//          data = bytes 0-28 and the chunk index, so chunks cannot be moved, swapped or cut off
//          without the size check or a tag failing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexkit {

namespace EncryptedFileFormat {

constexpr char kMagic[] = "vxEncryptedFs";
constexpr size_t kMagicSize = 13;
constexpr uint8_t kVersion = 1;
constexpr size_t kRawHeaderSize = 29;
constexpr size_t kTagSize = 32;
constexpr size_t kSaltSize = 16;
constexpr size_t kHeaderSize = kRawHeaderSize + kTagSize + kSaltSize; // 77
constexpr size_t kChunkSize = 65536;
constexpr size_t kChunkTagSize = 16;
constexpr size_t kKeySize = 32;
constexpr uint16_t kSuiteChunkedAead = 2;
// 16 bytes each: the HKDF info of the header key and of the content key.
constexpr std::array<uint8_t, 16> kHeaderKeyLabel = {'v', 'x', 'E', 'n', 'c', 'F', 's', '-',
                                                     'h', 'e', 'a', 'd', 'e', 'r', '-', '1'};
constexpr std::array<uint8_t, 16> kContentKeyLabel = {'v', 'x', 'E', 'n', 'c', 'F', 's', '-',
                                                      'c', 'h', 'u', 'n', 'k', 's', '-', '1'};

// The 29 raw header bytes for a file of plaintextSize bytes.
std::array<uint8_t, kRawHeaderSize> rawHeader(uint16_t suite, uint64_t plaintextSize);
uint64_t readBigEndian64(const uint8_t *bytes);
// The plaintext size that a file of diskSize bytes holds; nullopt when no sequence of whole
// chunks gives that length (cut or extended files).
std::optional<uint64_t> plaintextSizeForDiskSize(uint64_t diskSize);
uint64_t diskSizeForPlaintextSize(uint64_t plaintextSize);
// HKDF-SHA-256 of the master key with the salt and one of the labels.
std::vector<uint8_t> deriveKey(const uint8_t *masterKey, size_t masterKeySize, const uint8_t *salt,
                               const std::array<uint8_t, 16> &label);

} // namespace EncryptedFileFormat

} // namespace vexkit
