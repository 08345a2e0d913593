// HKDF with HMAC-SHA-256 (RFC 5869) of the toolbox; any thread, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexkit {

class HKDF {
public:
    // Extract-then-expand. An empty salt means HashLen zero bytes (RFC 5869 section 2.2).
    // length is at most 255 * 32 bytes; a longer request gives an empty result.
    // The caller zero-fills the result (vxkt_clean) when it holds key material.
    static std::vector<uint8_t> sha256(const uint8_t *salt, size_t saltSize, const uint8_t *ikm, size_t ikmSize,
                                       const uint8_t *info, size_t infoSize, size_t length);
};

} // namespace vexkit
