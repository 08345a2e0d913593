#include "tool/network/PlatformHttpClient.h"
#include "tool/network/PlatformReply.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A loopback server that takes connections and never answers: every request to it stays in
// flight until its client ends it.
class SilentServer : public QObject {
    Q_OBJECT

public:
    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets << socket;
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    // Plain HTTP: the request is sent whole and waits for its answer. (A transfer cut in the
    // middle of a TLS handshake can still leave the TLS session allocated at exit.)
    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())); }
    int connections() const { return int(m_sockets.size()); }
    int closed() const { return m_closed; }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    int m_closed = 0;
};

// A loopback server that answers every request with 200 and a JSON object padded with blanks
// to the given size, with or without a Content-Length; it counts what it could send before the
// client closed the connection.
class LargeAnswerServer : public QObject {
    Q_OBJECT

public:
    LargeAnswerServer(qsizetype bodyBytes, bool withLength) : m_bodyBytes(bodyBytes), m_withLength(withLength) {}
    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    const QByteArray body = QByteArray("{\"a\":1}") + QByteArray(m_bodyBytes - 7, ' ');
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"_ba;
                    head += m_withLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                                         : "\r\n"_ba;
                    socket->write(head + body);
                    socket->disconnectFromHost();
                });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    qsizetype m_bodyBytes;
    bool m_withLength;
};

} // namespace

class TestPlatformHttpClient : public QObject {
    Q_OBJECT

private slots:
    // A client that goes while its request is unanswered (an application closed during a fetch)
    // aborts it: the server sees the connection close, no answer handler runs into the owner
    // that is going, and nothing of the transfer is left for the leak check at exit.
    void requestInFlightGoesWithTheClient() {
        SilentServer server;
        QVERIFY(server.listen());
        auto client = std::make_unique<PlatformHttpClient>(server.url(), [] { return QByteArray("token"); });
        client->setTransferTimeoutMs(60000);
        int answered = 0;
        client->send("GET", u"/api/phone/v1/me/stats"_s, {}, nullptr, [&answered](bool, int, const QJsonObject &) { ++answered; });
        QCOMPARE(client->pendingRequests(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 1, 20000);

        client.reset();
        QTRY_COMPARE_WITH_TIMEOUT(server.closed(), 1, 20000);
        QCoreApplication::processEvents();
        QCOMPARE(answered, 0);
    }

    // The client that stays: an answer that never comes ends with the transfer timeout, once.
    void unansweredRequestTimesOut() {
        SilentServer server;
        QVERIFY(server.listen());
        PlatformHttpClient client(server.url(), [] { return QByteArray("token"); });
        client.setTransferTimeoutMs(300);
        int answered = 0;
        int status = -1;
        client.send("GET", u"/api/phone/v1/me/stats"_s, {}, nullptr, [&](bool ok, int code, const QJsonObject &) {
            ++answered;
            status = ok ? code : 0;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 20000);
        QCOMPARE(status, 0);
        QCOMPARE(client.pendingRequests(), 0);
    }

    // A body past the size limit is refused whole, whether its length is announced or only
    // seen as it arrives (a server that streams without end would otherwise fill the memory);
    // one just within it is taken.
    void bodyPastTheLimitIsRefused_data() {
        QTest::addColumn<qsizetype>("bytes");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<bool>("taken");
        QTest::newRow("announced, past the limit") << PlatformReply::MaxBodyBytes + 1 << true << false;
        QTest::newRow("streamed, past the limit") << 4 * PlatformReply::MaxBodyBytes << false << false;
        QTest::newRow("streamed, at the limit") << PlatformReply::MaxBodyBytes << false << true;
    }
    void bodyPastTheLimitIsRefused() {
        QFETCH(qsizetype, bytes);
        QFETCH(bool, withLength);
        QFETCH(bool, taken);
        LargeAnswerServer server(bytes, withLength);
        QVERIFY(server.listen());
        PlatformHttpClient client(server.url(), [] { return QByteArray("token"); });
        client.setTransferTimeoutMs(20000);
        int answered = 0;
        bool ok = false;
        QJsonObject body;
        client.send("GET", u"/api/phone/v1/me/stats"_s, {}, nullptr, [&](bool success, int, const QJsonObject &object) {
            ++answered;
            ok = success;
            body = object;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, 20000);
        QCOMPARE(ok, taken);
        QCOMPARE(body.isEmpty(), !taken);
        QCOMPARE(client.pendingRequests(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPlatformHttpClient)
#include "tst_PlatformHttpClient.moc"
