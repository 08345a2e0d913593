// The subscription dialog (RFC 6665) as a notifier sees it: the SUBSCRIBE and its refreshes in
// the dialog (remote target, route set, tags, CSeq), the answers to NOTIFYs, the notifier's
// Subscription-State (shortened expiry, termination and when to subscribe again), digest
// challenges, withdrawal, and a refresh asked at once (the whole state wanted again). The notifier's messages are hand-written wire text.
#include "sdk/engine/Engine.h"
#include "sdk/engine/SubscriptionSession.h"

#include <QTest>

using namespace tavrel;

namespace {

// Keeps what the session sends; nothing comes back by itself.
class WireEngine : public Engine {
public:
    void setClock(std::shared_ptr<Clock>) override {}
    void sendRequest(const SipMessage &request) override { requests.push_back(request); }
    void sendResponse(const SipMessage &response) override { responses.push_back(response); }
    void poll(std::vector<EngineEvent> &) override {}
    bool isReachable() const override { return true; }
    std::string contactHost(const std::string &) const override { return "192.0.2.10:5060"; }
    std::vector<SipMessage> requests;
    std::vector<SipMessage> responses;
};

SipMessage parsed(const std::string &text) {
    auto message = SipMessage::parse(text);
    Q_ASSERT(message);
    return *message;
}

// The notifier's answer to the last SUBSCRIBE: its Via, From, Call-ID and CSeq, To with the
// notifier's tag, then the given lines.
SipMessage answer(const SipMessage &subscribe, const std::string &status, const std::string &lines) {
    return parsed("SIP/2.0 " + status + "\r\nVia: " + subscribe.header("Via") + "\r\nFrom: " + subscribe.header("From") +
                  "\r\nTo: <sip:mwi@example.org>;tag=nt77\r\nCall-ID: " + subscribe.callId() +
                  "\r\nCSeq: " + subscribe.header("CSeq") + "\r\n" + lines + "Content-Length: 0\r\n\r\n");
}

const std::string kSummary = "Messages-Waiting: yes\r\nVoice-Message: 2/8 (0/2)\r\n";

// A NOTIFY of the notifier in the dialog of the SUBSCRIBE (our tag in To, its own in From).
SipMessage notify(const SipMessage &subscribe, const std::string &state, const std::string &event = "message-summary",
                  const std::string &fromTag = "nt77", const std::string &extra = {}) {
    const std::string ourTag = SipMessage::tagOf(subscribe.header("From"));
    return parsed("NOTIFY sip:alice@192.0.2.10:5060 SIP/2.0\r\n"
                  "Via: SIP/2.0/UDP 198.51.100.7:5080;branch=z9hG4bKnotify" + fromTag + state.substr(0, 3) + "\r\n"
                  "Max-Forwards: 70\r\n"
                  "From: <sip:mwi@example.org>;tag=" + fromTag + "\r\n"
                  "To: <sip:alice@example.org>;tag=" + ourTag + "\r\n"
                  "Call-ID: " + subscribe.callId() + "\r\n"
                  "CSeq: 17 NOTIFY\r\n"
                  "Contact: <sip:mwi@198.51.100.7:5080>\r\n" + extra +
                  "Event: " + event + "\r\n"
                  "Subscription-State: " + state + "\r\n"
                  "Content-Type: application/simple-message-summary\r\n"
                  "Content-Length: " + std::to_string(kSummary.size()) + "\r\n\r\n" + kSummary);
}

struct Bench {
    WireEngine engine;
    SubscriptionSession session{"message-summary", "application/simple-message-summary"};
    int64_t now = 1000000;
    SubscriptionSession::Context context() {
        OutOfDialogRequest::Sender sender;
        sender.identity = "<sip:alice@example.org>";
        sender.user = "alice";
        sender.routes = {"sip:outbound.example.org"};
        ChallengeAnswer::Keyring keyring;
        keyring.user = "alice";
        keyring.domain = "example.org";
        keyring.credentials.push_back({"alice", "", "secret", "", "", "", ""});
        return {engine, sender, keyring, "ua/1", now};
    }
    const SipMessage &last() const { return engine.requests.back(); }
    // Subscribes and has the notifier accept with the lines given.
    void accepted(const std::string &lines) {
        session.subscribe(context(), "sip:mwi@example.org");
        session.handleResponse(context(), answer(last(), "200 OK", lines));
    }
    void advance(int64_t ms) {
        now += ms;
        session.tick(context());
    }
};

} // namespace

class TestSubscriptionSession : public QObject {
    Q_OBJECT

private slots:
    void subscribeThenRefreshInTheDialog();
    void notifyAnswers_data();
    void notifyAnswers();
    void notifyBeforeTheAnswerMakesTheDialog_data();
    void notifyBeforeTheAnswerMakesTheDialog();
    void notifierShortensTheSubscription();
    void terminatedByTheNotifier_data();
    void terminatedByTheNotifier();
    void challengeAnsweredOnce();
    void withdrawal();
    void refreshAskedNow_data();
    void refreshAskedNow();
};

void TestSubscriptionSession::subscribeThenRefreshInTheDialog() {
    Bench bench;
    bench.session.subscribe(bench.context(), "sip:mwi@example.org");
    QCOMPARE(bench.engine.requests.size(), size_t(1));
    const SipMessage first = bench.last();
    QCOMPARE(first.method(), std::string("SUBSCRIBE"));
    QCOMPARE(first.requestUri(), std::string("sip:mwi@example.org"));
    QCOMPARE(first.header("To"), std::string("<sip:mwi@example.org>"));
    QCOMPARE(first.header("Route"), std::string("<sip:outbound.example.org;lr>"));
    QCOMPARE(first.header("Event"), std::string("message-summary"));
    QCOMPARE(first.header("Accept"), std::string("application/simple-message-summary"));
    QCOMPARE(first.header("Expires"), std::string("3600"));
    QCOMPARE(first.header("Contact"), std::string("<sip:alice@192.0.2.10:5060>"));
    QVERIFY(!SipMessage::tagOf(first.header("From")).empty());
    QVERIFY(bench.session.owns(first.callId()));

    // The notifier grants ten minutes; two proxies record-routed (nearest the notifier first).
    bench.session.handleResponse(bench.context(),
                                 answer(first, "200 OK",
                                        "Record-Route: <sip:p2.example.net;lr>, <sip:p1.example.net;lr>\r\n"
                                        "Contact: <sip:mwi@198.51.100.7:5080>\r\nExpires: 600\r\n"));
    QVERIFY(bench.session.isAccepted());
    bench.advance(539000);
    QCOMPARE(bench.engine.requests.size(), size_t(1));
    bench.advance(1000); // 90 % of 600 s
    QCOMPARE(bench.engine.requests.size(), size_t(2));
    const SipMessage refresh = bench.last();
    QCOMPARE(refresh.requestUri(), std::string("sip:mwi@198.51.100.7:5080"));
    QCOMPARE(refresh.callId(), first.callId());
    QCOMPARE(refresh.header("From"), first.header("From"));
    QCOMPARE(refresh.header("To"), std::string("<sip:mwi@example.org>;tag=nt77"));
    QCOMPARE(refresh.cseqNumber(), first.cseqNumber() + 1);
    // The route set replaces the outbound proxy, nearest hop first.
    QCOMPARE(refresh.headers("Route"),
             (std::vector<std::string>{"<sip:p1.example.net;lr>", "<sip:p2.example.net;lr>"}));
    // A retransmitted 200 of the first SUBSCRIBE changes nothing; the refresh's answer does.
    bench.session.handleResponse(bench.context(), answer(first, "200 OK", "Expires: 5\r\n"));
    bench.session.handleResponse(bench.context(), answer(refresh, "200 OK", "Expires: 3600\r\n"));
    bench.advance(3239000);
    QCOMPARE(bench.engine.requests.size(), size_t(2));
    bench.advance(1000);
    QCOMPARE(bench.engine.requests.size(), size_t(3));
}

void TestSubscriptionSession::notifyAnswers_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("fromTag");
    QTest::addColumn<bool>("otherCallId");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("reported");
    QTest::newRow("ours") << "message-summary" << "nt77" << false << 200 << true;
    QTest::newRow("ours, event with a parameter") << "Message-Summary;id=1" << "nt77" << false << 200 << true;
    QTest::newRow("another event package") << "presence" << "nt77" << false << 489 << false;
    QTest::newRow("another notifier's tag") << "message-summary" << "forged" << false << 481 << false;
    QTest::newRow("another dialog") << "message-summary" << "nt77" << true << 481 << false;
}

void TestSubscriptionSession::notifyAnswers() {
    QFETCH(QString, event);
    QFETCH(QString, fromTag);
    QFETCH(bool, otherCallId);
    QFETCH(int, code);
    QFETCH(bool, reported);
    Bench bench;
    bench.accepted("Expires: 3600\r\n");
    SipMessage request = notify(bench.last(), "active;expires=3600", event.toStdString(), fromTag.toStdString());
    if (otherCallId)
        request.setHeader("Call-ID", "not-ours@example.org");
    const auto body = bench.session.handleRequest(bench.engine, request, bench.now);
    QCOMPARE(bench.engine.responses.size(), size_t(1));
    const SipMessage &response = bench.engine.responses.front();
    QCOMPARE(response.statusCode(), code);
    QCOMPARE(response.callId(), request.callId());
    QCOMPARE(response.header("CSeq"), std::string("17 NOTIFY"));
    QCOMPARE(bool(body), reported);
    if (reported)
        QCOMPARE(*body, kSummary);
}

// RFC 6665 section 4.1.2.4: the NOTIFY may overtake the 200. It makes the dialog: its tag, its
// Contact and its Record-Route in order; the 200 that follows keeps them.
// A NOTIFY that overtakes the 2xx makes the dialog; its route set only when it was
// record-routed, else the 2xx's (a proxy that record-routes the SUBSCRIBE alone).
void TestSubscriptionSession::notifyBeforeTheAnswerMakesTheDialog_data() {
    QTest::addColumn<QString>("notifyRecordRoute");
    QTest::addColumn<QStringList>("routes");
    QTest::newRow("record-routed NOTIFY")
        << "Record-Route: <sip:p1.example.net;lr>\r\nRecord-Route: <sip:p2.example.net;lr>\r\n"
        << QStringList{"<sip:p1.example.net;lr>", "<sip:p2.example.net;lr>"};
    QTest::newRow("NOTIFY without Record-Route") << QString() << QStringList{"<sip:elsewhere.example.net;lr>"};
}

void TestSubscriptionSession::notifyBeforeTheAnswerMakesTheDialog() {
    QFETCH(QString, notifyRecordRoute);
    QFETCH(QStringList, routes);
    Bench bench;
    bench.session.subscribe(bench.context(), "sip:mwi@example.org");
    const SipMessage subscribe = bench.last();
    const auto body = bench.session.handleRequest(
        bench.engine, notify(subscribe, "pending;expires=3600", "message-summary", "nt77", notifyRecordRoute.toStdString()),
        bench.now);
    QVERIFY(body);
    QCOMPARE(bench.engine.responses.back().statusCode(), 200);
    bench.session.handleResponse(bench.context(),
                                 answer(subscribe, "202 Accepted", "Record-Route: <sip:elsewhere.example.net;lr>\r\n"
                                                                   "Expires: 100\r\n"));
    bench.advance(90000);
    const SipMessage refresh = bench.last();
    QCOMPARE(refresh.cseqNumber(), subscribe.cseqNumber() + 1);
    QCOMPARE(refresh.requestUri(), std::string("sip:mwi@198.51.100.7:5080"));
    QStringList sent;
    for (const auto &route : refresh.headers("Route"))
        sent << QString::fromStdString(route);
    QCOMPARE(sent, routes);
}

// A NOTIFY's Subscription-State may grant less than the 200 did: the refresh comes earlier.
void TestSubscriptionSession::notifierShortensTheSubscription() {
    Bench bench;
    bench.accepted("Expires: 3600\r\n");
    bench.session.handleRequest(bench.engine, notify(bench.last(), "active;expires=100"), bench.now);
    bench.advance(89000);
    QCOMPARE(bench.engine.requests.size(), size_t(1));
    bench.advance(1000);
    QCOMPARE(bench.engine.requests.size(), size_t(2));
    QCOMPARE(bench.last().header("Expires"), std::string("3600"));
}

void TestSubscriptionSession::terminatedByTheNotifier_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("againAfterSeconds"); // -1: never
    QTest::newRow("timeout") << "terminated;reason=timeout" << 30;
    QTest::newRow("no reason") << "terminated" << 30;
    QTest::newRow("probation with retry-after") << "terminated;reason=probation;retry-after=120" << 120;
    QTest::newRow("giveup with retry-after, blanks") << "terminated ; reason=giveup ; retry-after=45" << 45;
    QTest::newRow("rejected") << "terminated;reason=rejected" << -1;
    QTest::newRow("noresource") << "terminated;reason=noresource" << -1;
    QTest::newRow("invariant") << "terminated;reason=invariant" << -1;
}

// The dialog ends with the terminating NOTIFY (answered 200, its summary still reported); a new
// dialog subscribes again after the retry-after unless the reason says it is useless.
void TestSubscriptionSession::terminatedByTheNotifier() {
    QFETCH(QString, state);
    QFETCH(int, againAfterSeconds);
    Bench bench;
    bench.accepted("Expires: 3600\r\n");
    const SipMessage first = bench.last();
    const auto body = bench.session.handleRequest(bench.engine, notify(first, state.toStdString()), bench.now);
    QCOMPARE(bench.engine.responses.back().statusCode(), 200);
    QVERIFY(body);
    QVERIFY(!bench.session.owns(first.callId()));
    QVERIFY(!bench.session.isAccepted());
    // No refresh of the ended dialog, and a NOTIFY of it now gets 481.
    bench.session.handleRequest(bench.engine, notify(first, "active"), bench.now);
    QCOMPARE(bench.engine.responses.back().statusCode(), 481);
    if (againAfterSeconds < 0) {
        bench.advance(4000000);
        QCOMPARE(bench.engine.requests.size(), size_t(1));
        QVERIFY(bench.session.target().empty());
        return;
    }
    QCOMPARE(bench.session.target(), std::string("sip:mwi@example.org"));
    bench.advance(int64_t(againAfterSeconds) * 1000 - 1);
    QCOMPARE(bench.engine.requests.size(), size_t(1));
    bench.advance(1);
    QCOMPARE(bench.engine.requests.size(), size_t(2));
    const SipMessage again = bench.last();
    QVERIFY(again.callId() != first.callId());
    QCOMPARE(again.requestUri(), std::string("sip:mwi@example.org"));
    QCOMPARE(again.header("To"), std::string("<sip:mwi@example.org>"));
    QCOMPARE(again.header("Route"), std::string("<sip:outbound.example.org;lr>"));
}

// A 401 is answered once in the same dialog (next CSeq); a second one ends the subscription.
void TestSubscriptionSession::challengeAnsweredOnce() {
    Bench bench;
    bench.session.subscribe(bench.context(), "sip:mwi@example.org");
    const SipMessage first = bench.last();
    bench.session.handleResponse(bench.context(),
                                 answer(first, "401 Unauthorized",
                                        "WWW-Authenticate: Digest realm=\"example.org\", nonce=\"abc\", qop=\"auth\"\r\n"));
    QCOMPARE(bench.engine.requests.size(), size_t(2));
    const SipMessage second = bench.last();
    QCOMPARE(second.callId(), first.callId());
    QCOMPARE(second.cseqNumber(), first.cseqNumber() + 1);
    const auto authorization = DigestAuth::parseAuthorization(second.header("Authorization"));
    QCOMPARE(authorization.at("nonce"), std::string("abc"));
    QCOMPARE(authorization.at("uri"), std::string("sip:mwi@example.org"));
    bench.session.handleResponse(bench.context(),
                                 answer(second, "401 Unauthorized",
                                        "WWW-Authenticate: Digest realm=\"example.org\", nonce=\"def\"\r\n"));
    QCOMPARE(bench.engine.requests.size(), size_t(2));
    QVERIFY(bench.session.target().empty());
    QVERIFY(!bench.session.owns(first.callId()));
}

// Withdrawal sends Expires 0 in the dialog once accepted; a SUBSCRIBE still unanswered is left
// to expire.
void TestSubscriptionSession::withdrawal() {
    Bench bench;
    bench.accepted("Contact: <sip:mwi@198.51.100.7:5080>\r\nExpires: 3600\r\n");
    const SipMessage first = bench.last();
    bench.session.unsubscribe(bench.context());
    QCOMPARE(bench.engine.requests.size(), size_t(2));
    const SipMessage withdrawal = bench.last();
    QCOMPARE(withdrawal.header("Expires"), std::string("0"));
    QCOMPARE(withdrawal.callId(), first.callId());
    QCOMPARE(withdrawal.requestUri(), std::string("sip:mwi@198.51.100.7:5080"));
    QCOMPARE(withdrawal.header("To"), std::string("<sip:mwi@example.org>;tag=nt77"));
    QVERIFY(bench.session.target().empty());
    bench.advance(4000000);
    QCOMPARE(bench.engine.requests.size(), size_t(2));

    bench.session.subscribe(bench.context(), "sip:mwi@example.org");
    bench.session.unsubscribe(bench.context());
    QCOMPARE(bench.engine.requests.size(), size_t(3));
}

// A refresh asked now (the owner wants the whole state again): in the dialog once accepted; none
// while a SUBSCRIBE waits for its answer; a new dialog once the notifier ended the subscription.
void TestSubscriptionSession::refreshAskedNow_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("sameDialog");
    QTest::newRow("accepted") << "accepted" << true << true;
    QTest::newRow("waiting for the answer") << "waiting" << false << false;
    QTest::newRow("ended by the notifier") << "terminated" << true << false;
}

void TestSubscriptionSession::refreshAskedNow() {
    QFETCH(QString, before);
    QFETCH(bool, sent);
    QFETCH(bool, sameDialog);
    Bench bench;
    bench.session.subscribe(bench.context(), "sip:mwi@example.org");
    const SipMessage first = bench.last();
    if (before != "waiting")
        bench.session.handleResponse(bench.context(),
                                     answer(first, "200 OK", "Contact: <sip:mwi@198.51.100.7:5080>\r\nExpires: 600\r\n"));
    if (before == "terminated")
        bench.session.handleRequest(bench.engine, notify(first, "terminated;reason=timeout"), bench.now);
    const size_t sentBefore = bench.engine.requests.size();
    bench.session.refresh(bench.context());
    QCOMPARE(bench.engine.requests.size(), sentBefore + (sent ? 1 : 0));
    if (!sent)
        return;
    const SipMessage refresh = bench.last();
    QCOMPARE(refresh.method(), std::string("SUBSCRIBE"));
    QCOMPARE(refresh.header("Expires"), std::string("3600"));
    QCOMPARE(refresh.callId() == first.callId(), sameDialog);
    if (sameDialog) {
        QCOMPARE(refresh.requestUri(), std::string("sip:mwi@198.51.100.7:5080"));
        QCOMPARE(refresh.header("To"), std::string("<sip:mwi@example.org>;tag=nt77"));
        QCOMPARE(refresh.cseqNumber(), first.cseqNumber() + 1);
        // The scheduled refresh moved: not sent again at 90 % of the first grant.
        bench.advance(540000);
        QCOMPARE(bench.engine.requests.size(), sentBefore + 1);
    } else {
        QCOMPARE(refresh.requestUri(), std::string("sip:mwi@example.org"));
        QCOMPARE(refresh.header("To"), std::string("<sip:mwi@example.org>"));
        QVERIFY(bench.session.owns(refresh.callId()));
    }
}

QTEST_GUILESS_MAIN(TestSubscriptionSession)
#include "tst_SubscriptionSession.moc"
