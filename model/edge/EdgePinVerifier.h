// Computes and checks the SPKI pin of a TLS certificate; stateless, any thread.
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

class EdgePinVerifier {
public:
    // Base64 (44 characters) of the SHA-256 of the certificate's DER SubjectPublicKeyInfo,
    // read from the certificate's DER, so that every key type pins (RSA, EC, Ed25519); empty
    // for a null certificate or one whose key cannot be read.
    static QString spkiPin(const QSslCertificate &certificate);
    static QString spkiPinOfDer(const QByteArray &der);
    // True when the certificate has a pin and the list holds it exactly.
    static bool matches(const QSslCertificate &certificate, const QStringList &pins);
};
