// What the audio stream does after an offer/answer exchange: directions of a hold on either
// side, the codec and its payload types, telephone events and SDES keys, from descriptions
// written out by hand as peers send them.
#include "sdk/engine/MediaPlan.h"
#include "sdk/engine/audio/AudioCodec.h"

#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

// Qt Test calls the private slots by name: each _data slot fills a table, and the slot of the same
// name without the suffix then runs once per row. Both tests start from text: description() writes
// the SDP, Sdp::parse reads it, and MediaPlan::derive takes our side first and the peer's second,
// with supported() telling which codecs can run.
class TestMediaPlan : public QObject {
    Q_OBJECT

private slots:
    void derive_data();
    void derive();
    void packetTime_data();
    void packetTime();
};

namespace {
QString description(const QString &media, const QString &attributes) {
    return u"v=0\r\no=- 1 1 IN IP4 192.0.2.7\r\ns=-\r\nc=IN IP4 192.0.2.7\r\nt=0 0\r\n"_s + media + u"\r\n"_s +
           attributes;
}

// Matches name and clock exactly, without the channel count: a rtpmap of opus/48000/2 is asked for
// as opus/48000. Static payload type 9 is in no accepted name, which the row with a codec we
// cannot run relies on.
bool supported(const std::string &codec) {
    return codec == "PCMU/8000" || codec == "PCMA/8000" || codec == "opus/48000";
}
} // namespace

// Where no stream may run, the expected text is 0 0 0 /0 -1 :0 0: no codec, no address, and -1 for
// no telephone events. A refusal must leave nothing half filled, not even the port of the peer.
void TestMediaPlan::derive_data() {
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("expected"); // active send receive codec/pt te address:port secure

    // Our order is Opus, PCMU, PCMA, then events. Types 0 and 8 have no rtpmap because RTP assigns
    // them statically, while 96 and 101 are dynamic and mean nothing without the map below.
    const QString ours = u"m=audio 40000 RTP/AVP 96 0 8 101"_s;
    const QString oursMap = u"a=rtpmap:96 opus/48000/2\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-16\r\n"_s;
    // The peer lists no event type, so the plan has -1 although we offered 101.
    QTest::newRow("answer picks PCMU without rtpmap")
        << description(ours, oursMap + u"a=sendrecv\r\n"_s) << description(u"m=audio 6000 RTP/AVP 0"_s, {})
        << u"1 1 1 PCMU/8000/0 -1 192.0.2.7:6000 0"_s;
    // Packets we send carry the peer's numbers, since the receiver decides how it labels a format:
    // 111 and 100 are expected here, not our 96 and 101.
    QTest::newRow("peer numbers opus its own way")
        << description(ours, oursMap)
        << description(u"m=audio 6000 RTP/AVP 111 0 100"_s,
                       u"a=rtpmap:111 opus/48000/2\r\na=rtpmap:100 telephone-event/8000\r\n"_s)
        << u"1 1 1 opus/48000/111 100 192.0.2.7:6000 0"_s;
    // A hold keeps the plan active and clears one direction: we still send, for instance music,
    // and receive nothing.
    QTest::newRow("we hold: sendonly, peer recvonly")
        << description(ours, oursMap + u"a=sendonly\r\n"_s) << description(u"m=audio 6000 RTP/AVP 8"_s, u"a=recvonly\r\n"_s)
        << u"1 1 0 PCMA/8000/8 -1 192.0.2.7:6000 0"_s;
    // The mirror case: the peer sends and does not listen, so send is 0 and receive is 1.
    QTest::newRow("peer holds us")
        << description(ours, oursMap + u"a=recvonly\r\n"_s) << description(u"m=audio 6000 RTP/AVP 0"_s, u"a=sendonly\r\n"_s)
        << u"1 0 1 PCMU/8000/0 -1 192.0.2.7:6000 0"_s;
    // Active stays 1 with both directions off, so an inactive stream differs from a refused one
    // and keeps its codec and address.
    QTest::newRow("both inactive")
        << description(ours, oursMap + u"a=inactive\r\n"_s) << description(u"m=audio 6000 RTP/AVP 0"_s, u"a=inactive\r\n"_s)
        << u"1 0 0 PCMU/8000/0 -1 192.0.2.7:6000 0"_s;
    // The a=sendonly stands before the m= line and holds for streams that give no direction. Our
    // side gives none either, which means sendrecv, so the peer's word alone leaves us receiving.
    QTest::newRow("session-level direction")
        << description(ours, oursMap)
        << u"v=0\r\no=- 1 1 IN IP4 192.0.2.9\r\ns=-\r\nc=IN IP4 192.0.2.9\r\nt=0 0\r\na=sendonly\r\nm=audio 7000 RTP/AVP 0\r\n"_s
        << u"1 0 1 PCMU/8000/0 -1 192.0.2.9:7000 0"_s;
    // Type 0 against type 9: the lists share no number and no codec.
    QTest::newRow("no common codec")
        << description(u"m=audio 40000 RTP/AVP 0"_s, {}) << description(u"m=audio 6000 RTP/AVP 9"_s, {})
        << u"0 0 0 /0 -1 :0 0"_s;
    // Both sides list 9, so the match succeeds and it is supported() that turns it down.
    QTest::newRow("only a codec we cannot run in common")
        << description(u"m=audio 40000 RTP/AVP 9"_s, {}) << description(u"m=audio 6000 RTP/AVP 9"_s, {})
        << u"0 0 0 /0 -1 :0 0"_s;
    // Port 0 is how SDP refuses a stream. PCMU is common to both sides, so the port alone must end
    // the plan.
    QTest::newRow("remote refused audio (port 0)")
        << description(ours, oursMap) << description(u"m=audio 0 RTP/AVP 0"_s, {}) << u"0 0 0 /0 -1 :0 0"_s;
    // We list 0 before 8 and the peer lists 8 before 0. PCMA is expected, so the order of the peer
    // decides, not ours.
    QTest::newRow("codec change: peer now prefers PCMA")
        << description(ours, oursMap) << description(u"m=audio 6002 RTP/AVP 8 0"_s, {})
        << u"1 1 1 PCMA/8000/8 -1 192.0.2.7:6002 0"_s;
    // The key of the peer is followed by a lifetime, |2^20, which must not stand in the way: the
    // plan is secure.
    QTest::newRow("SDES on both sides")
        << description(u"m=audio 40000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"_s)
        << description(u"m=audio 6000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj|2^20\r\n"_s)
        << u"1 1 1 PCMU/8000/0 -1 192.0.2.7:6000 1"_s;
    // The same key and lifetime as in the row above, with |1:4 added: an MKI of value 1, four
    // bytes long in each packet. That field alone must turn a secure plan into no plan.
    QTest::newRow("SDES answer with an MKI our SRTP cannot read")
        << description(u"m=audio 40000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"_s)
        << description(u"m=audio 6000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj|2^20|1:4\r\n"_s)
        << u"0 0 0 /0 -1 :0 0"_s;
    // The stream ran as SRTP and our SRTP refused the key: a call agreed encrypted, without audio.
    QTest::newRow("SDES answer whose key is no base64: no stream")
        << description(u"m=audio 40000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"_s)
        << description(u"m=audio 6000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVa=rtczZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"_s)
        << u"0 0 0 /0 -1 :0 0"_s;
    // Here the peer made the offer and we answered, so derive must work whichever side offered.
    // Lines pair by tag and not by position: our 2 belongs to the peer's second line, while its
    // first names another suite and would not match.
    QTest::newRow("our answer's tag 2 pairs with the offer's second line")
        << description(u"m=audio 40000 RTP/SAVP 0"_s,
                       u"a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"_s)
        << description(u"m=audio 6000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_256_CM_HMAC_SHA1_80 inline:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xtbg==\r\n"
                       "a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj\r\n"_s)
        << u"1 1 1 PCMU/8000/0 -1 192.0.2.7:6000 1"_s;
    // We take events at both clocks, 101 at 8 kHz and 102 at 48 kHz, so in the three rows that use
    // this the list of the peer and the chosen codec settle the event type.
    const QString bothClocks = u"a=rtpmap:96 opus/48000/2\r\na=rtpmap:101 telephone-event/8000\r\n"
                               "a=rtpmap:102 telephone-event/48000\r\n"_s;
    // The peer lists the 8 kHz type 100 before 110. Opus runs at 48000, so 110 must win by its
    // clock although it comes later.
    QTest::newRow("Opus sends the events of its own clock")
        << description(u"m=audio 40000 RTP/AVP 96 0 101 102"_s, bothClocks)
        << description(u"m=audio 6000 RTP/AVP 111 100 110"_s,
                       u"a=rtpmap:111 opus/48000/2\r\na=rtpmap:100 telephone-event/8000\r\n"
                       "a=rtpmap:110 telephone-event/48000\r\n"_s)
        << u"1 1 1 opus/48000/111 110 192.0.2.7:6000 0"_s;
    // Without a type at 48 kHz the 8 kHz one is used rather than none: 100, not -1.
    QTest::newRow("Opus with 8 kHz events only")
        << description(u"m=audio 40000 RTP/AVP 96 0 101 102"_s, bothClocks)
        << description(u"m=audio 6000 RTP/AVP 111 100"_s,
                       u"a=rtpmap:111 opus/48000/2\r\na=rtpmap:100 telephone-event/8000\r\n"_s)
        << u"1 1 1 opus/48000/111 100 192.0.2.7:6000 0"_s;
    // The reverse of the Opus row: 110 comes first in the list, but PCMU runs at 8000 and must
    // take 100.
    QTest::newRow("G.711 sends the 8 kHz events")
        << description(u"m=audio 40000 RTP/AVP 96 0 101 102"_s, bothClocks)
        << description(u"m=audio 6000 RTP/AVP 0 110 100"_s,
                       u"a=rtpmap:110 telephone-event/48000\r\na=rtpmap:100 telephone-event/8000\r\n"_s)
        << u"1 1 1 PCMU/8000/0 100 192.0.2.7:6000 0"_s;
    // The c= line follows the m= line inside the media text, so it belongs to the stream and
    // overrides the session's 192.0.2.7.
    QTest::newRow("the stream's own address")
        << description(ours, oursMap) << description(u"m=audio 6000 RTP/AVP 0\r\nc=IN IP4 198.51.100.3"_s, {})
        << u"1 1 1 PCMU/8000/0 -1 198.51.100.3:6000 0"_s;
    // The peer names no direction. The zero address alone must stop our sending while we still
    // receive, and it stays in the plan as it was written.
    QTest::newRow("old-style hold on 0.0.0.0")
        << description(ours, oursMap)
        << u"v=0\r\no=- 1 2 IN IP4 192.0.2.9\r\ns=-\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\nm=audio 7000 RTP/AVP 0\r\n"_s
        << u"1 0 1 PCMU/8000/0 -1 0.0.0.0:7000 0"_s;
    QTest::newRow("no address: no stream")
        << description(ours, oursMap) << u"v=0\r\no=- 1 1 IN IP4 192.0.2.9\r\ns=-\r\nt=0 0\r\nm=audio 7000 RTP/AVP 0\r\n"_s
        << u"0 0 0 /0 -1 :0 0"_s;
    // The answer falls back to plain RTP. The plan must be empty rather than active with secure at
    // 0, or a call offered encrypted would go out in the clear.
    QTest::newRow("SDES offered, peer in the clear")
        << description(u"m=audio 40000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"_s)
        << description(u"m=audio 6000 RTP/AVP 0"_s, {}) << u"0 0 0 /0 -1 :0 0"_s;
    // Both lines have tag 1, so the tag finds a partner, but the suites differ and there is no
    // stream.
    QTest::newRow("SDES with a suite we did not offer")
        << description(u"m=audio 40000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"_s)
        << description(u"m=audio 6000 RTP/SAVP 0"_s,
                       u"a=crypto:1 AES_256_CM_HMAC_SHA1_80 inline:d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj\r\n"_s)
        << u"0 0 0 /0 -1 :0 0"_s;
}

// Writes the plan as one line in the layout of the expected column, so a failing row shows all its
// fields at once. Each arg() fills the lowest marker left, so the order of the calls must follow
// the format.
void TestMediaPlan::derive() {
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QString, expected);
    const auto plan = MediaPlan::derive(Sdp::parse(local.toStdString()), Sdp::parse(remote.toStdString()), &supported);
    const QString seen = u"%1 %2 %3 %4/%5 %6 %7:%8 %9"_s.arg(int(plan.active))
                             .arg(int(plan.send))
                             .arg(int(plan.receive))
                             .arg(QString::fromStdString(plan.sendFormat.codec))
                             .arg(plan.sendFormat.payloadType)
                             .arg(plan.sendTelephoneEventType)
                             .arg(QString::fromStdString(plan.remoteAddress))
                             .arg(plan.remotePort)
                             .arg(int(plan.secure));
    QCOMPARE(seen, expected);
}

// The remote column is a whole description; the local one is the same for all rows and is built in
// the test.
void TestMediaPlan::packetTime_data() {
    QTest::addColumn<QString>("remote");
    QTest::addColumn<int>("sentMs"); // the packet time we send with
    const QString pcmu = u"m=audio 6000 RTP/AVP 0"_s;
    const QString opus = u"m=audio 6000 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2"_s;
    // The default that the rows without a ptime start from.
    QTest::newRow("nothing said: 20 ms") << description(pcmu, {}) << 20;
    QTest::newRow("G.711 at 30 ms") << description(pcmu, u"a=ptime:30\r\n"_s) << 30;
    QTest::newRow("G.711 at 10 ms") << description(pcmu, u"a=ptime:10\r\n"_s) << 10;
    // The limit lowers the wish: 40 becomes 30, which G.711 can send.
    QTest::newRow("G.711 at 40 ms, at most 30") << description(pcmu, u"a=ptime:40\r\na=maxptime:30\r\n"_s) << 30;
    // A limit also lowers the default, without any ptime: 20 becomes 10.
    QTest::newRow("maxptime alone below our 20") << description(pcmu, u"a=maxptime:10\r\n"_s) << 10;
    QTest::newRow("G.711 past our longest") << description(pcmu, u"a=ptime:100\r\n"_s) << 60;
    // Rounds down and not to the nearest: 25 lies between 20 and 30 and gives 20.
    QTest::newRow("G.711 at 25 ms: the 10 ms step below") << description(pcmu, u"a=ptime:25\r\n"_s) << 20;
    QTest::newRow("below any: the shortest") << description(pcmu, u"a=ptime:5\r\n"_s) << 10;
    // Opus frames last 10, 20, 40 or 60 ms (RFC 6716): 30 ms is not one.
    QTest::newRow("Opus at 30 ms sends 20") << description(opus, u"a=ptime:30\r\n"_s) << 20;
    QTest::newRow("Opus at 40 ms") << description(opus, u"a=ptime:40\r\na=maxptime:120\r\n"_s) << 40;
    // The limit of 40 is itself an Opus frame length, so nothing is rounded after it.
    QTest::newRow("Opus at 60 ms, at most 40") << description(opus, u"a=ptime:60\r\na=maxptime:40\r\n"_s) << 40;
    // Attributes of the video section are not the audio's.
    QTest::newRow("video's ptime")
        << description(pcmu, u"m=video 6002 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\na=ptime:40\r\n"_s) << 20;
}

// The packet time asked in the peer's description is the one sent, as near as the codec can, and
// a packet of that time encodes and decodes whole.
void TestMediaPlan::packetTime() {
    QFETCH(QString, remote);
    QFETCH(int, sentMs);
    // We offer both codecs, so the remote description of the row decides which one is sent.
    const QString local = description(u"m=audio 40000 RTP/AVP 96 0"_s, u"a=rtpmap:96 opus/48000/2\r\n"_s);
    const auto plan = MediaPlan::derive(Sdp::parse(local.toStdString()), Sdp::parse(remote.toStdString()), &supported);
    QVERIFY(plan.active);
    auto codec = AudioCodec::create(plan.sendFormat.codec);
    // Guards the calls through codec below; create is given the name the plan chose.
    QVERIFY(codec);
    const int ms = codec->packetMs(plan.remotePtime, plan.remoteMaxptime);
    QCOMPARE(ms, sentMs);
    // Samples for one packet on one channel: PCMU at 20 ms is 8000 / 1000 * 20 = 160, Opus at 40
    // ms is 48000 / 1000 * 40 = 1920. The division is exact for both rates.
    const std::vector<int16_t> pcm(size_t(codec->sampleRate() / 1000 * ms), 1000);
    const auto payload = codec->encode(pcm.data(), pcm.size());
    QVERIFY(!payload.empty());
    // Compares the number of samples and not their values, since both codecs are lossy.
    QCOMPARE(codec->decode(payload.data(), payload.size()).size(), pcm.size());
}

// Runs with a core application and no GUI. The moc file is included after it because the class
// with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestMediaPlan)
#include "tst_MediaPlan.moc"
