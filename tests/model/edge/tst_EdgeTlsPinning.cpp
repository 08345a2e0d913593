#include "model/edge/EdgeTlsPinning.h"
#include "sdk/TlsCertificateCheck.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The certificate rule per connection: a pin stands in for the host name of the pinned edge's
// own connection only, never for another server's.
class TestEdgeTlsPinning : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        EdgeTlsPinning::clearExpectedPeer();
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
        const QByteArray pin(32, '\x11');
        const QByteArray other(32, '\x22');
        QTest::newRow("no pin, name matches") << false << u"sip.example.org"_s << 5061 << true << true << other << true;
        QTest::newRow("no pin, name differs") << false << u"sip.example.org"_s << 5061 << true << false << other << false;
        QTest::newRow("no pin, chain refused") << false << u"sip.example.org"_s << 5061 << false << true << other << false;
        QTest::newRow("edge, its pin, no name") << true << u"edge.example.com"_s << 5061 << true << false << pin << true;
        QTest::newRow("edge in capitals, its pin") << true << u"EDGE.Example.com"_s << 5061 << true << false << pin
                                                   << true;
        QTest::newRow("edge, another key") << true << u"edge.example.com"_s << 5061 << true << true << other << false;
        QTest::newRow("edge, pin, chain refused") << true << u"edge.example.com"_s << 5061 << false << false << pin
                                                  << false;
        QTest::newRow("other server, pinned key, no name") << true << u"sip.example.org"_s << 5061 << true << false
                                                           << pin << false;
        QTest::newRow("other server, name matches") << true << u"sip.example.org"_s << 5061 << true << true << other
                                                    << true;
        QTest::newRow("edge host, other port, no name") << true << u"edge.example.com"_s << 5062 << true << false << pin
                                                        << false;
    }
    void rule() {
        QFETCH(bool, pinned);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, chainVerified);
        QFETCH(bool, hostNameMatches);
        QFETCH(QByteArray, spki);
        QFETCH(bool, accepted);
        if (pinned)
            EdgeTlsPinning::setExpectedPeer("edge.example.com", 5061, {std::string(32, '\x11')});
        QCOMPARE(EdgeTlsPinning::hasExpectedPeer(), pinned);
        EdgeTlsPinning::install();
        QVERIFY(tavrel::TlsCertificateCheck::isInstalled());
        const tavrel::TlsPeer peer{host.toStdString(), port, chainVerified, hostNameMatches, spki.toStdString()};
        QCOMPARE(EdgeTlsPinning::accept(peer), accepted);
        // The stack asks through the installed check and hears the same answer.
        QCOMPARE(tavrel::TlsCertificateCheck::accept(peer), accepted);
    }

    // An empty host or pin list sets no expected edge: nobody is spared the host name.
    void emptyPinsClear() {
        EdgeTlsPinning::setExpectedPeer("edge.example.com", 5061, {std::string(32, '\x11')});
        QVERIFY(EdgeTlsPinning::hasExpectedPeer());
        EdgeTlsPinning::setExpectedPeer("edge.example.com", 5061, {});
        QVERIFY(!EdgeTlsPinning::hasExpectedPeer());
        const tavrel::TlsPeer peer{"edge.example.com", 5061, true, false, std::string(32, '\x11')};
        QVERIFY(!EdgeTlsPinning::accept(peer));
    }
};

QTEST_GUILESS_MAIN(TestEdgeTlsPinning)
#include "tst_EdgeTlsPinning.moc"
