// The request syntax the engine refuses with 400 before anyone reads the request, and the
// Request-URI schemes it answers 416: RFC 4475's torture cases and the forms real peers send.
#include "sdk/engine/HeaderSyntax.h"

#include <QTest>

using namespace tavrel;

// Qt Test runs each private slot as a test and takes the slot with the same name plus _data as its
// table, so the two names of a pair have to change together.
class TestHeaderSyntax : public QObject {
    Q_OBJECT

private slots:
    void defects_data();
    void defects();
    void requestUriSchemes_data();
    void requestUriSchemes();
};

namespace {
// The parser has to let malformed values through, because a message that does not parse stops at
// the assertion and never reaches the check under test. The values go in unescaped, so a line
// break inside one would start a new header.
SipMessage request(const std::string &uri, const std::string &via, const std::string &from, const std::string &to) {
    auto message = SipMessage::parse("OPTIONS " + uri + " SIP/2.0\r\nVia: " + via + "\r\nFrom: " + from +
                                     "\r\nTo: " + to + "\r\nCall-ID: c1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n");
    Q_ASSERT(message);
    return *message;
}
} // namespace

void TestHeaderSyntax::defects_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // An empty string stands for no defect; otherwise the exact text is compared, header name
    // included.
    QTest::addColumn<QString>("defect");
    // Sound defaults. A row that expects a defect departs from them in one value only, so the
    // reported text can be traced to that header.
    const QString via = QStringLiteral("SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK1");
    const QString from = QStringLiteral("<sip:caller@example.net>;tag=1");
    const QString to = QStringLiteral("sip:user@example.com");
    QTest::newRow("sound") << "sip:user@example.com" << via << from << to << "";
    // On the wire the name ends in an escaped backslash, an escaped quote and then the closing
    // quote. Escapes have to be consumed in pairs, or the string seems to end too early or not at
    // all.
    QTest::newRow("quoted name with escapes") << "sip:user@example.com" << via
                                              << "\"J Rosenberg \\\\\\\"\" <sip:j@example.com>;tag=9" << to << "";
    QTest::newRow("token display name") << "sip:user@example.com" << via << "caller<sip:caller@example.net>;tag=3"
                                        << to << "";
    QTest::newRow("UTF-8 unquoted name") << "sip:user@example.com" << via << "J\u00fcrgen <sip:j@example.com>;tag=6"
                                         << to << "";
    QTest::newRow("tel From of a gateway") << "sip:user@example.com" << via << "\"+1 555\" <tel:+1555>;tag=4" << to
                                           << "";
    // Neither http nor isbn is a defect in From or To; the scheme matters for the Request-URI
    // alone, and there through a check of its own.
    QTest::newRow("http From is no defect") << "sip:user@example.com" << via << "<http://www.example.com>;tag=5"
                                            << "isbn:2983792873" << "";
    // White space may surround the slashes, semicolons, equals signs and the comma between the two
    // Via values.
    QTest::newRow("folded Via list") << "sip:user@example.com"
                                     << "SIP / 2.0 / TCP spindle.example.com ; branch = z9hG4bK9ikj8 , SIP/2.0/UDP 192.168.255.111 ; branch= z9hG4bK30239"
                                     << from << to << "";
    QTest::newRow("Via with empty parameters") << "sip:user@example.com" << "SIP/2.0/UDP 192.0.2.15;;,;,," << from
                                               << to << "Malformed Via";
    // The sound first value does not excuse the empty one after the comma.
    QTest::newRow("empty Via value") << "sip:user@example.com" << via + QStringLiteral(", ") << from << to
                                     << "Malformed Via";
    QTest::newRow("Request-URI in angle brackets") << "<sip:user@example.com>" << via << from << to
                                                   << "Malformed Request-URI";
    QTest::newRow("Request-URI without scheme") << "user@example.com" << via << from << to << "Malformed Request-URI";
    // The quote swallows the angle brackets, so no address is left to read.
    QTest::newRow("unterminated quote") << "sip:user@example.com" << via << from
                                        << "\"Mr. J. User <sip:j.user@example.com>" << "Malformed To";
    // A bare comma is not allowed in an unquoted name, and From is no list that it could divide.
    QTest::newRow("comma in unquoted name") << "sip:user@example.com" << via
                                            << "Bell, Alexander <sip:a.g.bell@example.com>;tag=43" << to
                                            << "Malformed From";
    QTest::newRow("angle never closed") << "sip:user@example.com" << via << "<sip:caller@example.net;tag=1" << to
                                        << "Malformed From";
}

void TestHeaderSyntax::defects() {
    QFETCH(QString, uri);
    QFETCH(QString, via);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const auto message = request(uri.toStdString(), via.toStdString(), from.toStdString(), to.toStdString());
    QTEST(QString::fromStdString(headerSyntaxDefect(message)), "defect");
}

void TestHeaderSyntax::requestUriSchemes_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("served");
    QTest::newRow("sip") << "sip:user@example.com" << true;
    // Schemes compare without regard to case.
    QTest::newRow("sips, any case") << "SIPS:user@example.com" << true;
    QTest::newRow("tel") << "tel:+15551234567" << true;
    QTest::newRow("unknown scheme") << "nobodyKnowsThisScheme:totallyopaquecontent" << false;
    // A scheme may contain dots, so it reaches up to the first colon: here "soap.beep".
    QTest::newRow("atypical scheme") << "soap.beep://192.0.2.103:3002" << false;
}

void TestHeaderSyntax::requestUriSchemes() {
    QFETCH(QString, uri);
    const auto message = request(uri.toStdString(), "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK1", "<sip:a@b.c>;tag=1",
                                 "<sip:d@e.f>");
    QTEST(servedRequestUriScheme(message), "served");
}

// No test needs a window, so a core application is enough. The class is declared in a source file,
// which is why its moc output is included after it.
QTEST_GUILESS_MAIN(TestHeaderSyntax)
#include "tst_HeaderSyntax.moc"
