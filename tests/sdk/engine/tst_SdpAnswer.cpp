// Answers to offers as real peers write them (a browser-like Opus offer, gateways with a c=
// line per stream, several SDES suites, a second audio stream and video, old-style hold),
// against what we want: every offered m= line answered in order, the offer's payload numbers,
// the direction narrowed to our hold, the SDES line we can run, 488 with a Warning when
// nothing fits. The offers are written out by hand here.
#include "sdk/engine/SdpAnswer.h"

#include <QRegularExpression>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

// A table-driven check of SdpAnswer::build: answersOffer_data lists the offers, and answersOffer
// runs once per row, turning the row's state word into a SdpAnswer::Wish. The offer text goes in
// with that wish, and the code, warning and text that come back are compared with the row. The
// wish is built anew for each row, so rows do not depend on their order. A row whose code is not
// 200 ends after its warning and empty text are checked, which leaves its two lists unused.
class TestSdpAnswer : public QObject {
    Q_OBJECT

private slots:
    void answersOffer_data();
    void answersOffer();
};

namespace {
// Passing {} as the connection leaves out the session's c= line, so a row can put one under its m=
// line or nowhere. A connection that is given must bring its own CRLF, because t= follows
// directly.
QString offerOf(const QString &media, const QString &connection = u"c=IN IP4 203.0.113.5\r\n"_s) {
    return u"v=0\r\no=peer 4711 4711 IN IP4 203.0.113.5\r\ns=-\r\n"_s + connection + u"t=0 0\r\n"_s + media;
}

// G729/8000 is missing here but stands in the wish list of answersOffer, so the rows offering
// payload 18 show that a wished codec is still dropped when this predicate says no.
bool runsG711AndOpus(const std::string &codec) {
    return codec == "PCMU/8000" || codec == "PCMA/8000" || codec == "opus/48000";
}

// 40 base64 characters make 30 bytes: the 16-byte key and 14-byte salt of an AES-128 suite. The 64
// characters below, two of them padding, make 46 bytes: 32 and 14 for AES-256.
const char *kKey128 = "WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz";
const char *kKey256 = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xtbg==";
} // namespace

void TestSdpAnswer::answersOffer_data() {
    QTest::addColumn<QString>("offer");
    QTest::addColumn<QString>("state"); // our side: "", "hold", "srtp", "srtp required", "aes256"
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("mediaLines"); // the answer's m= lines, exactly and in order
    // An empty list asks for nothing more; it does not show that a line is absent.
    QTest::addColumn<QStringList>("lines");      // more lines the answer has (regular expressions)

    const QString opusOffer = offerOf(
        u"m=audio 5004 RTP/AVP 111 0 8 110 101\r\na=rtpmap:111 opus/48000/2\r\na=fmtp:111 minptime=10;useinbandfec=1\r\n"
        "a=rtpmap:110 telephone-event/48000\r\na=rtpmap:101 telephone-event/8000\r\na=ptime:20\r\na=sendrecv\r\n"_s);
    // The answer carries 7078, our port, where the offer had 5004. Events stay at both clocks
    // because Opus runs at 48000 and G.711 at 8000, and both are kept.
    QTest::newRow("browser-like Opus offer: its numbers, events at both clocks")
        << opusOffer << QString() << 200 << QStringList{u"m=audio 7078 RTP/AVP 111 0 8 110 101"_s}
        << QStringList{u"^a=rtpmap:111 opus/48000/2$"_s, u"^a=rtpmap:110 telephone-event/48000$"_s,
                       u"^a=rtpmap:101 telephone-event/8000$"_s, u"^a=sendrecv$"_s, u"^a=ptime:20$"_s,
                       u"^a=maxptime:60$"_s};
    // Payload 18 falls out since the predicate refuses G729. The events answer states our own
    // range, 0-16, not the 0-15 offered.
    QTest::newRow("G.711 gateway: only events at 8 kHz")
        << offerOf(u"m=audio 30000 RTP/AVP 8 18 100\r\na=rtpmap:100 telephone-event/8000\r\na=fmtp:100 0-15\r\n"_s)
        << QString() << 200 << QStringList{u"m=audio 7078 RTP/AVP 8 100"_s}
        << QStringList{u"^a=rtpmap:100 telephone-event/8000$"_s, u"^a=fmtp:100 0-16$"_s};
    // Port 0 declines a stream but keeps its line, since the peer pairs answer and offer lines by
    // position. Dropping the second line would make the video line answer the second audio.
    QTest::newRow("second audio stream and video declined in their places")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\nm=audio 40002 RTP/AVP 8\r\nm=video 40004 RTP/AVP 96\r\n"
                   "a=rtpmap:96 H264/90000\r\n"_s)
        << QString() << 200
        << QStringList{u"m=audio 7078 RTP/AVP 0"_s, u"m=audio 0 RTP/AVP 8"_s, u"m=video 0 RTP/AVP 96"_s}
        << QStringList{};
    // The first audio line is not simply taken: its port 0 means the peer does not use it, so our
    // port goes to the second.
    QTest::newRow("a refused stream first, then the audio")
        << offerOf(u"m=audio 0 RTP/AVP 0\r\nm=audio 40002 RTP/AVP 8\r\n"_s) << QString() << 200
        << QStringList{u"m=audio 0 RTP/AVP 0"_s, u"m=audio 7078 RTP/AVP 8"_s} << QStringList{};
    // 18 is wished but cannot be run, and 9 is not even wished.
    QTest::newRow("no common codec: 488") << offerOf(u"m=audio 40000 RTP/AVP 18 9\r\n"_s) << QString() << 488
                                          << QStringList{} << QStringList{};
    QTest::newRow("peer's refresh while we hold stays sendonly")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\na=sendrecv\r\n"_s) << u"hold"_s << 200
        << QStringList{u"m=audio 7078 RTP/AVP 0"_s} << QStringList{u"^a=sendonly$"_s};
    // The peer would only send and so would we, which leaves no direction in common.
    QTest::newRow("both hold: inactive") << offerOf(u"m=audio 40000 RTP/AVP 0\r\na=sendonly\r\n"_s) << u"hold"_s << 200
                                         << QStringList{u"m=audio 7078 RTP/AVP 0"_s} << QStringList{u"^a=inactive$"_s};
    QTest::newRow("peer only listens") << offerOf(u"m=audio 40000 RTP/AVP 0\r\na=recvonly\r\n"_s) << QString() << 200
                                       << QStringList{u"m=audio 7078 RTP/AVP 0"_s} << QStringList{u"^a=sendonly$"_s};
    // Without a direction attribute the offer counts as sendrecv, but there is no address to send
    // to, so only receiving remains.
    QTest::newRow("old-style hold with 0.0.0.0")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\n"_s, u"c=IN IP4 0.0.0.0\r\n"_s) << QString() << 200
        << QStringList{u"m=audio 7078 RTP/AVP 0"_s} << QStringList{u"^a=recvonly$"_s};
    QTest::newRow("address only at the stream")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\nc=IN IP4 198.51.100.20\r\n"_s, {}) << QString() << 200
        << QStringList{u"m=audio 7078 RTP/AVP 0"_s} << QStringList{};
    QTest::newRow("no address at all: 488")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\n"_s, {}) << QString() << 488 << QStringList{} << QStringList{};
    // Both keys go into a single arg call, and the two rows below share the offer, so only the
    // wish decides which crypto line is answered.
    const QString suites =
        u"m=audio 40000 RTP/SAVP 0\r\na=crypto:1 AES_256_CM_HMAC_SHA1_80 inline:%1\r\n"
        "a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:%2|2^31\r\n"_s.arg(QLatin1String(kKey256), QLatin1String(kKey128));
    QTest::newRow("AES-256 first, we run AES-128 only: its tag 2, lifetime kept")
        << offerOf(suites) << u"srtp"_s << 200 << QStringList{u"m=audio 7078 RTP/SAVP 0"_s}
        << QStringList{u"^a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:[A-Za-z0-9+/]{40}\\|2\\^31$"_s};
    // The wish names AES-128 first, yet tag 1 is expected: the order of the offer decides, not
    // ours. 62 characters and two of padding are the 46 bytes.
    QTest::newRow("AES-256 first and we run it: tag 1 with a 46-byte key")
        << offerOf(suites) << u"aes256"_s << 200 << QStringList{u"m=audio 7078 RTP/SAVP 0"_s}
        << QStringList{u"^a=crypto:1 AES_256_CM_HMAC_SHA1_80 inline:[A-Za-z0-9+/]{62}==$"_s};
    // The third field, 1:4, is the MKI. A lifetime alone, as in the suites above, does not rule a
    // line out.
    QTest::newRow("a line with an MKI is passed over")
        << offerOf(u"m=audio 40000 RTP/SAVP 0\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:%1|2^20|1:4\r\n"
                   "a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:%1\r\n"_s.arg(QLatin1String(kKey128)))
        << u"srtp"_s << 200 << QStringList{u"m=audio 7078 RTP/SAVP 0"_s}
        << QStringList{u"^a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:[A-Za-z0-9+/]{40}$"_s};
    // Of the right length but no base64: answered, the call ran without audio, since our SRTP
    // refuses the key.
    QTest::newRow("a key that is no base64 is passed over")
        << offerOf(u"m=audio 40000 RTP/SAVP 0\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80 "
                   "inline:WVa=rtczZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"
                   "a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:%1\r\n"_s.arg(QLatin1String(kKey128)))
        << u"srtp"_s << 200 << QStringList{u"m=audio 7078 RTP/SAVP 0"_s}
        << QStringList{u"^a=crypto:2 AES_CM_128_HMAC_SHA1_32 inline:[A-Za-z0-9+/]{40}$"_s};
    // The key has the right 40 characters, but its last two, - and _, are outside the standard
    // base64 alphabet, so a check of the length alone would let it through.
    QTest::newRow("only keys that are no base64: 488")
        << offerOf(u"m=audio 40000 RTP/SAVP 0\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80 "
                   "inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubG-_\r\n"_s)
        << u"srtp"_s << 488 << QStringList{} << QStringList{};
    // Encryption is only wished here, but the RTP/SAVP line cannot be answered without a key, so
    // there is no falling back to the clear.
    QTest::newRow("only suites we cannot run: 488")
        << offerOf(u"m=audio 40000 RTP/SAVP 0\r\na=crypto:1 AES_192_CM_HMAC_SHA1_80 inline:%1\r\n"_s.arg(
               QLatin1String(kKey128)))
        << u"srtp"_s << 488 << QStringList{} << QStringList{};
    // Its decline, written as "m= 0  0", would be no m= line a peer reads.
    QTest::newRow("an m= line without media or profile: 488")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\nm=\r\n"_s) << QString() << 488 << QStringList{} << QStringList{};
    // The audio line would fit by itself; one unreadable m= line still refuses the whole offer.
    QTest::newRow("an m= line whose port is no number: 488")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\nm=video x RTP/AVP 96\r\n"_s) << QString() << 488 << QStringList{}
        << QStringList{};
    QTest::newRow("SRTP required, offer in the clear: 488")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\n"_s) << u"srtp required"_s << 488 << QStringList{} << QStringList{};
    QTest::newRow("SRTP wished, offer in the clear: answered in the clear")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\n"_s) << u"srtp"_s << 200 << QStringList{u"m=audio 7078 RTP/AVP 0"_s}
        << QStringList{};
    // The separate RTCP port in the offer does not keep the answer from agreeing to share one
    // port.
    QTest::newRow("rtcp-mux offered is taken")
        << offerOf(u"m=audio 40000 RTP/AVP 0\r\na=rtcp:40001\r\na=rtcp-mux\r\n"_s) << QString() << 200
        << QStringList{u"m=audio 7078 RTP/AVP 0"_s} << QStringList{u"^a=rtcp-mux$"_s};
}

// Fields of the wish not set here, such as the suites for plain "srtp", keep their defaults, so a
// changed default in SdpAnswer::Wish can change results here.
void TestSdpAnswer::answersOffer() {
    QFETCH(QString, offer);
    QFETCH(QString, state);
    QFETCH(int, code);
    QFETCH(QStringList, mediaLines);
    QFETCH(QStringList, lines);
    SdpAnswer::Wish wish;
    wish.address = "192.0.2.44";
    wish.audioCodecs = {"opus/48000", "PCMU/8000", "PCMA/8000", "G729/8000"};
    wish.supported = &runsG711AndOpus;
    wish.telephoneEvent = true;
    if (state == u"hold"_s)
        wish.audioDirection = MediaDirection::SendOnly;
    // The prefix covers both "srtp" and "srtp required"; only the second also makes encryption
    // mandatory below.
    if (state.startsWith(u"srtp"_s) || state == u"aes256"_s)
        wish.encryption = MediaEncryption::SRTP;
    wish.encryptionMandatory = state == u"srtp required"_s;
    if (state == u"aes256"_s)
        wish.srtpSuites = {"AES_CM_128_HMAC_SHA1_80", "AES_256_CM_HMAC_SHA1_80"};
    const SdpAnswer answer = SdpAnswer::build(offer.toStdString(), wish);
    QCOMPARE(answer.code, code);
    // The warning is checked along with the code, and the text must be empty so that no half-built
    // answer goes out with a refusal.
    if (code != 200) {
        // RFC 3261 section 20.43: code, agent, quoted text.
        QVERIFY2(QRegularExpression(u"^305 192\\.0\\.2\\.44 \"[^\"]+\"$"_s)
                     .match(QString::fromStdString(answer.warning))
                     .hasMatch(),
                 answer.warning.c_str());
        QVERIFY(answer.text.empty());
        return;
    }
    const QStringList written = QString::fromStdString(answer.text).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // The filter keeps the order, so a missing, extra or swapped m= line fails the comparison.
    QCOMPARE(written.filter(QRegularExpression(u"^m="_s)), mediaLines);
    QVERIFY(written.contains(u"c=IN IP4 192.0.2.44"_s));
    // A pattern may match anywhere in a line, which is why the rows anchor theirs with ^ and $.
    for (const auto &line : lines)
        QVERIFY2(!written.filter(QRegularExpression(line)).isEmpty(), qPrintable(line + u"\n"_s + written.join('\n')));
    // Catches a line with an empty value or a stray break inside it. An answer that gains another
    // type of line, such as b=, needs its letter added here.
    for (const auto &line : written)
        QVERIFY2(QRegularExpression(u"^[vosctma]=\\S"_s).match(line).hasMatch(), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestSdpAnswer)
#include "tst_SdpAnswer.moc"
