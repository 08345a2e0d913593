// The REGISTER's wire form and what its 200 grants; the expected texts are written out by hand
// from RFC 3261 sections 10.2 and 10.2.4.
#include "sdk/engine/RegisterRequest.h"
#include "sdk/engine/SimulatedEngine.h"

#include <QTest>

using namespace tavrel;

// Tables of hand-written cases drive RegisterRequest through its three entry points: the reduction
// of a server string to a registrar URI, the lifetime read from a 200, and the complete request
// built over a SimulatedEngine. Qt Test runs a slot ending in _data before its namesake and then
// calls the namesake once per row, so the names and types given to addColumn must match the QFETCH
// lines. Rows share no state, since messages and engine are made anew in the test body.
class TestRegisterRequest : public QObject {
    Q_OBJECT

private slots:
    void registrarUri_data();
    void registrarUri();
    void grantedExpires_data();
    void grantedExpires();
    void wire_data();
    void wire();
};

void TestRegisterRequest::registrarUri_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("uri");
    QTest::newRow("domain only") << "sip:example.org" << "sip:example.org";
    // Only "bob:secret@" goes. The port and the transport stay because they still say how to reach
    // the registrar, while RFC 3261 section 10.2 allows no user part in a REGISTER's Request-URI.
    QTest::newRow("user part dropped") << "sip:bob:secret@example.org:5070;transport=tcp"
                                       << "sip:example.org:5070;transport=tcp";
    QTest::newRow("no server: the identity's domain") << "" << "sip:fallback.example";
}

void TestRegisterRequest::registrarUri() {
    QFETCH(QString, server);
    QFETCH(QString, uri);
    QCOMPARE(QString::fromStdString(RegisterRequest::registrarUri(server.toStdString(), "fallback.example")), uri);
}

void TestRegisterRequest::grantedExpires_data() {
    QTest::addColumn<QStringList>("contacts");
    QTest::addColumn<QString>("expiresHeader");
    QTest::addColumn<QString>("via");
    QTest::addColumn<int>("granted"); // -1: no binding of ours
    const QString ours = "<sip:alice@192.0.2.1:5060>";
    const QString udp = "SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK1;rport";
    // Two bindings share one header value, so it has to be split at the comma before matching. The
    // 120 of our own entry wins over the neighbour's 3600 and the header's 600.
    QTest::newRow("ours among others, in one header")
        << QStringList{"<sip:alice@198.51.100.9>;expires=3600, " + ours + ";expires=120"} << "600" << udp << 120;
    QTest::newRow("ours in a second header")
        << QStringList{"<sip:alice@198.51.100.9>;expires=3600", ours + ";expires=90"} << "" << udp << 90;
    QTest::newRow("ours without expires: the Expires header") << QStringList{ours} << "300" << udp << 300;
    // 1800 is the last argument of the grantedExpires call below, used when neither the Contact
    // nor an Expires header gives a time.
    QTest::newRow("ours without any expiry: what was asked") << QStringList{ours} << "" << udp << 1800;
    // Section 10.2.4: the 200 lists the registrar's bindings; without ours there is none.
    QTest::newRow("only another device's: no binding of ours")
        << QStringList{"<sip:alice@198.51.100.9>;expires=3600"} << "300" << udp << -1;
    QTest::newRow("no Contact at all: no binding of ours") << QStringList{} << "3600" << udp << -1;
    // Our Contact as the registrar rewrote it is still ours (RFC 3261 section 19.1.4).
    QTest::newRow("rewritten: no angle brackets, the parameters are the header's")
        << QStringList{"sip:alice@198.51.100.9;expires=3600", "sip:alice@192.0.2.1:5060;expires=60"} << "600" << udp
        << 60;
    // %61 is the escape for "a", so the user part still equals "alice".
    QTest::newRow("rewritten: escaped user, scheme and host case")
        << QStringList{"<SIP:%61lice@192.0.2.1:5060>;expires=75"} << "600" << udp << 75;
    QTest::newRow("rewritten: a parameter of its own added")
        << QStringList{"<sip:alice@192.0.2.1:5060;alias=192.0.2.1~5060~1>;expires=80"} << "600" << udp << 80;
    QTest::newRow("rewritten: parameter name case")
        << QStringList{"<sip:alice@192.0.2.1:5060>;EXPIRES=85"} << "600" << udp << 85;
    // A URI without a port does not equal one that writes 5060, even though 5060 is the default.
    QTest::newRow("another port is another binding")
        << QStringList{"<sip:alice@192.0.2.1>;expires=95"} << "600" << udp << -1;
    QTest::newRow("another user is another binding")
        << QStringList{"<sip:Alice@192.0.2.1:5060>;expires=95"} << "600" << udp << -1;
    // The stack sent the REGISTER over TCP (DNS chose it) and wrote our Contact for it.
    const QString tcp = "SIP/2.0/TCP 192.0.2.1:5070;branch=z9hG4bK2;rport";
    // The caller's Contact says port 5060 and no transport, yet the match is on 5070 and TCP,
    // which are found in the Via.
    QTest::newRow("written at the wire for the transport of the Via")
        << QStringList{"<sip:alice@192.0.2.1:5070;transport=tcp>;expires=70"} << "600" << tcp << 70;
    QTest::newRow("the wire form of another transport is not ours")
        << QStringList{"<sip:alice@192.0.2.1:5070;transport=tcp>;expires=70"} << "600" << udp << -1;
}

void TestRegisterRequest::grantedExpires() {
    QFETCH(QStringList, contacts);
    QFETCH(QString, expiresHeader);
    QFETCH(QString, via);
    QFETCH(int, granted);
    // grantedExpires takes no transport argument, so the Via can reach it only through the
    // response made from this request.
    SipMessage request = SipMessage::request("REGISTER", "sip:example.org");
    request.addHeader("Via", via.toStdString());
    SipMessage ok = SipMessage::response(request, 200, "OK");
    for (const auto &contact : contacts)
        ok.addHeader("Contact", contact.toStdString());
    // An empty cell means no Expires header at all, not a header with an empty value.
    if (!expiresHeader.isEmpty())
        ok.addHeader("Expires", expiresHeader.toStdString());
    const auto expires = RegisterRequest::grantedExpires(ok, "sip:alice@192.0.2.1:5060", 1800);
    // -1 stands for an empty optional, which keeps "no binding" apart from a granted time of 0.
    QCOMPARE(expires.value_or(-1), granted);
}

void TestRegisterRequest::wire_data() {
    QTest::addColumn<QString>("registrar");
    QTest::addColumn<QStringList>("routes");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("contactTransport");
    QTest::newRow("udp") << "sip:example.org" << QStringList{} << "SIP/2.0/UDP " << "";
    QTest::newRow("tcp registrar") << "sip:example.org;transport=tcp" << QStringList{} << "SIP/2.0/TCP "
                                   << ";transport=tcp";
    // The registrar URI names no transport here, so TLS comes from the first route; the second,
    // which names none either, must not matter.
    QTest::newRow("tls through the first route")
        << "sip:example.org" << QStringList{"sip:proxy.example.org;transport=tls", "sip:second.example.org"}
        << "SIP/2.0/TLS " << ";transport=tls";
}

// The REGISTER as the registrar receives it.
void TestRegisterRequest::wire() {
    QFETCH(QString, registrar);
    QFETCH(QStringList, routes);
    QFETCH(QString, via);
    QFETCH(QString, contactTransport);
    SimulatedEngine engine;
    OutOfDialogRequest::Sender alice;
    alice.identity = "\"Alice \\\"A\\\"\" <sip:alice@example.org>";
    alice.user = "alice";
    // Expected at the very end of the Contact URI, behind any transport parameter, as in
    // ";transport=tcp;ob".
    alice.contactUriParameters = "ob";
    for (const auto &route : routes)
        alice.routes.push_back(route.toStdString());
    std::string contactUri;
    // The braces hold Call-ID, From tag and CSeq number. build also hands back the bare Contact
    // URI through its last argument, which the Contact checks below rely on.
    const SipMessage request = RegisterRequest::build(engine, alice, registrar.toStdString(), {"call-1", "tag-1", 7},
                                                      "+sip.instance=\"<urn:x>\"", 600, "ua/1", contactUri);
    QCOMPARE(request.method(), std::string("REGISTER"));
    QCOMPARE(QString::fromStdString(request.requestUri()), registrar);
    QVERIFY(QString::fromStdString(request.header("Via")).startsWith(via));
    QVERIFY(request.header("Via").find(";branch=z9hG4bK") != std::string::npos);
    QCOMPARE(request.header("Max-Forwards"), std::string("70"));
    const auto routeHeaders = request.headers("Route");
    // Must come before the loop: it indexes routeHeaders by the count of routes, and a failed
    // QCOMPARE leaves the function before a short list is overrun.
    QCOMPARE(int(routeHeaders.size()), routes.size());
    for (int i = 0; i < routes.size(); ++i)
        QCOMPARE(QString::fromStdString(routeHeaders[i]), '<' + routes[i] + ";lr>");
    // From and To are the address of record, the display name kept escaped.
    QCOMPARE(request.header("From"), std::string("\"Alice \\\"A\\\"\" <sip:alice@example.org>;tag=tag-1"));
    // No tag, unlike From: the To tag is for the registrar to add.
    QCOMPARE(request.header("To"), std::string("\"Alice \\\"A\\\"\" <sip:alice@example.org>"));
    QCOMPARE(request.header("Call-ID"), std::string("call-1"));
    QCOMPARE(request.header("CSeq"), std::string("7 REGISTER"));
    QCOMPARE(request.header("Expires"), std::string("600"));
    QCOMPARE(request.header("User-Agent"), std::string("ua/1"));
    const QString uri = QString::fromStdString(contactUri);
    // The instance and expires stand outside the angle brackets and so belong to the header;
    // transport and "ob" stand inside and belong to the URI.
    QCOMPARE(QString::fromStdString(request.header("Contact")), '<' + uri + ">;+sip.instance=\"<urn:x>\";expires=600");
    QVERIFY(uri.startsWith("sip:alice@"));
    QVERIFY(uri.endsWith(contactTransport + ";ob"));
    // For UDP the suffix check above only looks for ";ob" and would pass with any transport in
    // front, so its absence is checked here.
    QCOMPARE(uri.contains("transport="), !contactTransport.isEmpty());
}

QTEST_GUILESS_MAIN(TestRegisterRequest)
#include "tst_RegisterRequest.moc"
