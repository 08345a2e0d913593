/*
 * Plays the crash-report service: start or adopt sets up TLS through configure, then each accepted
 * connection goes to serve, which gathers one request and stores its body. Tests read the stored
 * bodies, and dumpsIn picks the minidumps out of one. The sockets work through signals, so the
 * listener's thread has to run its event loop while a client is sending.
 */
#include "tests/support/CrashReportListener.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QSslSocket>

#include <memory>

using namespace Qt::StringLiterals;

bool CrashReportListener::start(const TestCertificates &certificates, quint16 port) {
    return configure(certificates) && m_server.listen(QHostAddress::LocalHost, port);
}

bool CrashReportListener::adopt(const TestCertificates &certificates, qintptr listeningSocket) {
    return listeningSocket >= 0 && configure(certificates) && m_server.setSocketDescriptor(listeningSocket);
}

bool CrashReportListener::configure(const TestCertificates &certificates) {
    QFile keyFile(certificates.serverKey());
    if (!keyFile.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The key is read as an elliptic-curve key, so the certificates must come with one of that
    // kind.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    tls.setLocalCertificateChain(QSslCertificate::fromPath(certificates.serverChain()));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
            serve(socket);
    });
    return true;
}

void CrashReportListener::serve(QSslSocket *socket) {
    ++m_connections;
    socket->setParent(this);
    // A request can arrive in pieces over several readyRead signals; the buffer, shared with the
    // lambda, keeps them together for this connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        // The name with its colon is 15 characters long, hence mid(15). Without such a header the
        // length stays 0 and an empty body is stored.
        for (const QByteArray &line : buffer->left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        m_bodies.append(buffer->mid(headerEnd + 4, length));
        buffer->clear();
        if (!m_answering)
            return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                      "Connection: close\r\n\r\n{}");
        socket->disconnectFromHost();
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

QByteArrayList dumpsIn(const QByteArray &envelope) {
    QByteArrayList dumps;
    qsizetype at = envelope.indexOf('\n') + 1;
    while (at > 0 && at < envelope.size()) {
        const qsizetype end = envelope.indexOf('\n', at);
        if (end < 0)
            break;
        const QJsonObject header = QJsonDocument::fromJson(envelope.mid(at, end - at)).object();
        const qsizetype length = qsizetype(header.value(u"length"_s).toDouble(-1));
        if (length < 0)
            break;
        if (header.value(u"attachment_type"_s).toString() == u"event.minidump"_s)
            dumps.append(envelope.mid(end + 1, length));
        // Skips the newline after the header, the payload and the newline behind it: a header
        // ending at 15 with length 3 has its payload at 16 to 18 and the next header at 20.
        at = end + 1 + length + 1;
    }
    return dumps;
}
