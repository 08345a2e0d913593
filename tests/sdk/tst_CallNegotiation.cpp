// A call's offer/answer exchange over the simulated network, with descriptions written out
// by hand as real peers write them (browser-like Opus offers, gateways with a c= line per
// stream, several SDES suites): answers built from the offer, a hold kept through the peer's
// refreshes, the origin's version, the encryption shown.
#include "sdk/CallParams.h"
#include "sdk/engine/Sdp.h"
#include "tests/support/SimulatedCallBench.h"

#include <QRegularExpression>
#include <QTest>

using namespace tavrel;
using Script = SimulatedCallParty::Script;
using OnInvite = SimulatedCallParty::OnInvite;
Q_DECLARE_METATYPE(MediaEncryption)

using Bench = SimulatedCallBench;

class TestCallNegotiation : public QObject {
    Q_OBJECT

private slots:
    void answersPeerOffers_data();
    void answersPeerOffers();
    void holdKeptThroughPeerRefresh();
    void encryptionShownIsNegotiated_data();
    void encryptionShownIsNegotiated();
};

namespace {
// A session part as peers write it, before their m= lines.
std::string peerSession(const std::string &connection = "c=IN IP4 198.51.100.20\r\n") {
    return "v=0\r\no=peer 3892745601 3892745601 IN IP4 198.51.100.20\r\ns=-\r\n" + connection + "t=0 0\r\n";
}
QStringList linesOf(const std::string &text) {
    return QString::fromStdString(text).split("\r\n", Qt::SkipEmptyParts);
}
} // namespace

void TestCallNegotiation::answersPeerOffers_data() {
    QTest::addColumn<QString>("offer");
    QTest::addColumn<bool>("srtp"); // the core asks for SRTP
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("mediaLines");
    QTest::addColumn<QString>("line"); // a line the answer must have (regular expression)
    QTest::addColumn<MediaEncryption>("shown");
    QTest::newRow("browser-like: Opus 111, a second audio stream, video")
        << QString::fromStdString(peerSession() +
                                  "m=audio 5004 RTP/AVP 111 0 101\r\na=rtpmap:111 opus/48000/2\r\n"
                                  "a=rtpmap:101 telephone-event/8000\r\na=sendrecv\r\n"
                                  "m=audio 5006 RTP/AVP 0\r\nm=video 5008 RTP/AVP 100\r\na=rtpmap:100 VP8/90000\r\n")
        << false << 200
        << QStringList{"m=audio 7078 RTP/AVP 111 0 101", "m=audio 0 RTP/AVP 0", "m=video 0 RTP/AVP 100"}
        << "^a=rtpmap:111 opus/48000/2$" << MediaEncryption::None;
    QTest::newRow("gateway with an address per stream and 30 ms packets")
        << QString::fromStdString(peerSession("") + "m=audio 30000 RTP/AVP 8 18\r\nc=IN IP4 198.51.100.21\r\na=ptime:30\r\n")
        << false << 200 << QStringList{"m=audio 7078 RTP/AVP 8"} << "^a=sendrecv$" << MediaEncryption::None;
    QTest::newRow("no common codec: 488 before it rings")
        << QString::fromStdString(peerSession() + "m=audio 30000 RTP/AVP 18\r\n") << false << 488 << QStringList{}
        << QString() << MediaEncryption::None;
    QTest::newRow("several SDES suites: the first we run, under its tag")
        << QString::fromStdString(peerSession() +
                                  "m=audio 30000 RTP/SAVP 0\r\n"
                                  "a=crypto:1 AES_256_CM_HMAC_SHA1_80 "
                                  "inline:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xtbg==\r\n"
                                  "a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n")
        << true << 200 << QStringList{"m=audio 7078 RTP/SAVP 0"}
        << "^a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:[A-Za-z0-9+/]{40}$" << MediaEncryption::SRTP;
}

// Offers written as real peers write them reach the client through the simulated network;
// its answer takes each offered line in order, under the offer's numbers, or refuses the call.
void TestCallNegotiation::answersPeerOffers() {
    QFETCH(QString, offer);
    QFETCH(bool, srtp);
    QFETCH(int, code);
    QFETCH(QStringList, mediaLines);
    QFETCH(QString, line);
    QFETCH(MediaEncryption, shown);
    Bench bench;
    if (srtp)
        bench.core->setMediaEncryption(MediaEncryption::SRTP);
    Script script;
    script.offerSdp = offer.toStdString();
    auto bob = bench.party("bob", script);
    auto call = bench.callFrom(bob);
    bench.core->iterate();
    if (code != 200) {
        QVERIFY(!call);
        QCOMPARE(bob->lastFinalResponse(), code);
        QVERIFY(QString::fromStdString(bob->lastInviteAnswer().header("Warning")).startsWith("305 "));
        return;
    }
    QVERIFY(call);
    QCOMPARE(call->accept(), 0);
    bench.core->iterate();
    QCOMPARE(bob->lastFinalResponse(), 200);
    const QStringList answer = linesOf(bob->lastInviteAnswer().body());
    QCOMPARE(answer.filter(QRegularExpression("^m=")), mediaLines);
    QVERIFY2(!answer.filter(QRegularExpression(line)).isEmpty(), qPrintable(answer.join('\n')));
    QCOMPARE(call->getCurrentParams()->getMediaEncryption(), shown);
    if (srtp) {
        // Our next offer in the call keeps the SDES line we answered with, key and all.
        QCOMPARE(call->pause(), 0);
        bench.core->iterate();
        const QStringList reoffer = linesOf(bob->invites().back().body());
        QCOMPARE(reoffer.filter(QRegularExpression("^a=crypto:")), answer.filter(QRegularExpression("^a=crypto:")));
    }
}

// While we hold, the peer's refresh re-INVITE (sendrecv, as a session timer sends it) is
// answered sendonly and the call stays paused (RFC 3264 section 8.4, RFC 6337 section 5.3);
// the origin's version went up once for the hold and stays for the same answer again.
void TestCallNegotiation::holdKeptThroughPeerRefresh() {
    Bench bench;
    auto bob = bench.answeringParty("bob");
    auto call = bench.callTo("bob");
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    const Sdp first = Sdp::parse(bob->invites().front().body());
    QCOMPARE(call->pause(), 0);
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::Paused);
    const Sdp hold = Sdp::parse(bob->invites().back().body());
    QCOMPARE(hold.audioDirection, MediaDirection::SendOnly);
    QCOMPARE(hold.sessionId, first.sessionId);
    QCOMPARE(hold.sessionVersion, first.sessionVersion + 1);

    QVERIFY(bob->sendReInvite(MediaDirection::SendRecv));
    bench.core->iterate();
    QCOMPARE(bob->lastReInviteAnswer(), 200);
    const Sdp refreshed = Sdp::parse(bob->lastInviteAnswer().body());
    QCOMPARE(refreshed.audioDirection, MediaDirection::SendOnly);
    QCOMPARE(call->getState(), Call::State::Paused);
    QVERIFY(bob->sendReInvite(MediaDirection::SendRecv));
    bench.core->iterate();
    const Sdp again = Sdp::parse(bob->lastInviteAnswer().body());
    QCOMPARE(again.sessionVersion, refreshed.sessionVersion);

    // Once resumed, the same refresh is answered sendrecv.
    QCOMPARE(call->resume(), 0);
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QVERIFY(bob->sendReInvite(MediaDirection::SendRecv));
    bench.core->iterate();
    QCOMPARE(Sdp::parse(bob->lastInviteAnswer().body()).audioDirection, MediaDirection::SendRecv);
}

void TestCallNegotiation::encryptionShownIsNegotiated_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<MediaEncryption>("shown");
    const std::string media = "m=audio 30000 RTP/SAVP 0\r\n";
    QTest::newRow("our tag and suite") << QString::fromStdString(
        peerSession() + media + "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n")
                                       << MediaEncryption::SRTP;
    QTest::newRow("a suite we did not offer")
        << QString::fromStdString(peerSession() + media +
                                  "a=crypto:1 AES_256_CM_HMAC_SHA1_80 "
                                  "inline:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xtbg==\r\n")
        << MediaEncryption::None;
    QTest::newRow("answered in the clear")
        << QString::fromStdString(peerSession() + "m=audio 30000 RTP/AVP 0\r\n") << MediaEncryption::None;
}

// The call shows the encryption both descriptions agree on, not the one the peer names.
void TestCallNegotiation::encryptionShownIsNegotiated() {
    QFETCH(QString, answer);
    QFETCH(MediaEncryption, shown);
    Bench bench;
    Script script;
    script.onInvite = OnInvite::Answer;
    script.answerSdp = answer.toStdString();
    bench.party("bob", script);
    auto params = bench.core->createCallParams(nullptr);
    params->setMediaEncryption(MediaEncryption::SRTP);
    auto call = bench.callTo("bob", params);
    bench.core->iterate();
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QCOMPARE(call->getCurrentParams()->getMediaEncryption(), shown);
}


QTEST_GUILESS_MAIN(TestCallNegotiation)
#include "tst_CallNegotiation.moc"
