/*
 * Derives key bytes by running HMAC::sha256 once to condense the input key and then in a loop,
 * each round fed with the tag of the round before, until the requested length is filled.
 */
#include "sdk/vfs/Hkdf.h"

#include "sdk/vfs/Hmac.h"

#include <sodium.h>

#include <algorithm>

namespace vexkit {

std::vector<uint8_t> HKDF::sha256(const uint8_t *salt, size_t saltSize, const uint8_t *ikm, size_t ikmSize,
                                  const uint8_t *info, size_t infoSize, size_t length) {
    if (length > 255 * HMAC::kSize)
        return {};
    const uint8_t zeroSalt[HMAC::kSize] = {};
    if (saltSize == 0) {
        salt = zeroSalt;
        saltSize = sizeof zeroSalt;
    }
    HMAC::Tag prk = HMAC::sha256(salt, saltSize, ikm, ikmSize);

    std::vector<uint8_t> out;
    out.reserve(length);
    std::vector<uint8_t> block; // T(i-1) || info || i
    HMAC::Tag t{};
    size_t tSize = 0;
    for (uint8_t counter = 1; out.size() < length; ++counter) {
        // tSize is 0 in the first round, so that block holds just info and the counter 1. A
        // 42-byte request takes 32 bytes from round one and 10 from round two.
        block.assign(t.begin(), t.begin() + tSize);
        block.insert(block.end(), info, info + infoSize);
        block.push_back(counter);
        t = HMAC::sha256(prk.data(), prk.size(), block.data(), block.size());
        tSize = t.size();
        const size_t take = std::min(t.size(), length - out.size());
        out.insert(out.end(), t.begin(), t.begin() + take);
    }
    sodium_memzero(prk.data(), prk.size());
    sodium_memzero(t.data(), t.size());
    if (!block.empty())
        sodium_memzero(block.data(), block.size());
    return out;
}

} // namespace vexkit
