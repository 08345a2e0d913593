// An HTTP CONNECT proxy on loopback that tunnels every host name to one local port, so that a
// client may name a host other than a loopback address and still reach the simulator; or, as a
// plain relay, a second address of the simulator itself. Either can spoil the next connections
// (a 503 to the CONNECT, or bytes that are no TLS to a relayed client: both fail before any
// request is delivered) and cut the open ones. Test thread; a proxy is made the application's.
#pragma once

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class TestConnectProxy {
public:
    explicit TestConnectProxy(quint16 targetPort) : m_targetPort(targetPort) {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                accept(client);
        });
    }
    ~TestConnectProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Listens and makes itself the application's proxy.
    bool start() {
        if (!m_server.listen(QHostAddress::LocalHost))
            return false;
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
        return true;
    }
    // Listens as a relay: https://127.0.0.1:<port()> reaches the simulator.
    bool startRelay() {
        m_relay = true;
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    void refuseNext(int count) { m_refusals = count; }
    // Closes every tunnel, as a proxy restart would.
    void cutTunnels() {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
            if (socket)
                socket->abort();
        m_sockets.clear();
    }
    QStringList connectTargets() const { return m_targets; }

private:
    void accept(QTcpSocket *client) {
        client->setParent(&m_server);
        m_sockets << client;
        if (m_relay) {
            m_targets << QStringLiteral("relay");
            if (m_refusals > 0) {
                --m_refusals;
                client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            tunnel(client, {}, false);
            return;
        }
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
            if (client->property("tunnel").value<QObject *>())
                return;
            m_pending[client] += client->readAll();
            const QByteArray head = m_pending[client];
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_pending.remove(client);
            m_targets << QString::fromLatin1(head.left(head.indexOf("\r\n")));
            if (m_refusals > 0) {
                --m_refusals;
                client->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            tunnel(client, head.mid(end + 4), true);
        });
    }
    void tunnel(QTcpSocket *client, const QByteArray &rest, bool answerConnect) {
            auto *upstream = new QTcpSocket(client);
            upstream->setProxy(QNetworkProxy::NoProxy);
            m_sockets << upstream;
            client->setProperty("tunnel", QVariant::fromValue<QObject *>(upstream));
            QObject::connect(upstream, &QTcpSocket::connected, client, [client, upstream, rest, answerConnect] {
                if (answerConnect)
                    client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!rest.isEmpty())
                    upstream->write(rest);
                QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
                QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
                if (client->bytesAvailable())
                    upstream->write(client->readAll());
            });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            QObject::connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
            upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }

    QTcpServer m_server;
    quint16 m_targetPort;
    int m_refusals = 0;
    bool m_relay = false;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QStringList m_targets;
};
