/*
 * Checks how SIP and tel addresses are parsed, printed, compared and changed. Most tests are
 * table-driven: a function with the suffix _data fills the rows, and its partner runs once for
 * each of them. Text goes through Address::parse, which returns null for bad input, and the result
 * is checked through its getters or by printing it and parsing it again. That round trip is the
 * central rule: what an address prints must read back as the same address. The tests share no
 * state, so their order doesn't matter.
 */
#include "sdk/Address.h"

#include <QTest>

using tavrel::Address;
using tavrel::TransportType;

class TestAddress : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void invalid_data();
    void invalid();
    void printsParsableText_data();
    void printsParsableText();
    void transport();
    void comparison_data();
    void comparison();
    void cleanDropsParameters();
    void quotedText_data();
    void quotedText();
    void lineBreaksRefused();
    void setParamsPrintParsably_data();
    void setParamsPrintParsably();
};

// Expected parts for each valid text. Port 0 means that the text names no port, and an empty
// display or user means that the part is absent. uriOnly is the printed URI without display name
// and header parameters, in the form the class chooses, which may differ from the input.
void TestAddress::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("uriOnly");

    QTest::newRow("plain") << "sip:alice@atlanta.com" << "" << "alice" << "atlanta.com" << 0 << "sip:alice@atlanta.com";
    QTest::newRow("sips with port") << "sips:bob@biloxi.com:5061" << "" << "bob" << "biloxi.com" << 5061
                                    << "sips:bob@biloxi.com:5061";
    // The tag stands after the closing angle bracket, so it belongs to the header and not to the
    // URI, and uriOnly leaves it out.
    QTest::newRow("quoted display name") << "\"Alice Liddell\" <sip:alice@atlanta.com>;tag=1928301774"
                                         << "Alice Liddell" << "alice" << "atlanta.com" << 0 << "sip:alice@atlanta.com";
    // Without the C++ escaping the name reads "A \"B\" C". The backslashes are part of the quoting
    // and disappear from the parsed name.
    QTest::newRow("escaped quote in name") << "\"A \\\"B\\\" C\" <sip:c@d.org>" << "A \"B\" C" << "c" << "d.org" << 0
                                           << "sip:c@d.org";
    QTest::newRow("token display name") << "Bob Smith <sip:bob@b.org>" << "Bob Smith" << "bob" << "b.org" << 0
                                        << "sip:bob@b.org";
    // RFC 4475 style: escaped characters in the user part decode.
    QTest::newRow("escaped user") << "sip:%61lice@atlanta.com;transport=TCP" << "" << "alice" << "atlanta.com" << 0
                                  << "sip:alice@atlanta.com;transport=TCP";
    // The user is held decoded as "a b", and the blank is escaped again on printing because a URI
    // can't contain one.
    QTest::newRow("escaped space in user") << "sip:a%20b@example.com" << "" << "a b" << "example.com" << 0
                                           << "sip:a%20b@example.com";
    // Before the @ a semicolon is an ordinary character of the user part. A parser that looked for
    // parameters first would cut the user at "+1-555".
    QTest::newRow("user unreserved chars") << "sip:+1-555;ext=2@example.com" << "" << "+1-555;ext=2" << "example.com" << 0
                                           << "sip:+1-555;ext=2@example.com";
    // The brackets only separate the address from the port, so the host is returned without them
    // and they are put back on printing.
    QTest::newRow("ipv6") << "sip:[2001:db8::10]:5070" << "" << "" << "2001:db8::10" << 5070 << "sip:[2001:db8::10]:5070";
    QTest::newRow("ipv6 with ipv4 tail") << "sip:user@[::ffff:192.0.2.1]" << "" << "user" << "::ffff:192.0.2.1" << 0
                                         << "sip:user@[::ffff:192.0.2.1]";
    QTest::newRow("ipv4") << "sip:192.0.2.4:5060" << "" << "" << "192.0.2.4" << 5060 << "sip:192.0.2.4:5060";
    // "lr" has no value and must not gain an equals sign when it is printed.
    QTest::newRow("params and headers") << "sip:carol@chicago.com;lr;maddr=10.1.1.1?Subject=hi&Priority=urgent" << ""
                                        << "carol" << "chicago.com" << 0
                                        << "sip:carol@chicago.com;lr;maddr=10.1.1.1?Subject=hi&Priority=urgent";
    // The password is not part of the user name, yet it survives in the printed URI.
    QTest::newRow("password") << "sip:alice:secretword@atlanta.com" << "" << "alice" << "atlanta.com" << 0
                              << "sip:alice:secretword@atlanta.com";
    // Only the scheme is put into lower case. User and host are returned as written, although
    // hosts compare without regard to case.
    QTest::newRow("upper case scheme") << "SIP:Alice@Atlanta.COM" << "" << "Alice" << "Atlanta.COM" << 0
                                       << "sip:Alice@Atlanta.COM";
    QTest::newRow("white space around") << "  sip:a@b.c  " << "" << "a" << "b.c" << 0 << "sip:a@b.c";
    // RFC 3966: a gateway's calling number. The number is the user part, without the visual
    // separators that carry no meaning; there is no host.
    QTest::newRow("tel global") << "tel:+15551234567" << "" << "+15551234567" << "" << 0 << "tel:+15551234567";
    QTest::newRow("tel name-addr") << "\"+1 555 123 4567\" <tel:+15551234567>;tag=gw7" << "+1 555 123 4567"
                                   << "+15551234567" << "" << 0 << "tel:+15551234567";
    // "+1-212-555-0100" becomes "+12125550100" in both the user and the printed URI, while the ext
    // parameter is kept.
    QTest::newRow("tel separators and ext") << "<TEL:+1-212-555-0100;ext=12>" << "" << "+12125550100" << "" << 0
                                            << "tel:+12125550100;ext=12";
    QTest::newRow("tel escaped plus") << "tel:%2B33612345678" << "" << "+33612345678" << "" << 0 << "tel:+33612345678";
    QTest::newRow("tel local with context") << "tel:7042;phone-context=example.com" << "" << "7042" << "" << 0
                                            << "tel:7042;phone-context=example.com";
    // The user holds a plain #, but a # in a URI starts a fragment, so it is printed as %23.
    QTest::newRow("tel service code") << "tel:*21#;phone-context=+49" << "" << "*21#" << "" << 0
                                      << "tel:*21%23;phone-context=+49";
}

void TestAddress::parse() {
    QFETCH(QString, text);
    auto address = Address::parse(text.toStdString());
    QVERIFY2(address, qPrintable(text));
    // QTEST compares with the named column of the current row, so these names must match the ones
    // in parse_data.
    QTEST(QString::fromStdString(address->getDisplayName()), "display");
    QTEST(QString::fromStdString(address->getUsername()), "user");
    QTEST(QString::fromStdString(address->getDomain()), "host");
    QTEST(address->getPort(), "port");
    QTEST(QString::fromStdString(address->asStringUriOnly()), "uriOnly");
}

// Texts for which parse must return null, each broken in one particular way, so a failing row
// names the rule that was loosened.
void TestAddress::invalid_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("no scheme") << "alice@atlanta.com";
    QTest::newRow("other scheme") << "http://atlanta.com";
    QTest::newRow("tel without number") << "tel:";
    QTest::newRow("tel plus alone") << "tel:+";
    // A plus is allowed only as the first character of the number.
    QTest::newRow("tel plus inside") << "tel:1+2";
    QTest::newRow("tel letters in global number") << "tel:+1555CALLME";
    QTest::newRow("tel with host") << "tel:+15551234567@gw.example.com";
    QTest::newRow("tel empty parameter") << "tel:+1555;;ext=1";
    QTest::newRow("no host") << "sip:alice@";
    QTest::newRow("empty user") << "sip:@atlanta.com";
    QTest::newRow("bad escape") << "sip:al%zzice@atlanta.com";
    // An escape needs two hex digits, but after the 4 comes the @.
    QTest::newRow("truncated escape") << "sip:alice%4@atlanta.com";
    QTest::newRow("space in user") << "sip:al ice@atlanta.com";
    // The largest port is 65535.
    QTest::newRow("port too big") << "sip:alice@atlanta.com:70000";
    QTest::newRow("port not a number") << "sip:alice@atlanta.com:50a";
    QTest::newRow("empty port") << "sip:alice@atlanta.com:";
    QTest::newRow("unclosed ipv6") << "sip:[2001:db8::1";
    QTest::newRow("bad ipv6") << "sip:[2001:db8:::1]";
    // Without brackets there is no telling where the address ends and a port begins.
    QTest::newRow("ipv6 without brackets") << "sip:2001:db8::1";
    QTest::newRow("host with underscore") << "sip:a@bad_host.com";
    QTest::newRow("label starting with dash") << "sip:a@-bad.com";
    QTest::newRow("unclosed angle") << "\"A\" <sip:a@b.com";
    QTest::newRow("unclosed quote") << "\"A <sip:a@b.com>";
    QTest::newRow("junk after angle") << "<sip:a@b.com> junk";
    QTest::newRow("empty parameter") << "sip:a@b.com;;lr";
    // A URI header needs an equals sign, unlike a URI parameter, where "lr" alone is valid.
    QTest::newRow("header without value") << "sip:a@b.com?Subject";
    QTest::newRow("scheme only") << "sip:";
}

void TestAddress::invalid() {
    QFETCH(QString, text);
    QVERIFY2(!Address::parse(text.toStdString()), qPrintable(text));
}

void TestAddress::printsParsableText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("display and tag") << "\"Alice \\\"A\\\"\" <sip:alice@atlanta.com>;tag=88";
    // The decoded user is "a@b". Printed without the escape, the text would have two @ signs and
    // no longer name the same user.
    QTest::newRow("escaped user") << "sip:a%40b@c.org";
    QTest::newRow("ipv6") << "<sips:[::1]:5061;transport=tls>";
    // The name must stay in quotes when printed, or its "<b>" would be read as the URI.
    QTest::newRow("angle in display name") << "\"a<b>c\" <sip:x@y.org>;tag=1";
    // If the quotes were lost, "b=c" would turn into a parameter of its own.
    QTest::newRow("quoted semicolon in param") << "<sip:x@y.org>;info=\"a;b=c\";tag=2";
    // The colons and brackets of an IPv6 address in a header parameter must be read without quotes
    // around them.
    QTest::newRow("host param") << "<sip:x@y.org>;received=[2001:db8::1]";
}

void TestAddress::printsParsableText() {
    // Faults caught: a printed form that does not parse back to the same address.
    QFETCH(QString, text);
    auto first = Address::parse(text.toStdString());
    QVERIFY(first);
    auto second = Address::parse(first->asString());
    QVERIFY2(second, first->asString().c_str());
    // Compares the two printed forms with each other and not with the input, because the first
    // parse may normalise the text. From then on, printing must change nothing.
    QCOMPARE(second->asString(), first->asString());
    QCOMPARE(second->getDisplayName(), first->getDisplayName());
    QCOMPARE(second->getUsername(), first->getUsername());
    QVERIFY(second->equal(first));
}

void TestAddress::transport() {
    auto sip = Address::parse("sip:a@b.com");
    // A sip address without a transport parameter counts as UDP.
    QCOMPARE(sip->getTransport(), TransportType::Udp);
    sip->setTransport(TransportType::Tls);
    QCOMPARE(sip->getTransport(), TransportType::Tls);
    QCOMPARE(sip->asStringUriOnly(), std::string("sip:a@b.com;transport=tls"));
    // UDP is the default, so setting it removes the parameter instead of writing transport=udp.
    sip->setTransport(TransportType::Udp);
    QCOMPARE(sip->asStringUriOnly(), std::string("sip:a@b.com"));
    // The sips scheme implies TLS without any parameter.
    QCOMPARE(Address::parse("sips:a@b.com")->getTransport(), TransportType::Tls);
    // The value of the parameter is matched without regard to case.
    QCOMPARE(Address::parse("sip:a@b.com;transport=TCP")->getTransport(), TransportType::Tcp);
    // A clone is independent.
    auto original = Address::parse("sip:a@b.com");
    auto copy = original->clone();
    copy->setTransport(TransportType::Tls);
    QCOMPARE(original->getTransport(), TransportType::Udp);
}

// Two levels of comparison. weakEqual looks at user, host and port, and these rows show differing
// parameters and headers leaving it true. equal takes those into account as well, so no row is
// equal without being weakly equal.
void TestAddress::comparison_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("weak");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << "sip:a@b.com" << "sip:a@b.com" << true << true;
    QTest::newRow("host case") << "sip:a@B.COM" << "sip:a@b.com" << true << true;
    QTest::newRow("user case matters") << "sip:A@b.com" << "sip:a@b.com" << false << false;
    QTest::newRow("escaped equals plain") << "sip:%61@b.com" << "sip:a@b.com" << true << true;
    // A transport present on one side only makes the addresses unequal, whereas the next row shows
    // that an ordinary parameter such as foo may be missing from the other side.
    QTest::newRow("transport only in one") << "sip:a@b.com;transport=tcp" << "sip:a@b.com" << true << false;
    QTest::newRow("other param only in one") << "sip:a@b.com;foo=1" << "sip:a@b.com" << true << true;
    // A written 5060 is not the same as no port, although it is the usual SIP port: 5060 is
    // compared with 0.
    QTest::newRow("different port") << "sip:a@b.com:5060" << "sip:a@b.com" << false << false;
    QTest::newRow("display name ignored") << "\"X\" <sip:a@b.com>" << "sip:a@b.com" << true << true;
    // A header on one side only counts as a difference, unlike an ordinary parameter.
    QTest::newRow("different header") << "sip:a@b.com?subject=x" << "sip:a@b.com" << true << false;
    QTest::newRow("repeated parameter") << "sip:a@b.example;x=1;x=2" << "sip:a@b.example;x=1;x=2" << true << true;
    // The first x is 1 on both sides, so a comparison that looked up only the first value of each
    // name would wrongly find these equal.
    QTest::newRow("repeated parameter, other second value")
        << "sip:a@b.example;x=1;x=2" << "sip:a@b.example;x=1;x=3" << true << false;
    // Parameter values compare without regard to case, also for each repetition: A with a, then b
    // with B.
    QTest::newRow("repeated parameter, case of value") << "sip:a@b.example;x=A;x=b" << "sip:a@b.example;x=a;x=B" << true << true;
    QTest::newRow("repeated header") << "sip:a@b.example?h=1&h=2" << "sip:a@b.example?h=1&h=2" << true << true;
    QTest::newRow("tel separators ignored") << "tel:+1-555-0100" << "tel:+15550100" << true << true;
    // The same number under two schemes is not the same address, not even weakly, since the tel
    // form has no host.
    QTest::newRow("tel is no sip number") << "tel:+15550100" << "sip:+15550100@gw.example.com" << false << false;
    // Repeated headers are compared in sequence, so the same two values in another order are not
    // equal.
    QTest::newRow("repeated header, other order") << "sip:a@b.example?h=1&h=2" << "sip:a@b.example?h=2&h=1" << true << false;
}

void TestAddress::comparison() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    auto first = Address::parse(a.toStdString());
    auto second = Address::parse(b.toStdString());
    QVERIFY(first && second);
    QTEST(first->weakEqual(second), "weak");
    QTEST(first->equal(second), "equal");
    // The second call swaps the operands, because a comparison that walks only its own parameters
    // could give different answers in the two directions.
    QTEST(second->equal(first), "equal");
    // A null argument is a valid call and compares as different.
    QVERIFY(!first->weakEqual(nullptr));
}

// clean() removes the URI parameter, the URI header and the header parameter (transport, x and tag
// here) and keeps the display name, user and host.
void TestAddress::cleanDropsParameters() {
    auto address = Address::parse("\"N\" <sip:a@b.com;transport=tls?x=y>;tag=1");
    address->clean();
    QCOMPARE(address->asString(), std::string("\"N\" <sip:a@b.com>"));
}

void TestAddress::quotedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("value");
    // The first '<' used to be taken as the start of the URI even inside the quotes.
    QTest::newRow("angle in name") << "\"Sales <EU>\" <sip:sales@example.org>" << "Sales <EU>"
                                   << "sip:sales@example.org" << "" << "";
    // There is no blank between the closing quote and the angle bracket, so the end of the name
    // has to be found by its quote.
    QTest::newRow("semicolon and angle in name") << "\"a;b <c>\"<sip:c@d.org>;tag=9" << "a;b <c>" << "sip:c@d.org"
                                                 << "tag" << "9";
    // A quoted ';' in a parameter value does not start another parameter.
    QTest::newRow("quoted semicolon") << "<sip:c@d.org>;info=\"x;y\";tag=7" << "" << "sip:c@d.org" << "info"
                                      << "x;y";
    // The value reads say "hi": the outer quotes and the backslashes are taken off.
    QTest::newRow("escaped quote in value") << "<sip:c@d.org>;q=\"say \\\"hi\\\"\"" << "" << "sip:c@d.org" << "q"
                                            << "say \"hi\"";
    // Blanks around the semicolon and the equals sign belong to neither the name nor the value.
    QTest::newRow("blanks around params") << "<sip:c@d.org> ; tag = 5" << "" << "sip:c@d.org" << "tag" << "5";
}

void TestAddress::quotedText() {
    QFETCH(QString, text);
    auto address = Address::parse(text.toStdString());
    QVERIFY2(address, qPrintable(text));
    QTEST(QString::fromStdString(address->getDisplayName()), "display");
    QTEST(QString::fromStdString(address->asStringUriOnly()), "uri");
    QFETCH(QString, param);
    // Rows that are only about the display name leave param empty and skip this check.
    if (!param.isEmpty())
        QTEST(QString::fromStdString(address->getParam(param.toStdString())), "value");
    // The parsed text must also survive printing, so the quotes and escapes removed by the parser
    // have to be put back.
    auto again = Address::parse(address->asString());
    QVERIFY2(again, address->asString().c_str());
    QCOMPARE(again->asString(), address->asString());
}

void TestAddress::lineBreaksRefused() {
    // A line break in a display name or parameter would end the header it is printed in.
    QVERIFY(!Address::parse("\"a\r\nVia: x\" <sip:a@b.org>"));
    QVERIFY(!Address::parse("\"a\nb\" <sip:a@b.org>"));
    QVERIFY(!Address::parse("<sip:a@b.org>;p=\"x\r\ny\""));
    // The quote is never closed, so the end of the value can't be found.
    QVERIFY(!Address::parse("<sip:a@b.org>;p=\"unclosed"));
    // A parameter must have a name.
    QVERIFY(!Address::parse("<sip:a@b.org>;=x"));
    auto address = Address::parse("\"Good\" <sip:a@b.org>");
    // A refused setter returns false and leaves the old value in place, as the next line checks.
    QVERIFY(!address->setDisplayName("Bad\r\nContact: <sip:evil@x.org>"));
    QCOMPARE(address->getDisplayName(), std::string("Good"));
    QVERIFY(!address->setParam("p", "a\nb"));
    // A parameter's name can't be quoted as its value can, so a blank in it is refused.
    QVERIFY(!address->setParam("bad name", "x"));
    QVERIFY(!address->hasParam("p"));
    // Whatever the refused calls were given, the printed address must still fit on one header
    // line.
    QVERIFY(address->asString().find_first_of("\r\n") == std::string::npos);
}

// The value is used twice, as a header parameter and as a URI parameter. The two have different
// syntax, so each row tests two ways of protecting the same characters.
void TestAddress::setParamsPrintParsably_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("value");
    QTest::newRow("semicolon value") << "" << "a;b";
    QTest::newRow("blank value") << "x" << "two words";
    // After C++ unescaping, the name is q followed by a quote and a backslash, and the value is a
    // quote and a backslash. Both characters have a meaning inside a quoted string and need
    // escaping there.
    QTest::newRow("quote and backslash") << "q\"\\" << "\"\\";
    QTest::newRow("comma") << "A, B" << "1,2";
    // The value is a whole address in angle brackets. Printed raw, it could be taken for the
    // address itself.
    QTest::newRow("angle") << "<x>" << "<sip:z@y.org>";
}

void TestAddress::setParamsPrintParsably() {
    // Values set through the API used to be printed raw, so the text did not parse back.
    QFETCH(QString, display);
    QFETCH(QString, value);
    auto address = Address::parse("sip:a@b.org");
    QVERIFY(address->setDisplayName(display.toStdString()));
    QVERIFY(address->setParam("p", value.toStdString()));
    // The return value is not looked at here; getUriParam at the end shows whether the value was
    // taken and printed properly.
    address->setUriParam("u", value.toStdString());
    auto again = Address::parse(address->asString());
    QVERIFY2(again, address->asString().c_str());
    // Compares with the strings that were set, not with the first address, so a value altered by a
    // setter is noticed too.
    QCOMPARE(again->getDisplayName(), display.toStdString());
    QCOMPARE(again->getParam("p"), value.toStdString());
    QCOMPARE(again->getUriParam("u"), value.toStdString());
}

// The test needs no GUI, so its main() creates just a QCoreApplication.
QTEST_GUILESS_MAIN(TestAddress)
#include "tst_Address.moc"
