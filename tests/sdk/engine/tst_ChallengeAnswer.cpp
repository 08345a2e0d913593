// Digest answers of the engine line: the RFC 2617 and RFC 7616 vectors, which stored credential
// answers a challenge, and when a challenge is answered again (one try per secret, stale nonces,
// a 401 and a 407 together). Challenges are hand-written wire text.
#include "sdk/engine/ChallengeAnswer.h"

#include <QTest>

using namespace tavrel;

namespace {

// A final answer to alice's REGISTER as a registrar or proxy writes it, one challenge header
// per value.
SipMessage challenge(int code, const std::vector<std::string> &authenticate) {
    const std::string header = code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    std::string text = "SIP/2.0 " + std::to_string(code) + (code == 407 ? " Proxy Authentication Required" : " Unauthorized") +
                       "\r\n"
                       "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK776asdhds\r\n"
                       "From: <sip:alice@example.org>;tag=1928301774\r\n"
                       "To: <sip:alice@example.org>;tag=a6c85cf\r\n"
                       "Call-ID: a84b4c76e66710@pc33.example.org\r\n"
                       "CSeq: 1 REGISTER\r\n";
    for (const auto &value : authenticate)
        text += header + ": " + value + "\r\n";
    text += "Content-Length: 0\r\n\r\n";
    auto message = SipMessage::parse(text);
    Q_ASSERT(message);
    return *message;
}

SipMessage challenge(int code, const std::string &authenticate) {
    return challenge(code, std::vector<std::string>{authenticate});
}

SipMessage registerRequest() {
    return *SipMessage::parse("REGISTER sip:example.org SIP/2.0\r\n"
                              "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bKnashds7\r\n"
                              "From: <sip:alice@example.org>;tag=1928301774\r\n"
                              "To: <sip:alice@example.org>\r\n"
                              "Call-ID: a84b4c76e66710@pc33.example.org\r\n"
                              "CSeq: 2 REGISTER\r\n"
                              "Content-Length: 0\r\n\r\n");
}

ChallengeAnswer::Keyring alicesKeyring(int64_t generation = 1) {
    ChallengeAnswer::Keyring keyring;
    keyring.user = "alice";
    keyring.domain = "example.org";
    keyring.generation = generation;
    keyring.credentials.push_back({"alice", "", "secret", "", "", "", ""});
    return keyring;
}

// A parameter of an Authorization value, quotes removed.
std::string param(const std::string &authorization, const std::string &name) {
    return DigestAuth::parseAuthorization(authorization)[name];
}

} // namespace

class TestChallengeAnswer : public QObject {
    Q_OBJECT

private slots:
    void rfcVectors_data();
    void rfcVectors();
    void credentialChosen_data();
    void credentialChosen();
    void oneTryPerSecret();
    void staleNonceRetriedTwice();
    void registrarAndProxyTogether();
    void unanswerableChallenges_data();
    void unanswerableChallenges();
    void everyChallengeAnswered_data();
    void everyChallengeAnswered();
    void secondProxyJoinsTheFirst();
    void dialogRequestsAnswerTheirOwnChallenge();
};

void TestChallengeAnswer::rfcVectors_data() {
    QTest::addColumn<QString>("authenticate");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("userid");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("ha1");
    QTest::addColumn<QString>("cnonce");
    QTest::addColumn<QString>("response");
    const QString rfc2617 = QStringLiteral(
        "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
        "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
    // RFC 2617 section 3.5.
    QTest::newRow("RFC 2617, password") << rfc2617 << "Mufasa" << "" << "Circle Of Life" << "" << "0a4f113b"
                                        << "6629fae49393a05397450978507c4ef1";
    // The same with HA1 = MD5("Mufasa:testrealm@host.com:Circle Of Life") stored instead.
    QTest::newRow("RFC 2617, stored HA1") << rfc2617 << "Mufasa" << "" << "" << "939e7578ed9e3c518a452acee763bce9"
                                          << "0a4f113b" << "6629fae49393a05397450978507c4ef1";
    // An authentication user ID: the digest names it and HA1 is computed over it, not the user.
    QTest::newRow("RFC 2617, auth user ID") << rfc2617 << "alice" << "Mufasa" << "Circle Of Life" << "" << "0a4f113b"
                                            << "6629fae49393a05397450978507c4ef1";
    const QString rfc7616 = QStringLiteral(
        "Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=%1, "
        "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
        "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"");
    const QString cnonce = QStringLiteral("f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
    // RFC 7616 section 3.9.1.
    QTest::newRow("RFC 7616, MD5") << rfc7616.arg(QStringLiteral("MD5")) << "Mufasa" << "" << "Circle of Life" << ""
                                   << cnonce << "8ca523f5e9506fed4657c9700eebdbec";
    QTest::newRow("RFC 7616, SHA-256") << rfc7616.arg(QStringLiteral("SHA-256")) << "Mufasa" << "" << "Circle of Life"
                                       << "" << cnonce
                                       << "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1";
}

// The answer's response digest as the RFCs compute it, and the name it gives.
void TestChallengeAnswer::rfcVectors() {
    QFETCH(QString, authenticate);
    QFETCH(QString, username);
    QFETCH(QString, userid);
    QFETCH(QString, password);
    QFETCH(QString, ha1);
    QFETCH(QString, cnonce);
    QFETCH(QString, response);
    const auto parsed = DigestAuth::parseChallenge(authenticate.toStdString());
    QVERIFY(parsed);
    const ChallengeAnswer::Credential credential{username.toStdString(), userid.toStdString(), password.toStdString(),
                                                 ha1.toStdString(), "", "", ""};
    const std::string value =
        ChallengeAnswer::answer(*parsed, credential, "GET", "/dir/index.html", 1, cnonce.toStdString()).value_or("");
    QCOMPARE(QString::fromStdString(param(value, "response")), response);
    QCOMPARE(param(value, "username"), std::string("Mufasa"));
    QCOMPARE(param(value, "nc"), std::string("00000001"));
    QCOMPARE(param(value, "qop"), std::string("auth"));
    QCOMPARE(param(value, "uri"), std::string("/dir/index.html"));
    QCOMPARE(param(value, "opaque"), parsed->opaque);
}

void TestChallengeAnswer::credentialChosen_data() {
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<int>("chosen"); // index in the keyring below, -1 none
    QTest::addColumn<QString>("skip"); // credentials left out, by index, as digits
    // 0: bob's; 1: alice's for another realm; 2: alice's for another domain; 3: alice's without
    // a secret; 4: alice's SHA-256 HA1; 5: alice's password for any realm.
    QTest::newRow("password for any realm") << "MD5" << 5 << "";
    QTest::newRow("HA1 of the challenge's algorithm") << "SHA-256" << 4 << "";
    QTest::newRow("HA1 of another algorithm skipped") << "MD5" << -1 << "5";
    QTest::newRow("none of alice's fits") << "SHA-256" << -1 << "45";
}

void TestChallengeAnswer::credentialChosen() {
    QFETCH(QString, algorithm);
    QFETCH(int, chosen);
    QFETCH(QString, skip);
    const std::vector<ChallengeAnswer::Credential> all{
        {"bob", "", "bobpw", "", "", "", ""},
        {"alice", "", "pw-other-realm", "", "", "other.example.org", ""},
        {"alice", "", "pw-other-domain", "", "", "", "other.example.org"},
        {"alice", "", "", "", "", "example.org", ""},
        {"alice", "", "", "0123456789abcdef", "SHA-256", "example.org", "example.org"},
        {"alice", "", "alicepw", "", "", "", "example.org"},
    };
    ChallengeAnswer::Keyring keyring = alicesKeyring();
    keyring.credentials.clear();
    std::vector<int> indexes;
    for (int i = 0; i < int(all.size()); ++i)
        if (!skip.contains(QString::number(i))) {
            keyring.credentials.push_back(all[size_t(i)]);
            indexes.push_back(i);
        }
    DigestAuth::Challenge c;
    c.realm = "example.org";
    c.nonce = "n";
    c.algorithm = algorithm.toStdString();
    const auto *credential = ChallengeAnswer::choose(keyring, c);
    QCOMPARE(credential ? indexes[size_t(credential - keyring.credentials.data())] : -1, chosen);
}

// A request that carried the credential's answer and is challenged again (a new nonce, not
// stale) means a wrong secret: no second try, until the store changes.
void TestChallengeAnswer::oneTryPerSecret() {
    ChallengeAnswer auth;
    SipMessage first = registerRequest();
    auth.authorize(first, alicesKeyring());
    QVERIFY(first.header("Authorization").empty()); // nothing to answer yet

    QCOMPARE(auth.take(challenge(401, R"(Digest realm="example.org", nonce="n1", qop="auth")"), alicesKeyring()),
             ChallengeAnswer::Outcome::Answer);
    SipMessage second = registerRequest();
    auth.authorize(second, alicesKeyring());
    const std::string answer = second.header("Authorization");
    QCOMPARE(param(answer, "nonce"), std::string("n1"));
    QCOMPARE(param(answer, "nc"), std::string("00000001"));
    QCOMPARE(param(answer, "uri"), std::string("sip:example.org"));
    QCOMPARE(param(answer, "username"), std::string("alice"));
    QVERIFY(second.header("Proxy-Authorization").empty());

    QCOMPARE(auth.take(challenge(401, R"(Digest realm="example.org", nonce="n2", qop="auth")"), alicesKeyring()),
             ChallengeAnswer::Outcome::Exhausted);
    QVERIFY(!auth.canAnswer(alicesKeyring()));
    // The application stored a credential since: that one is tried.
    QVERIFY(auth.canAnswer(alicesKeyring(2)));
    SipMessage third = registerRequest();
    auth.authorize(third, alicesKeyring(2));
    QCOMPARE(param(third.header("Authorization"), "nonce"), std::string("n2"));
    // Answered with the new store and challenged again: exhausted again.
    QCOMPARE(auth.take(challenge(401, R"(Digest realm="example.org", nonce="n3")"), alicesKeyring(2)),
             ChallengeAnswer::Outcome::Exhausted);

    // A request that went out without an answer (after a reset) is answered again.
    auth.reset();
    SipMessage fresh = registerRequest();
    auth.authorize(fresh, alicesKeyring(2));
    QVERIFY(fresh.header("Authorization").empty());
    QCOMPARE(auth.take(challenge(401, R"(Digest realm="example.org", nonce="n4")"), alicesKeyring(2)),
             ChallengeAnswer::Outcome::Answer);
    // No credential at all for the realm's user: nothing to answer with.
    ChallengeAnswer none;
    ChallengeAnswer::Keyring bobs = alicesKeyring();
    bobs.user = "bob";
    QCOMPARE(none.take(challenge(401, R"(Digest realm="example.org", nonce="n5")"), bobs),
             ChallengeAnswer::Outcome::Exhausted);
}

// stale=true says the secret was right and only the nonce old: answered again, at most twice
// in a row; a success allows it again. The nonce count restarts with each new nonce and
// grows with each request answering the same one.
void TestChallengeAnswer::staleNonceRetriedTwice() {
    ChallengeAnswer auth;
    const auto keyring = alicesKeyring();
    QCOMPARE(auth.take(challenge(401, R"(Digest realm="example.org", nonce="n1", qop="auth")"), keyring),
             ChallengeAnswer::Outcome::Answer);
    SipMessage request = registerRequest();
    auth.authorize(request, keyring);
    SipMessage refresh = registerRequest();
    auth.authorize(refresh, keyring);
    QCOMPARE(param(refresh.header("Authorization"), "nc"), std::string("00000002"));
    const char *stale = R"(Digest realm="example.org", nonce="n%1", qop="auth", stale=TRUE)";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2; ++i) {
            const std::string header = QString::fromLatin1(stale).arg(round * 10 + i + 2).toStdString();
            QCOMPARE(auth.take(challenge(401, header), keyring), ChallengeAnswer::Outcome::Answer);
            SipMessage again = registerRequest();
            auth.authorize(again, keyring);
            QCOMPARE(param(again.header("Authorization"), "nc"), std::string("00000001"));
        }
        if (round == 0)
            auth.succeeded();
    }
    QCOMPARE(auth.take(challenge(401, R"(Digest realm="example.org", nonce="n99", stale=true)"), keyring),
             ChallengeAnswer::Outcome::Exhausted);
}

// A proxy's 407 after the registrar's 401 was answered: the next request answers both, each
// with its own header; a second 407 after that is not answered again.
void TestChallengeAnswer::registrarAndProxyTogether() {
    ChallengeAnswer auth;
    auto keyring = alicesKeyring();
    keyring.credentials.insert(keyring.credentials.begin(), {"alice", "", "proxypw", "", "", "proxy.example.net", ""});
    QCOMPARE(auth.take(challenge(401, R"(Digest realm="example.org", nonce="r1")"), keyring),
             ChallengeAnswer::Outcome::Answer);
    SipMessage second = registerRequest();
    auth.authorize(second, keyring);
    QCOMPARE(auth.take(challenge(407, R"(Digest realm="proxy.example.net", nonce="p1", algorithm=SHA-256)"), keyring),
             ChallengeAnswer::Outcome::Answer);
    QVERIFY(auth.lastFromProxy());
    SipMessage third = registerRequest();
    auth.authorize(third, keyring);
    QCOMPARE(param(third.header("Authorization"), "realm"), std::string("example.org"));
    QCOMPARE(param(third.header("Proxy-Authorization"), "realm"), std::string("proxy.example.net"));
    QCOMPARE(param(third.header("Proxy-Authorization"), "algorithm"), std::string("SHA-256"));
    QCOMPARE(param(third.header("Proxy-Authorization"), "response").size(), size_t(64));
    QCOMPARE(auth.take(challenge(407, R"(Digest realm="proxy.example.net", nonce="p2")"), keyring),
             ChallengeAnswer::Outcome::Exhausted);
}

void TestChallengeAnswer::unanswerableChallenges_data() {
    QTest::addColumn<QString>("authenticate");
    QTest::newRow("Basic") << "Basic realm=\"example.org\"";
    QTest::newRow("no nonce") << "Digest realm=\"example.org\"";
    QTest::newRow("unknown algorithm") << "Digest realm=\"example.org\", nonce=\"n\", algorithm=SHA-512-256";
}

void TestChallengeAnswer::unanswerableChallenges() {
    QFETCH(QString, authenticate);
    ChallengeAnswer auth;
    QCOMPARE(auth.take(challenge(401, authenticate.toStdString()), alicesKeyring()),
             ChallengeAnswer::Outcome::Unanswerable);
    SipMessage request = registerRequest();
    auth.authorize(request, alicesKeyring());
    QVERIFY(request.header("Authorization").empty());
}

void TestChallengeAnswer::everyChallengeAnswered_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("authenticate");
    QTest::addColumn<QStringList>("answered"); // realm/algorithm of each answer, in order
    QTest::newRow("two proxies in one 407")
        << 407
        << QStringList{R"(Digest realm="edge.example.net", nonce="e1")", R"(Digest realm="core.example.net", nonce="c1")"}
        << QStringList{"edge.example.net/MD5", "core.example.net/MD5"};
    QTest::newRow("an algorithm we lack listed first")
        << 401
        << QStringList{R"(Digest realm="example.org", nonce="n1", algorithm=SHA-512-256)",
                       R"(Digest realm="example.org", nonce="n2", algorithm=MD5)"}
        << QStringList{"example.org/MD5"};
    QTest::newRow("the strongest of a realm")
        << 401
        << QStringList{R"(Digest realm="example.org", nonce="n1", algorithm=MD5)",
                       R"(Digest realm="example.org", nonce="n2", algorithm=SHA-256)"}
        << QStringList{"example.org/SHA-256"};
    QTest::newRow("Basic beside Digest")
        << 401 << QStringList{R"(Basic realm="example.org")", R"(Digest realm="example.org", nonce="n1")"}
        << QStringList{"example.org/MD5"};
}

// Every challenge of the answer is answered, one header per realm; a list that starts with what
// we cannot compute is not refused for it.
void TestChallengeAnswer::everyChallengeAnswered() {
    QFETCH(int, code);
    QFETCH(QStringList, authenticate);
    QFETCH(QStringList, answered);
    std::vector<std::string> values;
    for (const auto &value : authenticate)
        values.push_back(value.toStdString());
    ChallengeAnswer auth;
    QCOMPARE(auth.take(challenge(code, values), alicesKeyring()), ChallengeAnswer::Outcome::Answer);
    SipMessage request = registerRequest();
    auth.authorize(request, alicesKeyring());
    QStringList got;
    for (const auto &value : request.headers(code == 407 ? "Proxy-Authorization" : "Authorization"))
        got << QString::fromStdString(param(value, "realm") + '/' + param(value, "algorithm"));
    QCOMPARE(got, answered);
}

// A second proxy challenges the request that answered the first: both are answered from then
// on; the first challenged again for the same answer is a refused secret.
void TestChallengeAnswer::secondProxyJoinsTheFirst() {
    ChallengeAnswer auth;
    const auto keyring = alicesKeyring();
    QCOMPARE(auth.take(challenge(407, R"(Digest realm="edge.example.net", nonce="e1")"), keyring),
             ChallengeAnswer::Outcome::Answer);
    SipMessage second = registerRequest();
    auth.authorize(second, keyring);
    QCOMPARE(auth.take(challenge(407, R"(Digest realm="core.example.net", nonce="c1")"), keyring),
             ChallengeAnswer::Outcome::Answer);
    SipMessage third = registerRequest();
    auth.authorize(third, keyring);
    const auto answers = third.headers("Proxy-Authorization");
    QCOMPARE(answers.size(), size_t(2));
    QCOMPARE(param(answers[0], "realm"), std::string("edge.example.net"));
    QCOMPARE(param(answers[1], "realm"), std::string("core.example.net"));
    QCOMPARE(auth.take(challenge(407, std::vector<std::string>{R"(Digest realm="core.example.net", nonce="c2")",
                                                           R"(Digest realm="edge.example.net", nonce="e2")"}),
                       keyring),
             ChallengeAnswer::Outcome::Exhausted);
}

// The requests of a call's dialog go out without answers once the INVITE was answered: a BYE
// challenged with a new nonce never carried this secret and is answered, and a re-INVITE
// challenged with the nonce already answered goes on counting (a server refuses a count it has
// seen, RFC 7616 section 3.4). Only a request that carried the answer and is challenged again
// means a wrong secret.
void TestChallengeAnswer::dialogRequestsAnswerTheirOwnChallenge() {
    ChallengeAnswer auth;
    const auto keyring = alicesKeyring();
    auto request = [](const std::string &method, int cseq) {
        return *SipMessage::parse(method + " sip:bob@192.0.2.20 SIP/2.0\r\n"
                                  "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK" + std::to_string(cseq) + "\r\n"
                                  "From: <sip:alice@example.org>;tag=1928301774\r\n"
                                  "To: <sip:bob@example.org>;tag=b0b\r\n"
                                  "Call-ID: dialog@pc33.example.org\r\n"
                                  "CSeq: " + std::to_string(cseq) + ' ' + method + "\r\n"
                                  "Content-Length: 0\r\n\r\n");
    };
    const char *first = R"(Digest realm="proxy.example.net", nonce="p1", qop="auth")";
    const char *second = R"(Digest realm="proxy.example.net", nonce="p2", qop="auth")";
    const SipMessage invite = request("INVITE", 1);
    QCOMPARE(auth.take(challenge(407, first), keyring, &invite), ChallengeAnswer::Outcome::Answer);
    SipMessage answered = request("INVITE", 2);
    auth.authorize(answered, keyring);
    QCOMPARE(param(answered.header("Proxy-Authorization"), "nc"), std::string("00000001"));

    const SipMessage bye = request("BYE", 3);
    QCOMPARE(auth.take(challenge(407, second), keyring, &bye), ChallengeAnswer::Outcome::Answer);
    SipMessage byeAnswered = request("BYE", 4);
    auth.authorize(byeAnswered, keyring);
    QCOMPARE(param(byeAnswered.header("Proxy-Authorization"), "nonce"), std::string("p2"));
    QCOMPARE(param(byeAnswered.header("Proxy-Authorization"), "nc"), std::string("00000001"));

    const SipMessage hold = request("INVITE", 5);
    QCOMPARE(auth.take(challenge(407, second), keyring, &hold), ChallengeAnswer::Outcome::Answer);
    SipMessage holdAnswered = request("INVITE", 6);
    auth.authorize(holdAnswered, keyring);
    QCOMPARE(param(holdAnswered.header("Proxy-Authorization"), "nonce"), std::string("p2"));
    QCOMPARE(param(holdAnswered.header("Proxy-Authorization"), "nc"), std::string("00000002"));

    // The answered BYE challenged again, not stale: the secret was refused.
    QCOMPARE(auth.take(challenge(407, R"(Digest realm="proxy.example.net", nonce="p3")"), keyring, &byeAnswered),
             ChallengeAnswer::Outcome::Exhausted);
}

QTEST_GUILESS_MAIN(TestChallengeAnswer)
#include "tst_ChallengeAnswer.moc"
