// The simulator's Ed25519 test signing key (edge lists, update manifests, ID tokens); any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

class SimSigner {
public:
    // A fresh random key pair.
    SimSigner();
    // The key pair of a 32-byte seed (for fixed test vectors); a seed of another size gives a
    // fresh random pair.
    explicit SimSigner(const QByteArray &seed);

    QByteArray publicKey() const { return m_public; }
    QString publicKeyBase64() const { return QString::fromLatin1(m_public.toBase64()); }
    // Detached 64-byte signature over all bytes of `message`.
    QByteArray sign(const QByteArray &message) const;

private:
    QByteArray m_public;  // 32 bytes
    QByteArray m_secret;  // 64 bytes (seed and public key)
};

} // namespace sim
