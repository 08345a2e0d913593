// The toolbox's random generator (the system's CSPRNG through libsodium); any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexkit {

class RNG {
public:
    // size fresh random bytes; the caller zero-fills them (vxkt_clean) when they are a key.
    static std::vector<uint8_t> randomize(size_t size);
    static void fill(uint8_t *buffer, size_t size);
};

} // namespace vexkit
