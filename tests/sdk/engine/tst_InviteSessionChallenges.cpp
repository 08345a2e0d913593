// The INVITE dialog under digest challenges (RFC 3261 section 22, RFC 2617, RFC 7616): credentials
// on the repeated request, a refused secret sent no more, stale nonces and two realms at once.
#include "tst_InviteSession.h"

void TestInviteSession::challengedInviteCarriesCredentials_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<QString>("userid"); // the authentication user ID; empty: alice
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("ha1");
    QTest::addColumn<QString>("expected"); // empty: computed from the cnonce (qop=auth)
    // MD5(MD5("alice:atlanta.example.com:secret") ":" nonce ":" MD5("INVITE:sip:bob@biloxi.example.com")),
    // worked out by hand.
    QTest::newRow("401, password")
        << 401 << u"Digest realm=\"atlanta.example.com\", nonce=\"84a4cc6f3082121f32b42a2187831a9e\", algorithm=MD5"_s
        << QString() << u"secret"_s << QString() << u"7a1f98d8d0bafe2bccaacb237341c34e"_s;
    QTest::newRow("401, stored HA1")
        << 401 << u"Digest realm=\"atlanta.example.com\", nonce=\"84a4cc6f3082121f32b42a2187831a9e\""_s << QString()
        << QString() << u"817bf6d2bab4a2a73b3eeef60ec517ac"_s << u"7a1f98d8d0bafe2bccaacb237341c34e"_s;
    // HA1 over the authentication user ID, not the SIP user.
    QTest::newRow("407, auth user ID")
        << 407 << u"Digest realm=\"biloxi.example.com\", nonce=\"ea9c8e88df84f1cec4341ae6cbe5a359\", algorithm=MD5"_s
        << u"alice-id"_s << u"secret"_s << QString() << u"d81e0199e6602dbbedc81bca85666fb4"_s;
    QTest::newRow("407, qop auth")
        << 407
        << u"Digest realm=\"biloxi.example.com\", qop=\"auth\", nonce=\"ea9c8e88df84f1cec4341ae6cbe5a359\", opaque=\"x1\""_s
        << QString() << u"secret"_s << QString() << QString();
}

// The INVITE goes again in the same dialog (Call-ID, From tag), with the next CSeq, a new
// branch and the digest answer (RFC 3261 section 22.2, RFC 2617 section 3.2.2).
void TestInviteSession::challengedInviteCarriesCredentials() {
    QFETCH(int, code);
    QFETCH(QString, challenge);
    QFETCH(QString, userid);
    QFETCH(QString, password);
    QFETCH(QString, ha1);
    QFETCH(QString, expected);
    WireEngine engine;
    auto session = aliceCalls(engine);
    const SipMessage invite = engine.requests.back();
    const std::string header = code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    const SipMessage refusal =
        bobAnswers(invite, code, "Unauthorized", header + ": " + challenge.toStdString() + "\r\n");
    QCOMPARE(session->receiveResponse(refusal), InviteSession::Exchange::Invite);
    QVERIFY(session->answerChallenge(
        refusal, alicesKeyring(password.toStdString(), ha1.toStdString(), userid.toStdString())));
    QCOMPARE(engine.requests.size(), size_t(2));
    const SipMessage again = engine.requests.back();
    QCOMPARE(again.method(), std::string("INVITE"));
    QCOMPARE(again.callId(), invite.callId());
    QCOMPARE(again.header("From"), invite.header("From"));
    QCOMPARE(again.header("To"), invite.header("To"));
    QCOMPARE(again.cseqNumber(), invite.cseqNumber() + 1);
    QVERIFY(branchOf(again) != branchOf(invite));
    QCOMPARE(again.body(), invite.body());
    const std::string authorization = again.header(code == 407 ? "Proxy-Authorization" : "Authorization");
    QVERIFY(authorization.rfind("Digest ", 0) == 0);
    QVERIFY(again.header(code == 407 ? "Authorization" : "Proxy-Authorization").empty());
    QCOMPARE(digestParam(authorization, "username"), userid.isEmpty() ? std::string("alice") : userid.toStdString());
    QCOMPARE(digestParam(authorization, "uri"), std::string("sip:bob@biloxi.example.com"));
    std::string response = expected.toStdString();
    if (response.empty()) {
        // qop=auth: recomputed here from the cnonce and nonce count the answer names.
        const std::string cnonce = digestParam(authorization, "cnonce");
        const std::string nc = digestParam(authorization, "nc");
        QVERIFY(!cnonce.empty());
        QCOMPARE(nc, std::string("00000001"));
        QCOMPARE(digestParam(authorization, "opaque"), std::string("x1"));
        response = md5(md5("alice:biloxi.example.com:secret") + ":ea9c8e88df84f1cec4341ae6cbe5a359:" + nc + ':' +
                       cnonce + ":auth:" + md5("INVITE:sip:bob@biloxi.example.com"));
    }
    QCOMPARE(digestParam(authorization, "response"), response);
    // The answer to the authorised INVITE is the one that confirms the dialog; its ACK carries
    // the INVITE's credentials (section 13.2.2.4).
    session->receiveResponse(bobAnswers(again, 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    QCOMPARE(engine.requests.back().header("CSeq"), std::to_string(again.cseqNumber()) + " ACK");
    QCOMPARE(engine.requests.back().header(code == 407 ? "Proxy-Authorization" : "Authorization"), authorization);
}

void TestInviteSession::challengedDialogRequestAnsweredOnce_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("code");
    QTest::newRow("BYE, proxy") << u"BYE"_s << 407;
    QTest::newRow("re-INVITE, proxy") << u"INVITE"_s << 407;
    QTest::newRow("re-INVITE, registrar") << u"INVITE"_s << 401;
    QTest::newRow("UPDATE, proxy") << u"UPDATE"_s << 407;
    QTest::newRow("INFO, registrar") << u"INFO"_s << 401;
}

// A request of the confirmed dialog that a proxy challenges goes again once with the answer
// (next CSeq, new branch, same body), and the answer to it is the one the call hears; the same
// challenge again is a refused secret. A re-INVITE's ACK carries its credentials.
void TestInviteSession::challengedDialogRequestAnsweredOnce() {
    QFETCH(QString, method);
    QFETCH(int, code);
    WireEngine engine;
    auto session = aliceCalls(engine);
    session->receiveResponse(bobAnswers(engine.requests.back(), 200, "OK", "Contact: <sip:bob@192.0.2.4>\r\n", "v=0\r\n"));
    const auto keyring = alicesKeyring("secret");
    if (method == u"BYE"_s)
        session->bye();
    else if (method == u"INVITE"_s)
        session->reInvite("v=0\r\ns=hold\r\n");
    else if (method == u"UPDATE"_s)
        session->update("v=0\r\ns=update\r\n");
    else
        session->infoDtmf('5');
    const SipMessage sent = engine.requests.back();
    QCOMPARE(QString::fromStdString(sent.method()), method);
    const std::string header = code == 407 ? "Proxy-Authenticate" : "WWW-Authenticate";
    const auto challenge = [&](const SipMessage &request, const std::string &nonce) {
        return wire("SIP/2.0 " + std::to_string(code) + (code == 407 ? " Proxy Authentication Required" : " Unauthorized") +
                    "\r\nVia: " + request.header("Via") + "\r\nFrom: " + request.header("From") +
                    "\r\nTo: " + request.header("To") + "\r\nCall-ID: " + request.callId() + "\r\nCSeq: " +
                    request.header("CSeq") + "\r\n" + header + ": Digest realm=\"biloxi.example.com\", nonce=\"" +
                    nonce + "\"\r\nContent-Length: 0\r\n\r\n");
    };
    QVERIFY(session->answerChallenge(challenge(sent, "d1"), keyring));
    const SipMessage again = engine.requests.back();
    QCOMPARE(again.method(), sent.method());
    QCOMPARE(again.cseqNumber(), sent.cseqNumber() + 1);
    QVERIFY(branchOf(again) != branchOf(sent));
    QCOMPARE(again.body(), sent.body());
    QCOMPARE(again.header("To"), sent.header("To"));
    const std::string authorization = again.header(code == 407 ? "Proxy-Authorization" : "Authorization");
    QCOMPARE(digestParam(authorization, "nonce"), std::string("d1"));
    QCOMPARE(digestParam(authorization, "uri"), again.requestUri());
    QCOMPARE(digestParam(authorization, "response"),
             md5(md5("alice:biloxi.example.com:secret") + ":d1:" + md5(sent.method() + ':' + again.requestUri())));
    if (method == u"INVITE"_s || method == u"UPDATE"_s)
        QVERIFY(session->awaitsAnswer(method == u"INVITE"_s ? InviteSession::Exchange::ReInvite
                                                            : InviteSession::Exchange::Update));
    if (method == u"INVITE"_s) {
        // Accepted: the ACK of its 2xx carries the re-INVITE's credentials.
        const SipMessage ok = wire("SIP/2.0 200 OK\r\nVia: " + again.header("Via") + "\r\nFrom: " +
                                   again.header("From") + "\r\nTo: " + again.header("To") + "\r\nCall-ID: " +
                                   again.callId() + "\r\nCSeq: " + again.header("CSeq") +
                                   "\r\nContact: <sip:bob@192.0.2.4>\r\nContent-Type: application/sdp\r\n"
                                   "Content-Length: 5\r\n\r\nv=0\r\n");
        QCOMPARE(session->receiveResponse(ok), InviteSession::Exchange::ReInvite);
        const SipMessage ack = engine.requests.back();
        QCOMPARE(ack.method(), std::string("ACK"));
        QCOMPARE(ack.cseqNumber(), again.cseqNumber());
        QCOMPARE(ack.header(code == 407 ? "Proxy-Authorization" : "Authorization"), authorization);
        return;
    }
    // Challenged again for the same answer: the secret was refused, nothing more goes out.
    const size_t count = engine.requests.size();
    QVERIFY(!session->answerChallenge(challenge(again, "d2"), keyring));
    QCOMPARE(engine.requests.size(), count);
}

// A second challenge of the same kind means the credential was refused: no third INVITE,
// unless the server only found the nonce stale or a credential was stored since. No
// credential, no answer.
void TestInviteSession::refusedCredentialIsNotSentAgain() {
    WireEngine engine;
    auto session = aliceCalls(engine);
    const auto keyring = alicesKeyring("secret");
    const auto challenge = [&](const std::string &extra) {
        return bobAnswers(engine.requests.back(), 401, "Unauthorized",
                          "WWW-Authenticate: Digest realm=\"atlanta.example.com\", nonce=\"n" +
                              std::to_string(engine.requests.size()) + '"' + extra + "\r\n");
    };
    ChallengeAnswer::Keyring empty = keyring;
    empty.credentials.clear();
    QVERIFY(!session->answerChallenge(challenge({}), empty));
    QVERIFY(session->answerChallenge(challenge({}), keyring));
    QVERIFY(session->answerChallenge(challenge(", stale=true"), keyring));
    QVERIFY(!session->answerChallenge(challenge({}), keyring));
    QCOMPARE(engine.requests.size(), size_t(3));
    // The other kind is answered once of its own.
    QVERIFY(session->answerChallenge(
        bobAnswers(engine.requests.back(), 407, "Proxy Authentication Required",
                   "Proxy-Authenticate: Digest realm=\"atlanta.example.com\", nonce=\"p1\"\r\n"),
        keyring));
    QVERIFY(!session->answerChallenge(
        bobAnswers(engine.requests.back(), 401, "Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n"), keyring));
    QCOMPARE(engine.requests.size(), size_t(4));
    QVERIFY(!session->answerChallenge(challenge({}), keyring));
    // The application stored another password since: that one is tried, once.
    const auto corrected = alicesKeyring("secret2", {}, {}, 2);
    QVERIFY(session->answerChallenge(challenge({}), corrected));
    QCOMPARE(digestParam(engine.requests.back().header("Authorization"), "nonce"), std::string("n4"));
    QVERIFY(!session->answerChallenge(challenge({}), corrected));
    QCOMPARE(engine.requests.size(), size_t(5));
}

// stale=true says the password was right and only the nonce old (RFC 7616 section 3.3): the
// INVITE goes again with the new nonce, twice in a row at most, and each answer is the one
// for its own nonce.
void TestInviteSession::staleNonceAnsweredTwiceInARow() {
    WireEngine engine;
    auto session = aliceCalls(engine);
    const auto keyring = alicesKeyring("secret");
    const auto challenge = [&](const std::string &nonce, bool stale) {
        return bobAnswers(engine.requests.back(), 401, "Unauthorized",
                          "WWW-Authenticate: Digest realm=\"atlanta.example.com\", nonce=\"" + nonce + '"' +
                              (stale ? ", stale=true" : "") + "\r\n");
    };
    // MD5(MD5("alice:atlanta.example.com:secret") ":" nonce ":" MD5("INVITE:sip:bob@biloxi.example.com")),
    // worked out apart from the client for each nonce.
    const std::vector<std::pair<std::string, std::string>> answers{
        {"w1", "b6531f26ae1551e71a5194f56810f4b1"},
        {"w2", "3cacdaad950c80d754db65f5b1f38843"},
        {"w3", "61badc4b9d757e1d79e695de5f93be4e"},
    };
    for (size_t i = 0; i < answers.size(); ++i) {
        QVERIFY2(session->answerChallenge(challenge(answers[i].first, i > 0), keyring), answers[i].first.c_str());
        const SipMessage again = engine.requests.back();
        QCOMPARE(again.headers("Authorization").size(), size_t(1));
        QCOMPARE(digestParam(again.header("Authorization"), "nonce"), answers[i].first);
        QCOMPARE(digestParam(again.header("Authorization"), "response"), answers[i].second);
    }
    QVERIFY(!session->answerChallenge(challenge("w4", true), keyring));
    QCOMPARE(engine.requests.size(), size_t(4));
}

// A proxy's 407 and then the registrar's 401: the third INVITE answers both, the proxy's
// challenge with the next nonce count (a count used once is a replay, RFC 2617 section 3.2.2).
void TestInviteSession::registrarAndProxyAnsweredTogether() {
    WireEngine engine;
    auto session = aliceCalls(engine);
    const auto keyring = alicesKeyring("secret");
    QVERIFY(session->answerChallenge(
        bobAnswers(engine.requests.back(), 407, "Proxy Authentication Required",
                   "Proxy-Authenticate: Digest realm=\"biloxi.example.com\", qop=\"auth\", nonce=\"p1\"\r\n"),
        keyring));
    const std::string first = engine.requests.back().header("Proxy-Authorization");
    QCOMPARE(digestParam(first, "nc"), std::string("00000001"));
    QVERIFY(session->answerChallenge(bobAnswers(engine.requests.back(), 401, "Unauthorized",
                                                "WWW-Authenticate: Digest realm=\"atlanta.example.com\", "
                                                "nonce=\"84a4cc6f3082121f32b42a2187831a9e\"\r\n"),
                                     keyring));
    const SipMessage third = engine.requests.back();
    QCOMPARE(third.cseqNumber(), 3);
    QCOMPARE(third.headers("Authorization").size(), size_t(1));
    QCOMPARE(third.headers("Proxy-Authorization").size(), size_t(1));
    // The registrar's: the hand-computed answer of challengedInviteCarriesCredentials.
    QCOMPARE(digestParam(third.header("Authorization"), "response"), std::string("7a1f98d8d0bafe2bccaacb237341c34e"));
    const std::string proxy = third.header("Proxy-Authorization");
    QCOMPARE(digestParam(proxy, "nonce"), std::string("p1"));
    QCOMPARE(digestParam(proxy, "nc"), std::string("00000002"));
    const std::string cnonce = digestParam(proxy, "cnonce");
    QVERIFY(!cnonce.empty());
    QCOMPARE(digestParam(proxy, "response"), md5(md5("alice:biloxi.example.com:secret") + ":p1:00000002:" + cnonce +
                                                 ":auth:" + md5("INVITE:sip:bob@biloxi.example.com")));
}
