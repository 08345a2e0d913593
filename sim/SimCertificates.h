// The simulator's throw-away certificate authority and its server certificate (P-256 keys),
// made fresh at each start and never written anywhere unless asked; any thread.
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

namespace sim {

class SimCertificates {
public:
    // Makes a new CA and a server certificate for 127.0.0.1, ::1, localhost and `dnsNames`
    // (wildcards such as *.sim.test allowed). False with errorString() on failure.
    bool generate(const QStringList &dnsNames);

    QSslCertificate caCertificate() const { return m_ca; }
    QSslCertificate serverCertificate() const { return m_server; }
    QSslKey serverKey() const { return m_serverKey; }
    QByteArray caPem() const { return m_caPem; }
    QByteArray serverCertificatePem() const { return m_serverPem; }
    QByteArray serverKeyPem() const { return m_serverKeyPem; }
    // Base64 of the SHA-256 of the server key's DER SubjectPublicKeyInfo: the edge pin.
    QString serverSpkiPin() const { return m_pin; }
    QStringList dnsNames() const { return m_names; }
    QString errorString() const { return m_error; }

    // Writes ca.pem, server.pem and server.key (keys and folder owner-only) into `dir`.
    bool writeFiles(const QString &dir, QString *error) const;

private:
    QSslCertificate m_ca;
    QSslCertificate m_server;
    QSslKey m_serverKey;
    QByteArray m_caPem;
    QByteArray m_serverPem;
    QByteArray m_serverKeyPem;
    QString m_pin;
    QStringList m_names;
    QString m_error;
};

} // namespace sim
