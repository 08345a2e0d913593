// A signing key pair of a fuzz target's own, made from a fixed seed, so that the signature
// checks a target reaches run against a real key that the reader under test is told to trust.
#pragma once

#include "fuzz/FuzzCheck.h"

#include <QByteArray>

#include <sodium.h>

class FuzzSigningKey {
public:
    explicit FuzzSigningKey(unsigned char seedByte) {
        FUZZ_CHECK(sodium_init() >= 0, "libsodium starts");
        unsigned char seed[crypto_sign_SEEDBYTES] = {seedByte};
        crypto_sign_seed_keypair(m_publicKey, m_secretKey, seed);
    }
    QByteArray publicKey() const { return QByteArray(reinterpret_cast<const char *>(m_publicKey), sizeof m_publicKey); }
    // The detached signature of `bytes`, raw.
    QByteArray sign(const QByteArray &bytes) const {
        unsigned char out[crypto_sign_BYTES];
        crypto_sign_detached(out, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                             size_t(bytes.size()), m_secretKey);
        return QByteArray(reinterpret_cast<const char *>(out), sizeof out);
    }

private:
    unsigned char m_publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_secretKey[crypto_sign_SECRETKEYBYTES];
};
