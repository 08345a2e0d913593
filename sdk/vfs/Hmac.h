// HMAC-SHA-256 of the toolbox (libsodium underneath); any thread, no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexkit {

class HMAC {
public:
    static constexpr size_t kSize = 32;
    using Tag = std::array<uint8_t, kSize>;

    // Keys of any length (RFC 2104: longer keys are hashed first).
    static Tag sha256(const uint8_t *key, size_t keySize, const uint8_t *data, size_t dataSize);
};

} // namespace vexkit
