// An OpenLDAP server (slapd) started by a test on 127.0.0.1 with LDAP+StartTLS and LDAPS; test thread.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// One database for "dc=example,dc=org" in a folder of the test's own, seeded with the test's
// LDIF before start, readable anonymously; the administrator "cn=admin,dc=example,dc=org"
// binds with adminPassword(). Listens on ldap: port() (StartTLS offered) and ldaps: tlsPort(),
// free ports chosen at start, with the certificate and key the test made. Its stats log (one
// line per operation, with "BIND dn=" for each bind) is its output. Stopped by its pid on stop()
// or destruction.
class SlapdServer {
public:
    ~SlapdServer();
    bool start(const QString &folder, const QByteArray &ldif, const QString &certificate, const QString &privateKey,
               const QString &caFile);
    void stop();

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    static QString baseDn() { return QStringLiteral("dc=example,dc=org"); }
    static QString adminDn() { return QStringLiteral("cn=admin,dc=example,dc=org"); }
    static QString adminPassword() { return QStringLiteral("Adm1n-ldap-pw"); }
    QString error() const { return m_error; }
    QString output();

private:
    QProcess m_process;
    QString m_output;
    QString m_error;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
};
