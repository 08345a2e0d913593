/*
 * Hashes the public key structure of a certificate with OpenSSL and compares the Base64 result
 * with a list of pins; a failure at any step gives an empty pin.
 */
#include "EdgePinVerifier.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

QString EdgePinVerifier::spkiPin(const QSslCertificate &certificate) {
    if (certificate.isNull())
        return {};
    return spkiPinOfDer(certificate.toDer());
}

QString EdgePinVerifier::spkiPinOfDer(const QByteArray &der) {
    if (der.isEmpty())
        return {};
    // d2i_X509 advances the pointer it is given, so it gets a local copy.
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    X509 *certificate = d2i_X509(nullptr, &bytes, long(der.size()));
    if (!certificate)
        return {};
    QString pin;
    X509_PUBKEY *key = X509_get_X509_PUBKEY(certificate);
    unsigned char *spki = nullptr;
    // With a null output pointer OpenSSL allocates the buffer, which must be released with
    // OPENSSL_free.
    const int length = key ? i2d_X509_PUBKEY(key, &spki) : 0;
    if (length > 0 && spki) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        if (EVP_Digest(spki, size_t(length), digest, &digestLength, EVP_sha256(), nullptr) == 1)
            pin = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(digestLength)).toBase64());
    }
    OPENSSL_free(spki);
    X509_free(certificate);
    return pin;
}

bool EdgePinVerifier::matches(const QSslCertificate &certificate, const QStringList &pins) {
    const QString pin = spkiPin(certificate);
    // An unreadable certificate never matches, even if the list holds an empty string.
    return !pin.isEmpty() && pins.contains(pin);
}
