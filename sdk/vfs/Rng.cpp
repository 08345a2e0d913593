#include "sdk/vfs/Rng.h"

#include <sodium.h>

namespace vexkit {

namespace {
// sodium_init is idempotent and thread-safe; it must run before the first draw.
void ensureSodium() {
    static const int ready = sodium_init();
    (void)ready;
}
} // namespace

std::vector<uint8_t> RNG::randomize(size_t size) {
    std::vector<uint8_t> bytes(size);
    fill(bytes.data(), bytes.size());
    return bytes;
}

void RNG::fill(uint8_t *buffer, size_t size) {
    ensureSodium();
    randombytes_buf(buffer, size);
}

} // namespace vexkit
