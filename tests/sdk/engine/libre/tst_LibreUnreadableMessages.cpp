// Messages libre's own decoder cannot read, sent to the real engine over UDP, a TCP connection
// and a TLS one: a request line with doubled blanks (which kept libre waiting for more bytes
// of that connection). Each is answered 400 from what can be read, and the well-formed request
// sent right after it on the same socket or connection is answered as ever. A From of the
// http: scheme RFC 3261 allows (which libre dropped, or closed the connection for) is no fault
// of the message: the OPTIONS is answered 200, its From copied as it came.
#include "sdk/Core.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/RealEngineConfig.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

QByteArray crlf(QString text) {
    text.replace(u"\n"_s, u"\r\n"_s);
    return text.toUtf8();
}

// The test's end: a datagram socket, or a TCP or TLS connection to the engine. The engine's
// own TLS certificate is self-signed: this peer does not check it.
class Peer {
public:
    bool open(const QString &transport, quint16 port) {
        m_transport = transport;
        m_port = port;
        if (transport == u"udp"_s)
            return m_udp.bind(QHostAddress(u"127.0.0.1"_s), 0);
        if (transport == u"tcp"_s) {
            m_tcp.connectToHost(QHostAddress(u"127.0.0.1"_s), port);
            return m_tcp.waitForConnected(5000);
        }
        m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_tls.connectToHostEncrypted(u"127.0.0.1"_s, port);
        return m_tls.waitForEncrypted(5000);
    }
    QString address() const {
        const quint16 local = m_transport == u"udp"_s ? m_udp.localPort()
                              : m_transport == u"tcp"_s ? m_tcp.localPort()
                                                        : m_tls.localPort();
        return u"127.0.0.1:"_s + QString::number(local);
    }
    void send(const QByteArray &bytes) {
        if (m_transport == u"udp"_s) {
            m_udp.writeDatagram(bytes, QHostAddress(u"127.0.0.1"_s), m_port);
            return;
        }
        QTcpSocket &stream = m_transport == u"tcp"_s ? m_tcp : m_tls;
        stream.write(bytes);
        stream.flush();
    }
    // Turns the core's loop until an answer whose Call-ID is callId comes; its status line.
    QString answerTo(Core &core, const QString &callId, int timeoutMs = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            core.iterate();
            if (m_transport == u"udp"_s) {
                m_udp.waitForReadyRead(10);
                while (m_udp.hasPendingDatagrams()) {
                    QByteArray datagram(int(m_udp.pendingDatagramSize()), '\0');
                    m_udp.readDatagram(datagram.data(), datagram.size());
                    m_seen += QString::fromUtf8(datagram);
                }
            } else {
                QTcpSocket &stream = m_transport == u"tcp"_s ? m_tcp : m_tls;
                stream.waitForReadyRead(10);
                m_seen += QString::fromUtf8(stream.readAll());
            }
            const auto at = m_seen.indexOf(u"Call-ID: "_s + callId + u"\r\n"_s);
            if (at >= 0) {
                const auto start = m_seen.lastIndexOf(u"SIP/2.0 "_s, at);
                if (start < 0)
                    return {};
                m_answer = m_seen.mid(start, m_seen.indexOf(u"\r\n\r\n"_s, start) - start);
                return m_seen.mid(start, m_seen.indexOf(u"\r\n"_s, start) - start);
            }
        }
        return {};
    }
    // The header part of the answer answerTo() found last.
    QString answer() const { return m_answer; }

private:
    QString m_answer;
    QString m_transport;
    quint16 m_port = 0;
    QUdpSocket m_udp;
    QTcpSocket m_tcp;
    QSslSocket m_tls;
    QString m_seen;
};

QString options(const QString &startLine, const QString &from, const QString &peer, const QString &transport,
                const QString &callId) {
    return startLine + u"\nVia: SIP/2.0/"_s + transport.toUpper() + u' ' + peer + u";branch=z9hG4bK-"_s + callId +
           u"\nMax-Forwards: 70\nFrom: "_s + from + u";tag=t-"_s + callId + u"\nTo: <sip:alice@127.0.0.1>\nCall-ID: "_s +
           callId + u"\nCSeq: 1 OPTIONS\nContent-Length: 0\n\n"_s;
}

} // namespace

class TestLibreUnreadableMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answeredAndNextOneToo_data();
    void answeredAndNextOneToo();

private:
    std::shared_ptr<Core> m_core;
    quint16 m_ports[3] = {};
};

void TestLibreUnreadableMessages::initTestCase() {
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    options.tcpPort = -1;
    options.tlsPort = -1;
    auto engine = createLibreEngine(options);
    QVERIFY(engine);
    int i = 0;
    for (const char *transport : {"udp", "tcp", "tls"})
        m_ports[i++] = quint16(QString::fromStdString(engine->contactHost(transport)).section(u':', -1).toUInt());
    m_core = Core::create(realEngineConfig({}), std::move(engine));
    QCOMPARE(m_core->start(), 0);
}

void TestLibreUnreadableMessages::cleanupTestCase() {
    if (m_core) {
        m_core->stop();
        m_core->iterate();
    }
    m_core.reset();
}

void TestLibreUnreadableMessages::answeredAndNextOneToo_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("startLine");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("code");
    const QString doubled = u"OPTIONS  sip:alice@127.0.0.1;transport=tcp   SIP/2.0"_s;
    const QString sound = u"OPTIONS sip:alice@127.0.0.1 SIP/2.0"_s;
    const QString http = u"<http://www.example.com>"_s;
    const QString sip = u"<sip:bob@example.com>"_s;
    for (const QString &transport : {u"udp"_s, u"tcp"_s, u"tls"_s}) {
        QTest::addRow("%s doubled blanks", qPrintable(transport)) << transport << doubled << sip << 400;
        QTest::addRow("%s trailing blanks", qPrintable(transport)) << transport << sound + u"  "_s << sip << 400;
        QTest::addRow("%s http From", qPrintable(transport)) << transport << sound << http << 200;
        QTest::addRow("%s unknown version", qPrintable(transport)) << transport << u"OPTIONS sip:alice@127.0.0.1 SIP/7.0"_s
                                                                   << sip << 505;
    }
}

void TestLibreUnreadableMessages::answeredAndNextOneToo() {
    QFETCH(QString, transport);
    QFETCH(QString, startLine);
    QFETCH(QString, from);
    QFETCH(int, code);
    Peer peer;
    const int index = transport == u"udp"_s ? 0 : transport == u"tcp"_s ? 1 : 2;
    QVERIFY(peer.open(transport, m_ports[index]));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString bad = u"bad-"_s + tag, good = u"good-"_s + tag;
    const QByteArray first = crlf(options(startLine, from, peer.address(), transport, bad));
    const QByteArray second = crlf(options(u"OPTIONS sip:alice@127.0.0.1 SIP/2.0"_s, u"<sip:bob@example.com>"_s,
                                           peer.address(), transport, good));
    // On a stream both go in one write: the second waits behind the first in the same buffer.
    if (transport == u"udp"_s) {
        peer.send(first);
        peer.send(second);
    } else {
        peer.send(first + second);
    }
    const QString refusal = peer.answerTo(*m_core, bad);
    QVERIFY2(refusal.startsWith(u"SIP/2.0 "_s + QString::number(code) + u' '), qPrintable(refusal));
    QVERIFY2(peer.answer().contains(u"\r\nFrom: "_s + from + u";tag=t-"_s + bad + u"\r\n"_s), qPrintable(peer.answer()));
    const QString answer = peer.answerTo(*m_core, good);
    QVERIFY2(answer.startsWith(u"SIP/2.0 200 "_s), qPrintable(answer));
}

QTEST_GUILESS_MAIN(TestLibreUnreadableMessages)
#include "tst_LibreUnreadableMessages.moc"
