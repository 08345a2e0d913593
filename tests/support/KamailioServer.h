// A kamailio registrar and record-routing proxy started by a test on 127.0.0.1; test thread.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavrel {
class Account;
class Core;
} // namespace tavrel

// Listens on UDP and TCP on port() and TLS on tlsPort(), free ports chosen at start. Its
// domain is "127.0.0.1": REGISTER and INVITE from that domain are challenged (digest with
// the subscriber table's passwords), every routed request is record-routed, and requests to
// a registered user go to its binding. Each request it receives is noted on its output as
// "IN <method> <transport> <Request-URI>", each saved binding as "SAVED <Contact>": the test
// reads what arrived with kamailio's own parser. Stopped by its pid on stop() or destruction.
// Its configuration, shared with the demo, lies in tests/support/sip.
class KamailioServer {
public:
    struct User {
        QString name;
        QString password;
    };

    ~KamailioServer();
    // False, with the reason in error(), when it cannot start or listen. folder must exist and
    // stay until stop(); certificate and key are its TLS identity.
    bool start(const QString &folder, const QList<User> &users, const QString &certificateChain,
               const QString &privateKey);
    void stop();
    // Before start(): kamailio closes a TCP or TLS connection idle for that many seconds (its
    // tcp_connection_lifetime; 0 keeps kamailio's default, 120 s).
    void setTcpConnectionLifetime(int seconds) { m_tcpLifetime = seconds; }
    // Before start(): other names ("host" or "host:port") kamailio takes as its own, as the
    // demo names its edges.
    void setAliases(const QStringList &aliases) { m_aliases = aliases; }

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return quint16(m_port + 1); }
    QString error() const { return m_error; }
    // Its output so far.
    QString output();
    // For a failed test's warning: the requests received, whether kamailio still runs or how it
    // ended, and the end of its output (its own warnings and errors).
    QString report();
    // The requests kamailio received so far, in order, each once: "IN method transport
    // request-URI Call-ID CSeq".
    QStringList received();
    // The line of user alice added to core, registering here over transport ("udp", "tcp" or
    // "tls") every expires seconds with password (authUserId, when given, the digest's user
    // name); with proxyRoute this kamailio is its outbound route too, so its calls go through
    // it. Null when the core refuses the line.
    std::shared_ptr<tavrel::Account> addLine(tavrel::Core &core, const QString &transport, int expires,
                                             const QString &password = QStringLiteral("alicepw1"),
                                             const QString &authUserId = {}, bool proxyRoute = false) const;

private:
    QProcess m_process;
    QString m_output;
    QString m_error;
    quint16 m_port = 0;
    int m_tcpLifetime = 0;
    QStringList m_aliases;
};
