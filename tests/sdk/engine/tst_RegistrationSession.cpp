// The registration dialog's bookkeeping (RFC 3261 section 10.2.4): one Call-ID and tag for a
// binding, a growing CSeq, and only the final answer of the request in flight taken.
#include "sdk/engine/RegistrationSession.h"
#include "sdk/engine/SimulatedEngine.h"

#include <QTest>

using namespace tavrel;

namespace {
SipMessage answer(const SipMessage &request, int code) {
    return SipMessage::response(request, code, code < 300 ? "OK" : "Other", "reg");
}

// An engine whose address the test moves, as the host's would on a new network.
class MovingEngine : public SimulatedEngine {
public:
    std::string host = "192.0.2.10:5060";
    std::string contactHost(const std::string &) const override { return host; }
};

OutOfDialogRequest::Sender alice(std::vector<std::string> routes = {}) {
    OutOfDialogRequest::Sender sender;
    sender.identity = "\"Alice \\\"A\\\"\" <sip:alice@example.org>";
    sender.user = "alice";
    sender.routes = std::move(routes);
    return sender;
}
} // namespace

class TestRegistrationSession : public QObject {
    Q_OBJECT

private slots:
    void dialogAcrossRefreshes();
    void onlyTheFinalAnswerOfTheRequestInFlight();
    void challengeAnsweredWithTheAuthUserId();
    void movedAddressWithdrawsTheOldContact();
};

// Refreshes share the Call-ID and From tag with a CSeq one higher; a closed session starts a
// new binding.
void TestRegistrationSession::dialogAcrossRefreshes() {
    SimulatedEngine engine;
    RegistrationSession session;
    const SipMessage first = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QVERIFY(session.owns(first.callId()));
    QVERIFY(session.takeFinal(answer(first, 200)));
    const SipMessage refresh = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QCOMPARE(refresh.callId(), first.callId());
    QCOMPARE(refresh.header("From"), first.header("From"));
    QCOMPARE(refresh.cseqNumber(), first.cseqNumber() + 1);
    QVERIFY(refresh.header("Via") != first.header("Via")); // a new transaction, a new branch
    session.close();
    QVERIFY(!session.isOpen());
    QVERIFY(!session.owns(first.callId()));
    const SipMessage fresh = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QVERIFY(fresh.callId() != first.callId());
    QVERIFY(fresh.header("From") != first.header("From"));
}

void TestRegistrationSession::onlyTheFinalAnswerOfTheRequestInFlight() {
    SimulatedEngine engine;
    RegistrationSession session;
    const SipMessage first = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QVERIFY(session.takeFinal(answer(first, 401)));
    const SipMessage second = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QVERIFY(session.inFlight());
    QVERIFY(!session.takeFinal(answer(second, 100)));  // provisional
    QVERIFY(!session.takeFinal(answer(first, 200)));   // a late answer to the earlier request
    SipMessage elsewhere = answer(second, 200);
    elsewhere.setHeader("Call-ID", "other");
    QVERIFY(!session.takeFinal(elsewhere));             // another dialog's
    QVERIFY(session.inFlight());
    QVERIFY(session.takeFinal(answer(second, 200)));
    QVERIFY(!session.inFlight());
    QVERIFY(!session.takeFinal(answer(second, 200)));  // a retransmitted answer
    const SipMessage third = session.request(engine, alice(), "sip:example.org", {}, 0, "ua");
    session.abandon();
    QVERIFY(!session.inFlight());
    QVERIFY(!session.takeFinal(answer(third, 200)));
}

// The registrar's 401 (hand-written) is answered in the next REGISTER of the dialog with the
// credential's authentication user ID, HA1 over that name (expected digest computed apart, with
// md5sum); a second 401 to that answer is not answered again, and closing forgets the challenge.
void TestRegistrationSession::challengeAnsweredWithTheAuthUserId() {
    SimulatedEngine engine;
    RegistrationSession session;
    ChallengeAnswer::Keyring keyring;
    keyring.user = "alice";
    keyring.domain = "example.org";
    keyring.credentials.push_back({"alice", "agent7", "agentpw7", "", "", "example.org", ""});
    const SipMessage first = session.request(engine, alice(), "sip:example.org", {}, 600, "ua", keyring);
    QVERIFY(first.header("Authorization").empty());
    const auto challenge = [&first](const std::string &nonce) {
        return *SipMessage::parse("SIP/2.0 401 Unauthorized\r\n"
                                  "Via: " + first.header("Via") + "\r\n"
                                  "From: " + first.header("From") + "\r\n"
                                  "To: <sip:alice@example.org>;tag=reg401\r\n"
                                  "Call-ID: " + first.callId() + "\r\n"
                                  "CSeq: " + first.header("CSeq") + "\r\n"
                                  "WWW-Authenticate: Digest realm=\"example.org\", nonce=\"" + nonce + "\", algorithm=MD5\r\n"
                                  "Content-Length: 0\r\n\r\n");
    };
    QVERIFY(session.takeFinal(challenge("ab12")));
    QCOMPARE(session.challenged(challenge("ab12"), keyring), ChallengeAnswer::Outcome::Answer);
    const SipMessage second = session.request(engine, alice(), "sip:example.org", {}, 600, "ua", keyring);
    const auto answer = DigestAuth::parseAuthorization(second.header("Authorization"));
    QCOMPARE(answer.at("username"), std::string("agent7"));
    QCOMPARE(answer.at("realm"), std::string("example.org"));
    QCOMPARE(answer.at("uri"), std::string("sip:example.org"));
    QCOMPARE(answer.at("response"), std::string("9a5209f0ecb0da032411054028054c31"));
    QCOMPARE(second.callId(), first.callId());
    QVERIFY(session.takeFinal(SipMessage::response(second, 401, "Unauthorized")));
    SipMessage again = challenge("cd34");
    again.setHeader("CSeq", second.header("CSeq"));
    QCOMPARE(session.challenged(again, keyring), ChallengeAnswer::Outcome::Exhausted);
    session.close();
    const SipMessage fresh = session.request(engine, alice(), "sip:example.org", {}, 600, "ua", keyring);
    QVERIFY(fresh.header("Authorization").empty());
}

// The address moves under a binding: the refresh binds the new Contact and withdraws the old
// one in the same request; the next refresh names only the new one, and a new dialog withdraws
// nothing of the old one's.
void TestRegistrationSession::movedAddressWithdrawsTheOldContact() {
    MovingEngine engine;
    RegistrationSession session;
    const SipMessage first = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QCOMPARE(first.headers("Contact").size(), size_t(1));
    QVERIFY(session.takeFinal(answer(first, 200)));
    const std::string oldUri = session.contactUri();
    QVERIFY(oldUri.find("192.0.2.10:5060") != std::string::npos);

    engine.host = "198.51.100.7:5060";
    const SipMessage moved = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    const auto contacts = moved.headers("Contact");
    QCOMPARE(contacts.size(), size_t(2));
    QVERIFY2(contacts[0].find("198.51.100.7:5060") != std::string::npos, contacts[0].c_str());
    QVERIFY2(contacts[0].find("expires=0") == std::string::npos, contacts[0].c_str());
    QCOMPARE(contacts[1], '<' + oldUri + ">;expires=0");
    QCOMPARE(moved.header("Expires"), std::string("600"));
    QVERIFY(session.takeFinal(answer(moved, 200)));

    const SipMessage again = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QCOMPARE(again.headers("Contact").size(), size_t(1));
    QVERIFY(session.takeFinal(answer(again, 200)));

    session.close();
    engine.host = "203.0.113.5:5060";
    const SipMessage fresh = session.request(engine, alice(), "sip:example.org", {}, 600, "ua");
    QCOMPARE(fresh.headers("Contact").size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestRegistrationSession)
#include "tst_RegistrationSession.moc"
