/*
 * Feeds key and data through libsodium's incremental HMAC calls, which accept a key of any length,
 * and wipes the key-dependent state before returning.
 */
#include "sdk/vfs/Hmac.h"

#include <sodium.h>

namespace vexkit {

HMAC::Tag HMAC::sha256(const uint8_t *key, size_t keySize, const uint8_t *data, size_t dataSize) {
    Tag tag{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key, keySize);
    crypto_auth_hmacsha256_update(&state, data, dataSize);
    crypto_auth_hmacsha256_final(&state, tag.data());
    sodium_memzero(&state, sizeof state);
    return tag;
}

} // namespace vexkit
