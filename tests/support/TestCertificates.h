// A throw-away certificate authority and server certificates made with the openssl tool; test thread.
#pragma once

#include <QString>

// Made in a folder of the test's own: a CA (basicConstraints CA:TRUE), a server certificate
// it signs for localhost and 127.0.0.1 (serverAuth), the server's chain (leaf, then CA), and a
// self-signed "rogue" certificate for the same names that no CA vouches for.
class TestCertificates {
public:
    // False, with the tool's output in error(), when openssl fails.
    bool make(const QString &folder);

    QString caFile() const { return m_folder + QStringLiteral("/ca.pem"); }
    QString serverKey() const { return m_folder + QStringLiteral("/server.key"); }
    QString serverChain() const { return m_folder + QStringLiteral("/server-chain.pem"); }
    QString rogueKey() const { return m_folder + QStringLiteral("/rogue.key"); }
    QString rogueCertificate() const { return m_folder + QStringLiteral("/rogue.pem"); }
    QString serverCertificate() const { return m_folder + QStringLiteral("/server.pem"); }
    QString error() const { return m_error; }

    // A self-signed certificate for localhost and 127.0.0.1 in <name>.pem with its key in
    // <name>.key; keyType is "rsa", "ec" (P-256) or "ed25519".
    bool makeSelfSigned(const QString &name, const QString &keyType);
    QString certificateFile(const QString &name) const { return m_folder + u'/' + name + QStringLiteral(".pem"); }
    QString keyFile(const QString &name) const { return m_folder + u'/' + name + QStringLiteral(".key"); }
    // Base64 SHA-256 of the certificate's DER SubjectPublicKeyInfo as the openssl tool extracts
    // it; empty (and error() set) on failure.
    QString spkiPin(const QString &certificateFile);

private:
    bool openssl(const QStringList &arguments);

    QString m_folder;
    QString m_error;
};
