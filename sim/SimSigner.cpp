/*
 * Makes an Ed25519 key pair with libsodium, from a seed or at random, and signs messages with its
 * secret half. The pair is set once in the constructor, and signing only reads it.
 */
#include "sim/SimSigner.h"

#include <QString>

#include <sodium.h>

namespace sim {
namespace {
bool sodiumReady() {
    // The static runs sodium_init() once, even with several threads. It returns 1 when the library
    // was already started, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

SimSigner::SimSigner() : SimSigner(QByteArray()) {}

SimSigner::SimSigner(const QByteArray &seed) {
    m_public.resize(crypto_sign_PUBLICKEYBYTES);
    m_secret.resize(crypto_sign_SECRETKEYBYTES);
    if (!sodiumReady()) qFatal("platform-sim: libsodium cannot start");
    auto *pk = reinterpret_cast<unsigned char *>(m_public.data());
    auto *sk = reinterpret_cast<unsigned char *>(m_secret.data());
    if (seed.size() == crypto_sign_SEEDBYTES)
        crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char *>(seed.constData()));
    else
        crypto_sign_keypair(pk, sk);
}

QByteArray SimSigner::sign(const QByteArray &message) const {
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // No length is asked for (nullptr), since a detached Ed25519 signature always fills
    // crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char *>(m_secret.constData()));
    return signature;
}

} // namespace sim
