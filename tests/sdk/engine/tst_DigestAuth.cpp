/*
 * Checks DigestAuth against published results and against its own parsers. The known vectors pin
 * the hashing, first by calling response directly and then through a complete authorization
 * header. Other tests write challenge and authorization headers and parse them again, so that
 * quoting and unquoting must agree. Both writers return an optional that stays empty when a value
 * cannot be carried, and they can name the field at fault. Most tests start from a Challenge
 * filled in by hand, whose realm and nonce go into the answer.
 */
#include "sdk/engine/DigestAuth.h"

#include <QTest>

using tavrel::DigestAuth;
using namespace Qt::StringLiterals;

// The published examples of RFC 2617 (section 3.5) and RFC 7616 (section 3.9.1) are the
// reference: they were computed by others, so a fault in our hashing cannot hide behind them.
class TestDigestAuth : public QObject {
    Q_OBJECT

private slots:
    void rfcVectors_data();
    void rfcVectors();
    void authorizationNamesTheUserOfHa1();
    void parseChallenge();
    void valuesReadBackAsSent_data();
    void valuesReadBackAsSent();
    void valueThatCannotBeCarriedIsRefused_data();
    void valueThatCannotBeCarriedIsRefused();
};

void TestDigestAuth::rfcVectors_data() {
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("realm");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("nonce");
    QTest::addColumn<QString>("cnonce");
    QTest::addColumn<QString>("response");
    QTest::newRow("rfc 2617") << "MD5" << "Mufasa" << "testrealm@host.com" << "Circle Of Life" << "GET"
                              << "/dir/index.html" << "dcd98b7102dd2f0e8b11d0f600bfb0c093" << "0a4f113b"
                              << "6629fae49393a05397450978507c4ef1";
    // The password is spelled with a small "of" here and a capital "Of" in the row above. Each
    // response belongs to its own spelling, so the two must not be made alike.
    QTest::newRow("rfc 7616 md5") << "MD5" << "Mufasa" << "http-auth@example.org" << "Circle of Life" << "GET"
                                  << "/dir/index.html" << "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v"
                                  << "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"
                                  << "8ca523f5e9506fed4657c9700eebdbec";
    // Only the algorithm and the response differ from the row above, so a failure here alone
    // points to the choice of hash.
    QTest::newRow("rfc 7616 sha-256") << "SHA-256" << "Mufasa" << "http-auth@example.org" << "Circle of Life"
                                      << "GET" << "/dir/index.html"
                                      << "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v"
                                      << "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"
                                      << "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1";
}

void TestDigestAuth::rfcVectors() {
    QFETCH(QString, algorithm);
    QFETCH(QString, user);
    QFETCH(QString, realm);
    QFETCH(QString, password);
    QFETCH(QString, method);
    QFETCH(QString, uri);
    QFETCH(QString, nonce);
    QFETCH(QString, cnonce);
    DigestAuth::Challenge challenge;
    challenge.realm = realm.toStdString();
    challenge.nonce = nonce.toStdString();
    challenge.algorithm = algorithm.toStdString();
    // With qop set, the nonce count and cnonce enter the hash. Without it they would not, and no
    // row would match.
    challenge.qop = "auth";
    const std::string ha1 = DigestAuth::ha1(challenge.algorithm, user.toStdString(), challenge.realm, password.toStdString());
    // QTEST fetches the expected value from the "response" column itself, which is why that column
    // has no QFETCH above.
    QTEST(QString::fromStdString(DigestAuth::response(challenge, ha1, method.toStdString(), uri.toStdString(), "00000001",
                                                      cnonce.toStdString())),
          "response");
    // The count is passed as the number 1 here but as text above. The header must format it as
    // eight digits, 00000001, or the hash would differ.
    const auto fields = DigestAuth::parseAuthorization(DigestAuth::authorization(
        challenge, user.toStdString(), ha1, method.toStdString(), uri.toStdString(), 1, cnonce.toStdString())
                                                            .value_or(""));
    QTEST(QString::fromStdString(fields.at("response")), "response");
    QCOMPARE(fields.at("nc"), std::string("00000001"));
}

// The ha1 is handed over ready-made and the user name cannot be recovered from it, so the header
// has to take the name from its own argument. "0123" is enough because the response is not
// compared here.
void TestDigestAuth::authorizationNamesTheUserOfHa1() {
    DigestAuth::Challenge challenge;
    challenge.realm = "r";
    challenge.nonce = "n";
    const auto fields = DigestAuth::parseAuthorization(
        DigestAuth::authorization(challenge, "auth-1", "0123", "REGISTER", "sip:example.org", 1, "c").value_or(""));
    QCOMPARE(fields.at("username"), std::string("auth-1"));
    QCOMPARE(fields.at("uri"), std::string("sip:example.org"));
    // A challenge that offered no qop must not get one in the answer.
    QVERIFY(!fields.count("qop"));
}

// One header gathers the awkward forms: a comma inside quotes, an escaped quote, a list of qop
// values, an unquoted algorithm and a flag in capitals.
void TestDigestAuth::parseChallenge() {
    const auto c = DigestAuth::parseChallenge(
        "Digest realm=\"a, b\", nonce=\"x\\\"y\", qop=\"auth,auth-int\", algorithm=SHA-256, stale=TRUE, opaque=\"o\"");
    QVERIFY(c);
    QCOMPARE(c->realm, std::string("a, b"));
    // Four characters between the quotes, x\"y, come back as three because the backslash only
    // escapes.
    QCOMPARE(c->nonce, std::string("x\"y"));
    // Of the two values offered, the parser keeps the plain "auth".
    QCOMPARE(c->qop, std::string("auth"));
    QCOMPARE(c->algorithm, std::string("SHA-256"));
    QVERIFY(c->stale);
    QCOMPARE(c->opaque, std::string("o"));
    QVERIFY(!DigestAuth::parseChallenge("Basic realm=\"x\""));
    // Right scheme but no nonce: there is nothing to compute a response from, so the challenge is
    // refused.
    QVERIFY(!DigestAuth::parseChallenge("Digest realm=\"x\""));
}

void TestDigestAuth::valuesReadBackAsSent_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("quote") << QByteArray("a\"b");
    // Both the backslash and the quote need escaping. Escaping the quote alone would send a\\"b,
    // where the quote ends the value.
    QTest::newRow("escaped quote") << QByteArray("a\\\"b");
    // Written as it is, this backslash would escape the closing quote, and the value would run on
    // into the next field.
    QTest::newRow("backslash at the end") << QByteArray("a\\");
    // Unescaped, this would end the realm early and add a second nonce to the header.
    QTest::newRow("comma and equals") << QByteArray("x\", nonce=\"y");
    // Blanks at either end belong to the value and must not be trimmed. Tab is the one control
    // character that is carried; the refusal rows further down hold others.
    QTest::newRow("tab and blanks") << QByteArray(" a\tb ");
    // The literal is split because the "a" of "alm" is a hex digit and would otherwise be read as
    // part of the \xa9 escape.
    QTest::newRow("utf-8") << QByteArray("r\xc3\xa9" "alm");
    QTest::newRow("empty") << QByteArray("");
}

void TestDigestAuth::valuesReadBackAsSent() {
    // A realm holding \" or a user name holding " used to be written between quotes as they
    // were: the header read back without them, so the response answered for other values.
    QFETCH(QByteArray, value);
    const std::string text = value.toStdString();
    DigestAuth::Challenge challenge;
    challenge.realm = text;
    // The added letters keep the nonce and the opaque filled in the empty row and make the fields
    // differ, so a mix-up would show. The realm and the cnonce still end in the tested text, which
    // matters for the trailing backslash.
    challenge.nonce = text + "n";
    challenge.opaque = text + "o";
    challenge.qop = "auth";
    const auto header = DigestAuth::challengeHeader(challenge);
    QVERIFY(header);
    const auto back = DigestAuth::parseChallenge(*header);
    QVERIFY(back);
    QCOMPARE(back->realm, challenge.realm);
    QCOMPARE(back->nonce, challenge.nonce);
    QCOMPARE(back->opaque, challenge.opaque);
    QCOMPARE(back->qop, std::string("auth"));

    const std::string uri = "sip:" + text + "@example.org";
    const auto authorization = DigestAuth::authorization(challenge, text + "u", "0123", "REGISTER", uri, 1, "c" + text);
    QVERIFY(authorization);
    const auto fields = DigestAuth::parseAuthorization(*authorization);
    QCOMPARE(fields.at("username"), text + "u");
    QCOMPARE(fields.at("realm"), challenge.realm);
    QCOMPARE(fields.at("nonce"), challenge.nonce);
    QCOMPARE(fields.at("uri"), uri);
    QCOMPARE(fields.at("opaque"), challenge.opaque);
    QCOMPARE(fields.at("cnonce"), "c" + text);
    // The response is computed again from the plain values. Hashing their escaped form would give
    // another result as soon as a quote or backslash is present.
    QCOMPARE(fields.at("response"), DigestAuth::response(challenge, "0123", "REGISTER", uri, "00000001", "c" + text));
}

void TestDigestAuth::valueThatCannotBeCarriedIsRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("line feed in the user name") << u"username"_s << QByteArray("a\nb");
    QTest::newRow("carriage return in the realm") << u"realm"_s << QByteArray("a\rb");
    // The length is given because the constructor would otherwise stop at the NUL and leave a
    // plain "a", which is accepted.
    QTest::newRow("nul in the nonce") << u"nonce"_s << QByteArray("a\0b", 3);
    QTest::newRow("escape in the uri") << u"uri"_s << QByteArray("sip:a\x1b@b");
    QTest::newRow("delete in the opaque") << u"opaque"_s << QByteArray("a\x7f");
    // A blank is fine in a realm, as the rows above show, but not in the algorithm.
    QTest::newRow("blank in the algorithm") << u"algorithm"_s << QByteArray("MD5 x");
}

// Each row spoils a single field and gives the others ordinary values, so the name reported can
// only be the field under test.
void TestDigestAuth::valueThatCannotBeCarriedIsRefused() {
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    const std::string text = value.toStdString();
    DigestAuth::Challenge challenge;
    challenge.realm = field == u"realm"_s ? text : "r";
    challenge.nonce = field == u"nonce"_s ? text : "n";
    challenge.opaque = field == u"opaque"_s ? text : "o";
    if (field == u"algorithm"_s)
        challenge.algorithm = text;
    std::string refused;
    QVERIFY(!DigestAuth::authorization(challenge, field == u"username"_s ? text : "u", "0123", "REGISTER",
                                       field == u"uri"_s ? text : "sip:b", 1, "c", &refused));
    QCOMPARE(QString::fromStdString(refused), field);
    // The user name and the uri are not part of a challenge, so for those two rows challengeHeader
    // would have nothing to refuse.
    if (field != u"username"_s && field != u"uri"_s) {
        // Cleared so that the name left by the first call cannot satisfy the comparison after the
        // second.
        refused.clear();
        QVERIFY(!DigestAuth::challengeHeader(challenge, &refused));
        QCOMPARE(QString::fromStdString(refused), field);
    }
}

QTEST_GUILESS_MAIN(TestDigestAuth)
#include "tst_DigestAuth.moc"
