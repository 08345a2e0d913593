/*
 * Tests the edge address functions on plain values, without network or shared state. parse()
 * reduces an address to host, port and TLS flag, and sameEndpoint() is checked to agree with that
 * view: spelling, parameter order and default ports do not matter, while host, port, TLS and user
 * part do. committedMatches() is tested on top of this with an account's server, routes and
 * outbound flag, and signInState() has to produce a state of the form that committedMatches()
 * accepts.
 */
#include "model/edge/EdgeUri.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Fills in an edge that is complete except for its pins, which the functions tested here are not
// given. A fallback of 0 stands for no fallback port.
Edge edgeAt(const QString &host, quint16 port, quint16 fallback = 0) {
    Edge e;
    e.code = u"eu1"_s;
    e.name = u"Madrid A"_s;
    e.host = host;
    e.port = port;
    e.fallbackPort = fallback;
    return e;
}
} // namespace

// Edge URIs: what is built, what parses to which endpoint, and when two addresses or an
// account's state count as the same edge.
class TestEdgeUri : public QObject {
    Q_OBJECT

private slots:
    void build() {
        // The edge has a fallback port as well, 5070, but the address is built from the main port
        // only.
        QCOMPARE(EdgeUri::build(edgeAt(u"edge.example.com"_s, 5062, 5070)), u"sip:edge.example.com:5062;transport=tls"_s);
        // A "%1" in the host was taken for the port's place marker.
        QCOMPARE(EdgeUri::build(edgeAt(u"a%1.example"_s, 5062, 0)), u"sip:a%1.example:5062;transport=tls"_s);
    }

    // Rows marked invalid carry an empty host and port 0 only to fill the columns; parse() returns
    // before comparing them.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("tls");
        QTest::newRow("built") << u"sip:edge.example.com:5062;transport=tls"_s << true << u"edge.example.com"_s << 5062
                               << true;
        // Surrounding blanks, the display name and the angle brackets are dropped, and the
        // transport value is read in any letter case. The host keeps its capitals, so comparing
        // without regard to case is left to sameEndpoint().
        QTest::newRow("display name") << u"  \"Edge\" <sip:Edge.example.com:5070;transport=TLS>  "_s << true
                                      << u"Edge.example.com"_s << 5070 << true;
        // Without a port the transport decides: 5060 for plain SIP here, 5061 for TLS in the next
        // rows.
        QTest::newRow("plain, no port") << u"sip:edge.example.com"_s << true << u"edge.example.com"_s << 5060 << false;
        QTest::newRow("sips, no port") << u"sips:edge.example.com"_s << true << u"edge.example.com"_s << 5061 << true;
        QTest::newRow("TLS any case, no port") << u"SIP:edge.example.com;Transport=Tls"_s << true
                                               << u"edge.example.com"_s << 5061 << true;
        // The sips scheme alone means TLS, so transport=tcp changes neither the flag nor the
        // default port of 5061.
        QTest::newRow("sips over tcp") << u"sips:edge.example.com;transport=tcp"_s << true << u"edge.example.com"_s
                                       << 5061 << true;
        QTest::newRow("udp") << u"sip:edge.example.com:5060;transport=udp"_s << true << u"edge.example.com"_s << 5060
                             << false;
        // The user part stays in the host field and is not stripped. An address with a user
        // therefore never equals the bare edge address, which sameEndpoint() checks in its "user
        // part" row.
        QTest::newRow("user part kept") << u"sip:alice@edge.example.com:5061;transport=tls"_s << true
                                        << u"alice@edge.example.com"_s << 5061 << true;
        QTest::newRow("other params") << u"sip:edge.example.com:5061;lr;transport=tls"_s << true
                                      << u"edge.example.com"_s << 5061 << true;
        // In SIP, maddr names a different address to send to than the host shown. Such a URI is
        // refused as a whole, even though the rest of it is fine.
        QTest::newRow("maddr") << u"sip:edge.example.com;maddr=10.0.0.1;transport=tls"_s << false << QString() << 0
                               << false;
        // Contradictory transports are refused; neither the first nor the last one wins.
        QTest::newRow("two transports") << u"sip:edge.example.com;transport=tls;transport=udp"_s << false << QString()
                                        << 0 << false;
        QTest::newRow("port 0") << u"sip:edge.example.com:0"_s << false << QString() << 0 << false;
        // One above the largest port. Cut down to 16 bits it would become 0, so the range has to
        // be checked before the value is narrowed.
        QTest::newRow("port 65536") << u"sip:edge.example.com:65536"_s << false << QString() << 0 << false;
        // Larger than 4294967295, so it does not fit a 32-bit number either and must be refused,
        // not wrapped.
        QTest::newRow("port beyond 32 bits") << u"sip:edge.example.com:99999999999"_s << false << QString() << 0
                                             << false;
        QTest::newRow("not sip") << u"https://edge.example.com"_s << false << QString() << 0 << false;
        QTest::newRow("empty") << QString() << false << QString() << 0 << false;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, tls);
        const auto endpoint = EdgeUri::parse(text);
        QCOMPARE(endpoint.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(endpoint->host, host);
        QCOMPARE(int(endpoint->port), port);
        QCOMPARE(endpoint->tls, tls);
    }

    void sameEndpoint_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("case and parameter order") << u"sip:EDGE.example.com:5061;lr;transport=tls"_s
                                                  << u"<sip:edge.example.com:5061;transport=tls;lr>"_s << true;
        // Both sides come to edge.example.com, port 5061 with TLS, once through the defaults of
        // sips and once spelled out.
        QTest::newRow("default tls port") << u"sips:edge.example.com"_s << u"sip:edge.example.com:5061;transport=tls"_s
                                          << true;
        // Host and port are equal; the TLS flag alone makes these two different endpoints.
        QTest::newRow("tls and plain") << u"sip:edge.example.com:5061;transport=tls"_s << u"sip:edge.example.com:5061"_s
                                       << false;
        QTest::newRow("other port") << u"sip:edge.example.com:5061;transport=tls"_s
                                    << u"sip:edge.example.com:5062;transport=tls"_s << false;
        QTest::newRow("user part") << u"sip:a@edge.example.com:5061;transport=tls"_s
                                   << u"sip:edge.example.com:5061;transport=tls"_s << false;
        // The two texts are identical and still not the same endpoint, because neither parses.
        // Equal strings are not a shortcut to a match.
        QTest::newRow("unparsable") << u"nonsense"_s << u"nonsense"_s << false;
    }
    void sameEndpoint() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // The leading :: is needed because the test method of the same name hides the free
        // function. Both orders are tried, since the result must not depend on which address comes
        // first.
        QCOMPARE(::sameEndpoint(a, b), same);
        QCOMPARE(::sameEndpoint(b, a), same);
    }

    void committedMatches_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("routes");
        QTest::addColumn<bool>("outbound");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("matches");
        const QString uri = u"sip:edge.example.com:5061;transport=tls"_s;
        QTest::newRow("sign-in state") << uri << QStringList{uri} << true << true << true;
        // Server and route are spelled differently from each other and from the built address, but
        // each comes to the edge's endpoint, so the state matches.
        QTest::newRow("other spelling") << u"<sip:Edge.Example.com:5061;transport=TLS>"_s
                                        << QStringList{u"sips:edge.example.com"_s} << true << true << true;
        // Both routes are right, and the state is still refused: exactly one route is expected,
        // not at least one.
        QTest::newRow("two routes") << uri << QStringList{uri, uri} << true << true << false;
        QTest::newRow("no route") << uri << QStringList() << true << true << false;
        QTest::newRow("outbound off") << uri << QStringList{uri} << false << true << false;
        // The addresses fit, but an account on a disabled edge does not count as matching.
        QTest::newRow("edge disabled") << uri << QStringList{uri} << true << false << false;
        QTest::newRow("server elsewhere") << u"sip:other.example.com:5061;transport=tls"_s << QStringList{uri} << true
                                          << true << false;
        // Server and route agree with each other and use the edge's own fallback port of 5070.
        // Only the main port, 5061, counts as a match.
        QTest::newRow("fallback port") << u"sip:edge.example.com:5070;transport=tls"_s
                                       << QStringList{u"sip:edge.example.com:5070;transport=tls"_s} << true << true
                                       << false;
    }
    void committedMatches() {
        QFETCH(QString, server);
        QFETCH(QStringList, routes);
        QFETCH(bool, outbound);
        QFETCH(bool, enabled);
        QFETCH(bool, matches);
        Edge edge = edgeAt(u"edge.example.com"_s, 5061, 5070);
        edge.enabled = enabled;
        QCOMPARE(::committedMatches({server, routes, outbound}, edge), matches);
    }

    void signInState() {
        const AccountEdgeState state = ::signInState(edgeAt(u"edge.example.com"_s, 5061, 5070));
        QCOMPARE(state.serverAddress, u"sip:edge.example.com:5061;transport=tls"_s);
        // The one route is the server address itself, on the main port and with outbound on, which
        // is the combination the "sign-in state" row above expects to match.
        QCOMPARE(state.routes, QStringList{state.serverAddress});
        QVERIFY(state.outboundProxyEnabled);
    }
};

QTEST_GUILESS_MAIN(TestEdgeUri)
#include "tst_EdgeUri.moc"
