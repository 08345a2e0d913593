/*
 * Checks the pinning rule by calling it directly with made-up peers, and pin extraction against
 * certificates generated for the run. The expected peer, the last rejection and the installed
 * check are reached through static calls and outlive a single test, so cleanup() puts all three
 * back before the next one starts. The rule tests follow one path: set an expected peer, call
 * accept(), then read lastRejection(). The extraction tests leave that state alone and compare
 * EdgePinVerifier with the pin the certificate helper computes for the same certificate file.
 */
#include "model/edge/EdgePinVerifier.h"
#include "model/edge/EdgeTlsPinning.h"
#include "sdk/TlsCertificateCheck.h"
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Thirty-two raw bytes, the length of a SHA-256 digest. A TlsPeer carries the key in this raw
// form, while a pin is the base64 text of the same bytes, so kKey and kPin stand for one key on
// the two sides of the comparison.
const QByteArray kKey(32, '\x11');
const QString kPin = QString::fromLatin1(kKey.toBase64());

// A file that cannot be opened gives a null certificate instead of an error, so the caller has to
// check isNull() before using the result.
QSslCertificate readCertificate(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QSslCertificate();
    return QSslCertificate(f.readAll(), QSsl::Pem);
}
} // namespace

// The certificate rule per connection: a pin stands in for the host name of the pinned edge's
// own connection only, never for another server's; a refused pin is recorded. And the pins
// themselves, computed from certificates of every key type.
class TestEdgeTlsPinning : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it, while the folder its files were made in
    // still exists.
    TestCertificates m_certificates;

private slots:
    // Runs once, because the certificates are only read afterwards. make() comes first and also
    // provides the CA-signed "server" certificate; the self-signed ones use the key type as their
    // name, which is how spkiPinOfKeyTypes() finds them.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_certificates.make(m_dir.path()), qPrintable(m_certificates.error()));
        for (const QString &type : {u"rsa"_s, u"ec"_s, u"ed25519"_s})
            QVERIFY2(m_certificates.makeSelfSigned(type, type), qPrintable(m_certificates.error()));
    }

    // Qt Test calls this after each data row too, and also after a failed check. Without it a
    // pinned row would leave its expected peer behind for the rows and tests that follow.
    void cleanup() {
        EdgeTlsPinning::clearExpectedPeer();
        EdgeTlsPinning::resetRejection();
        tavrel::TlsCertificateCheck::install({});
    }

    void rule_data() {
        QTest::addColumn<bool>("pinned");          // the edge edge.example.com:5061 is expected
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("chainVerified");
        QTest::addColumn<bool>("hostNameMatches");
        QTest::addColumn<QByteArray>("spki");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("recorded"); // a pin refusal is on record afterwards
        // One key that fits the pin and one of the same length that does not, so the rows differ
        // in the value of the key and not in its form.
        const QByteArray pin = kKey;
        const QByteArray other(32, '\x22');
        QTest::newRow("no pin, name matches") << false << u"sip.example.org"_s << 5061 << true << true << other << true
                                              << false;
        QTest::newRow("no pin, name differs") << false << u"sip.example.org"_s << 5061 << true << false << other
                                              << false << false;
        QTest::newRow("no pin, chain refused") << false << u"sip.example.org"_s << 5061 << false << true << other
                                               << false << false;
        // The name does not match, yet the peer is accepted: a verified chain and the pinned key
        // together replace the name check.
        QTest::newRow("edge, its pin, no name") << true << u"edge.example.com"_s << 5061 << true << false << pin << true
                                                << false;
        // The expected host is set in lower case, so this passes only if host names are compared
        // without regard to case.
        QTest::newRow("edge in capitals, its pin") << true << u"EDGE.Example.com"_s << 5061 << true << false << pin
                                                   << true << false;
        // Chain and name are both fine, and the connection is still refused. For the expected edge
        // the pin is a requirement, not an alternative to the name.
        QTest::newRow("edge, another key") << true << u"edge.example.com"_s << 5061 << true << true << other << false
                                           << true;
        // A missing key counts as a pin mismatch, so it is refused and recorded like a wrong one.
        QTest::newRow("edge, no key") << true << u"edge.example.com"_s << 5061 << true << true << QByteArray() << false
                                      << true;
        // The right pin does not make up for an unverified chain. Nothing is recorded, because the
        // record covers pin refusals only.
        QTest::newRow("edge, pin, chain refused") << true << u"edge.example.com"_s << 5061 << false << false << pin
                                                  << false << false;
        // Presenting the pinned key gains another host nothing: it falls under the ordinary name
        // rule, fails there and leaves no record.
        QTest::newRow("other server, pinned key, no name") << true << u"sip.example.org"_s << 5061 << true << false
                                                           << pin << false << false;
        QTest::newRow("other server, name matches") << true << u"sip.example.org"_s << 5061 << true << true << other
                                                    << true << false;
        // The port is part of the peer's identity. 5062 is not the expected 5061, so the pin does
        // not apply and the name mismatch decides.
        QTest::newRow("edge host, other port, no name") << true << u"edge.example.com"_s << 5062 << true << false << pin
                                                        << false << false;
    }
    void rule() {
        QFETCH(bool, pinned);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, chainVerified);
        QFETCH(bool, hostNameMatches);
        QFETCH(QByteArray, spki);
        QFETCH(bool, accepted);
        QFETCH(bool, recorded);
        if (pinned)
            EdgeTlsPinning::setExpectedPeer(u"edge.example.com"_s, 5061, {kPin});
        // In rows without a pin nothing has been set, so an empty host here also proves that
        // cleanup() cleared the previous row's peer.
        QCOMPARE(EdgeTlsPinning::expectedPeer().host.isEmpty(), !pinned);
        EdgeTlsPinning::install();
        QVERIFY(tavrel::TlsCertificateCheck::isInstalled());
        const tavrel::TlsPeer peer{host.toStdString(), port, chainVerified, hostNameMatches, spki.toStdString()};
        // One ignoreMessage() call covers one message, and the test fails if that message never
        // arrives. Each of the two accept() calls below therefore needs its own, registered
        // beforehand, and each has to log the refusal.
        if (recorded)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EdgeTlsPinning: refused TLS peer"_s));
        QCOMPARE(EdgeTlsPinning::accept(peer), accepted);
        QCOMPARE(EdgeTlsPinning::lastRejection().rejected, recorded);
        // The stack asks through the installed check and hears the same answer.
        if (recorded)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EdgeTlsPinning: refused TLS peer"_s));
        QCOMPARE(tavrel::TlsCertificateCheck::accept(peer), accepted);
    }

    // The refusal names the expected peer and the presented key; the newest refusal replaces the
    // previous one, a later good handshake leaves it, and only a reset clears it.
    void rejectionRecord() {
        const QByteArray first(32, '\x22');
        const QByteArray second(32, '\x33');
        EdgeTlsPinning::setExpectedPeer(u"edge.example.com"_s, 5061, {kPin});
        // Taken before the first refusal, as the lower bound for the time stored in the record.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QTest::ignoreMessage(QtWarningMsg, u"EdgeTlsPinning: refused TLS peer for edge.example.com:5061: presented SPKI %1, pinned %2"_s
                                               .arg(QString::fromLatin1(first.toBase64()), kPin)
                                               .toUtf8());
        QVERIFY(!EdgeTlsPinning::accept({"edge.example.com", 5061, true, true, first.toStdString()}));
        // Five bytes cannot be a 32-byte digest, so the log shows a marker instead of a pin, and
        // the record keeps an empty presentedPin. That it is empty also shows that nothing of the
        // first refusal's key was carried over.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"presented SPKI <unparsable>"_s));
        QVERIFY(!EdgeTlsPinning::accept({"edge.example.com", 5061, true, true, "short"}));
        EdgeTlsPinning::Rejection r = EdgeTlsPinning::lastRejection();
        QVERIFY(r.rejected);
        QCOMPARE(r.host, u"edge.example.com"_s);
        QCOMPARE(int(r.port), 5061);
        QVERIFY(r.presentedPin.isEmpty());
        QVERIFY(r.at >= before);
        QCOMPARE(r.at.timeSpec(), Qt::UTC);

        // Base64 text may contain "+", which is an operator in a regular expression, hence the
        // escaping.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"presented SPKI "_s + QRegularExpression::escape(
                                                                  QString::fromLatin1(second.toBase64()))));
        QVERIFY(!EdgeTlsPinning::accept({"edge.example.com", 5061, true, true, second.toStdString()}));
        // Accepted through the pin although the name does not match. The checks below still find
        // the second key on record, so a success does not erase an earlier refusal.
        QVERIFY(EdgeTlsPinning::accept({"edge.example.com", 5061, true, false, kKey.toStdString()}));
        r = EdgeTlsPinning::lastRejection();
        QVERIFY(r.rejected);
        QCOMPARE(r.presentedPin, QString::fromLatin1(second.toBase64()));

        EdgeTlsPinning::resetRejection();
        r = EdgeTlsPinning::lastRejection();
        QVERIFY(!r.rejected);
        QVERIFY(r.host.isEmpty());
        QCOMPARE(int(r.port), 0);
        QVERIFY(r.presentedPin.isEmpty());
        QVERIFY(r.at.isNull());
    }

    // Pins are compared exactly: a pin in other letter case is another key.
    void pinCaseMatters() {
        // The bytes step by 7 from 0x40 so that the base64 text has letters in both cases: the
        // first three, 0x40 0x47 0x4e, become "QEdO", which turns into "qedo" in lower case.
        QByteArray mixed(32, '\0');
        for (int i = 0; i < 32; ++i)
            mixed[i] = char(0x40 + i * 7);
        const QString pin = QString::fromLatin1(mixed.toBase64());
        // Guards the test itself: if the pin had no capitals, the lowered pin would be the same
        // key and the refusal below would prove nothing.
        QVERIFY(pin != pin.toLower());
        EdgeTlsPinning::setExpectedPeer(u"edge.example.com"_s, 5061, {pin.toLower()});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EdgeTlsPinning: refused"_s));
        QVERIFY(!EdgeTlsPinning::accept({"edge.example.com", 5061, true, true, mixed.toStdString()}));
    }

    // An empty pin list covers no connection: nobody is spared the host name.
    void emptyPinsCoverNothing() {
        EdgeTlsPinning::setExpectedPeer(u"edge.example.com"_s, 5061, {});
        QVERIFY(!EdgeTlsPinning::accept({"edge.example.com", 5061, true, false, kKey.toStdString()}));
        QVERIFY(EdgeTlsPinning::accept({"edge.example.com", 5061, true, true, kKey.toStdString()}));
        // The refusal above came from the ordinary name rule and not from a pin, so there is
        // nothing on record.
        QVERIFY(!EdgeTlsPinning::lastRejection().rejected);
    }

    // Clearing has to bring back the empty host, port 0 and an empty pin list; rule() takes the
    // empty host as the sign that no peer is expected.
    void expectedPeerCopy() {
        EdgeTlsPinning::setExpectedPeer(u"edge.example.com"_s, 5062, {kPin});
        EdgeTlsPinning::ExpectedPeer peer = EdgeTlsPinning::expectedPeer();
        QCOMPARE(peer.host, u"edge.example.com"_s);
        QCOMPARE(int(peer.port), 5062);
        QCOMPARE(peer.pins, QStringList{kPin});
        EdgeTlsPinning::clearExpectedPeer();
        peer = EdgeTlsPinning::expectedPeer();
        QVERIFY(peer.host.isEmpty());
        QCOMPARE(int(peer.port), 0);
        QVERIFY(peer.pins.isEmpty());
    }

    // The pin of every key type equals what the openssl tool extracts from the certificate.
    void spkiPinOfKeyTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("rsa") << u"rsa"_s;
        QTest::newRow("ec") << u"ec"_s;
        QTest::newRow("ed25519") << u"ed25519"_s;
        QTest::newRow("ca-signed leaf") << u"server"_s;
    }
    void spkiPinOfKeyTypes() {
        QFETCH(QString, name);
        const QString file = m_certificates.certificateFile(name);
        const QString expected = m_certificates.spkiPin(file);
        // An empty expectation has to stop the test here, or it would equal the empty pin that
        // spkiPin() returns when it fails.
        QVERIFY2(!expected.isEmpty(), qPrintable(m_certificates.error()));
        const QSslCertificate certificate = readCertificate(file);
        QVERIFY(!certificate.isNull());
        QCOMPARE(EdgePinVerifier::spkiPin(certificate), expected);
        // 32 bytes in base64 take 11 groups of 4 characters, the last one padded: 44 in all.
        QCOMPARE(EdgePinVerifier::spkiPin(certificate).size(), 44);
        // One fitting entry anywhere in the list is enough, here the second. With only the foreign
        // kPin left, the same certificate is refused.
        QVERIFY(EdgePinVerifier::matches(certificate, {kPin, expected}));
        QVERIFY(!EdgePinVerifier::matches(certificate, {kPin}));
    }

    void spkiPinOfNothing() {
        QVERIFY(EdgePinVerifier::spkiPin(QSslCertificate()).isEmpty());
        // The pin of a null certificate is empty, and so is the one entry in this list. Two empty
        // strings must not count as a match, or a peer without a certificate would pass.
        QVERIFY(!EdgePinVerifier::matches(QSslCertificate(), {QString()}));
        QVERIFY(EdgePinVerifier::spkiPinOfDer("not a certificate").isEmpty());
        QVERIFY(EdgePinVerifier::spkiPinOfDer(QByteArray()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEdgeTlsPinning)
#include "tst_EdgeTlsPinning.moc"
