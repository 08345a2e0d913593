/*
 * Probes local servers with TlsEdgeProber and TcpEdgeProber and checks the arguments of finished:
 * edge code, latency or -1, and request id. initTestCase() creates the certificates, derives the
 * pins and opens the listeners that all tests then share. Each test attaches its spy, starts a
 * probe and lets the event loop run until the report arrives. Several then wait a little longer,
 * to catch a report that should not come.
 */
#include "model/edge/TcpEdgeProber.h"
#include "model/edge/TlsEdgeProber.h"
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// An unreadable file gives an empty array, which listen() then turns into a false return through
// its checks for an empty chain and a null key.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The host is the name localhost, not an address, because the CA-signed certificate is issued for
// that name. Tests that check the reported code rely on the default "eu1".
Edge edgeOn(quint16 port, const QStringList &pins, const QString &code = u"eu1"_s) {
    Edge edge;
    edge.code = code;
    edge.name = u"Madrid A"_s;
    edge.host = u"localhost"_s;
    edge.port = port;
    edge.pins = pins;
    return edge;
}
} // namespace

// Both probers against real servers on loopback: TLS servers with pinned and unpinned keys, a
// server that accepts and then says nothing, and a port where nobody listens.
class TestEdgeProbers : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it, while the directory its files are made in
    // still exists.
    TestCertificates m_certificates;
    QString m_selfSignedPin; // the ed25519 self-signed server's key
    QString m_chainPin;      // the CA-signed server's key
    QSslServer m_selfSigned; // certificate no chain check accepts
    QSslServer m_chained;    // certificate of a CA, for localhost
    QTcpServer m_silent;     // accepts, never answers the handshake
    quint16 m_closedPort = 0;

    // Returns false if the certificate or key cannot be loaded or the port cannot be opened, so
    // initTestCase() can stop on it.
    bool listen(QSslServer &server, const QString &certificate, const QString &key) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Reads every certificate in the file, so a server can present a whole chain and not just
        // its own certificate.
        const auto chain = QSslCertificate::fromData(readAll(certificate), QSsl::Pem);
        if (chain.isEmpty())
            return false;
        tls.setLocalCertificateChain(chain);
        // Both test keys are P-256.
        const QSslKey privateKey(readAll(key), QSsl::Ec);
        if (privateKey.isNull())
            return false;
        tls.setPrivateKey(privateKey);
        // Set before listening, so that no connection is accepted without a certificate and key.
        server.setSslConfiguration(tls);
        // Handshakes run in the background; accepted sockets are kept by the server.
        return server.listen(QHostAddress::LocalHost);
    }

private slots:
    // Qt Test runs this once before the other tests and skips them all if a check here fails, so
    // they can take the servers and pins for granted.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_certificates.make(m_dir.path()), qPrintable(m_certificates.error()));
        QVERIFY2(m_certificates.makeSelfSigned(u"self"_s, u"ec"_s), qPrintable(m_certificates.error()));
        m_selfSignedPin = m_certificates.spkiPin(m_certificates.certificateFile(u"self"_s));
        m_chainPin = m_certificates.spkiPin(m_certificates.serverCertificate());
        QVERIFY(!m_selfSignedPin.isEmpty() && !m_chainPin.isEmpty());
        QVERIFY(listen(m_selfSigned, m_certificates.certificateFile(u"self"_s), m_certificates.keyFile(u"self"_s)));
        QVERIFY(listen(m_chained, m_certificates.serverChain(), m_certificates.serverKey()));
        QVERIFY(m_silent.listen(QHostAddress::LocalHost));
        // Listening without a port number lets the system pick a free one. The number has to be
        // read before close(), since serverPort() returns 0 on a server that is not listening.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_closedPort = closed.serverPort();
        closed.close();
    }

    // SELF and CHAIN are placeholders that tls() swaps for the real pins. The rows show that the
    // pin decides: a self-signed certificate passes if any entry in the list matches, here the
    // second, while a valid chain fails when its key is not listed. A list without a usable pin
    // fails even though the server is up.
    void tls_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<bool>("reachable");
        const QString other = QString::fromLatin1(QByteArray(32, '\x01').toBase64());
        QTest::newRow("self-signed, pinned") << u"self"_s << QStringList{other, u"SELF"_s} << true;
        QTest::newRow("valid chain, pinned") << u"chain"_s << QStringList{u"CHAIN"_s} << true;
        QTest::newRow("valid chain, key not listed") << u"chain"_s << QStringList{other} << false;
        QTest::newRow("self-signed, other server's pin") << u"self"_s << QStringList{u"CHAIN"_s} << false;
        QTest::newRow("no valid pin") << u"chain"_s << QStringList{u"-"_s} << false;
        QTest::newRow("nobody listens") << u"closed"_s << QStringList{u"CHAIN"_s} << false;
    }
    void tls() {
        QFETCH(QString, server);
        QFETCH(QStringList, pins);
        QFETCH(bool, reachable);
        pins.replaceInStrings(u"SELF"_s, m_selfSignedPin);
        pins.replaceInStrings(u"CHAIN"_s, m_chainPin);
        const quint16 port = server == u"self"_s    ? m_selfSigned.serverPort()
                             : server == u"chain"_s ? m_chained.serverPort()
                                                    : m_closedPort;
        TlsEdgeProber prober;
        QSignalSpy finished(&prober, &IEdgeProber::finished);
        // The probe's own limit of 20 s is shorter than the 30 s wait below, so a probe that times
        // out shows up as latency -1 and not as a missing signal.
        prober.probe(edgeOn(port, pins), 20000, 7);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toString(), u"eu1"_s);
        QCOMPARE(finished.first().at(2).toULongLong(), 7ull);
        const int latency = finished.first().at(1).toInt();
        // 0 counts as reachable, since a loopback handshake can take less than a millisecond; only
        // -1 means failure.
        QVERIFY2(reachable ? latency >= 0 : latency == -1, qPrintable(QString::number(latency)));
        // Exactly one report per probe.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }

    // A server that accepts the connection but never completes the handshake: the time-out
    // reports -1 once, and nothing follows.
    void tlsTimeoutAfterConnect() {
        TlsEdgeProber prober;
        QSignalSpy finished(&prober, &IEdgeProber::finished);
        QSignalSpy accepted(&m_silent, &QTcpServer::newConnection);
        prober.probe(edgeOn(m_silent.serverPort(), {m_chainPin}), 300, 1);
        // The accepted connection shows that the probe got past connecting, so the -1 comes from
        // the unanswered handshake and not from a refused port.
        QVERIFY(accepted.wait(30000));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(1).toInt(), -1);
        // Pending sockets are children of m_silent, which outlives the test, so they are taken out
        // and deleted here instead of piling up.
        while (QTcpSocket *socket = m_silent.nextPendingConnection())
            socket->deleteLater();
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
    }

    // Two probes of one edge on one prober run side by side and report under their own ids.
    void parallelProbes() {
        TlsEdgeProber prober;
        QSignalSpy finished(&prober, &IEdgeProber::finished);
        prober.probe(edgeOn(m_chained.serverPort(), {m_chainPin}), 20000, 1);
        prober.probe(edgeOn(m_closedPort, {m_chainPin}), 20000, 2);
        // A single wait() would return after the first report, so this keeps the event loop
        // running until both are in.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 30000);
        // The two reports may arrive in either order, so they are matched by id and not by
        // position.
        QHash<qulonglong, int> byId;
        for (const auto &args : finished)
            byId.insert(args.at(2).toULongLong(), args.at(1).toInt());
        QVERIFY(byId.value(1) >= 0);
        QCOMPARE(byId.value(2), -1);
    }

    // Cancel ends every probe in flight without a report; later probes are unaffected.
    void cancel() {
        TlsEdgeProber prober;
        QSignalSpy finished(&prober, &IEdgeProber::finished);
        prober.cancel(); // nothing in flight
        // Left alone, probe 1 would time out after 200 ms and probe 2 would succeed, so the cancel
        // has to silence both outcomes. Probe 3 repeats probe 2 on the same prober and must still
        // report.
        prober.probe(edgeOn(m_silent.serverPort(), {m_chainPin}), 200, 1);
        prober.probe(edgeOn(m_chained.serverPort(), {m_chainPin}), 20000, 2);
        prober.cancel();
        prober.probe(edgeOn(m_chained.serverPort(), {m_chainPin}), 20000, 3);
        QVERIFY(finished.wait(30000));
        QTest::qWait(400); // past the cancelled probe's time-out
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(2).toULongLong(), 3ull);
        while (QTcpSocket *socket = m_silent.nextPendingConnection())
            socket->deleteLater();
    }

    void tcp_data() {
        QTest::addColumn<bool>("listening");
        QTest::newRow("accepts") << true;
        QTest::newRow("nobody listens") << false;
    }
    // An accepted connection is enough for this prober: the silent server, which fails the TLS
    // probe, counts as reachable here, and an empty pin list does not matter.
    void tcp() {
        QFETCH(bool, listening);
        TcpEdgeProber prober;
        QSignalSpy finished(&prober, &IEdgeProber::finished);
        prober.probe(edgeOn(listening ? m_silent.serverPort() : m_closedPort, {}), 20000, 9);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(2).toULongLong(), 9ull);
        QCOMPARE(finished.first().at(1).toInt() >= 0, listening);
        // Cancelled before the event loop runs again, so the count must stay at the one report
        // from the first probe.
        prober.probe(edgeOn(m_silent.serverPort(), {}), 20000, 10);
        prober.cancel();
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
        while (QTcpSocket *socket = m_silent.nextPendingConnection())
            socket->deleteLater();
    }
};

QTEST_GUILESS_MAIN(TestEdgeProbers)
#include "tst_EdgeProbers.moc"
