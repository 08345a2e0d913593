// The crash-report service for tests, over HTTPS on loopback with the throw-away CA's server
// certificate: counts connections, keeps the body of every whole request and answers each with
// 200 and an empty JSON object, or, told not to answer, holds the request open unanswered.
#pragma once

#include "tests/support/TestCertificates.h"

#include <QByteArrayList>
#include <QSslServer>

class QSslSocket;

class CrashReportListener : public QObject {
public:
    // On the port given, or on a free one (0).
    bool start(const TestCertificates &certificates, quint16 port = 0);
    // On a socket already listening (TestCrashEndpoint::takeSocket()), which it then owns.
    bool adopt(const TestCertificates &certificates, qintptr listeningSocket);
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    int requests() const { return int(m_bodies.size()); }
    const QByteArrayList &bodies() const { return m_bodies; }
    void setAnswering(bool answering) { m_answering = answering; }
    // Forgets what came so far.
    void reset() {
        m_connections = 0;
        m_bodies.clear();
    }

private:
    bool configure(const TestCertificates &certificates);
    void serve(QSslSocket *socket);

    QSslServer m_server;
    int m_connections = 0;
    bool m_answering = true;
    QByteArrayList m_bodies;
};

// The minidump payloads of a received envelope, read item by item.
QByteArrayList dumpsIn(const QByteArray &envelope);
