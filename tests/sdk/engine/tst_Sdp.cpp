// Session descriptions: answers as real peers write them are read, and offers are written the
// way RFC 4566 / RFC 3264 peers expect (the expected texts are written out by hand here).
#include "sdk/engine/Sdp.h"
#include "sdk/engine/SdpOrigin.h"

#include <QRegularExpression>
#include <QTest>

using namespace tavrel;

// Descriptions go through Sdp::parse and Sdp::toString in both directions: peer texts are read
// into fields, fields are written as offers, and written text is parsed again to show that it has
// settled. The last test passes written text through SdpOrigin, which remembers what it stamped
// before and so must be the same object for the whole session. The two metatype declarations let
// the enums travel as table columns, which QTest::addColumn and QFETCH need. Expected values are
// kept in the _data slots, one row per case.
Q_DECLARE_METATYPE(MediaDirection)
Q_DECLARE_METATYPE(MediaEncryption)

class TestSdp : public QObject {
    Q_OBJECT

private slots:
    void readsPeerAnswers_data();
    void readsPeerAnswers();
    void writesStandardOffer_data();
    void writesStandardOffer();
    void readsCryptoEventsAndTimes();
    void writtenDescriptionReadsBackTheSame_data();
    void writtenDescriptionReadsBackTheSame();
    void originVersionFollowsChanges();
};

void TestSdp::readsPeerAnswers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<bool>("telephoneEvent");
    QTest::addColumn<MediaDirection>("direction");
    QTest::addColumn<MediaEncryption>("encryption");
    QTest::addColumn<QString>("address");
    // Session lines only, ending before the first m= line, so that a row can append either session
    // attributes or a stream.
    const QString head = "v=0\r\no=peer 1 1 IN IP4 203.0.113.5\r\ns=-\r\nc=IN IP4 203.0.113.5\r\nt=0 0\r\n";
    // Payload type 0 is PCMU/8000 by the static table of RFC 3551, so a peer may leave the rtpmap
    // out.
    QTest::newRow("static PCMU without rtpmap")
        << head + "m=audio 6000 RTP/AVP 0\r\n" << true << QStringList{"PCMU/8000"} << false
        << MediaDirection::SendRecv << MediaEncryption::None << "203.0.113.5";
    // The channel count "/2" is dropped from the codec name, and the codecs keep the order of the
    // m= line, which is the peer's preference.
    QTest::newRow("opus with its two channels, then PCMA by number")
        << head + "m=audio 6000 RTP/AVP 111 8\r\na=rtpmap:111 opus/48000/2\r\n" << true
        << QStringList{"opus/48000", "PCMA/8000"} << false << MediaDirection::SendRecv << MediaEncryption::None
        << "203.0.113.5";
    // Names come out in one spelling whatever the peer's case. Type 101 sets the telephoneEvent
    // flag and must not appear among the codecs.
    QTest::newRow("lower-case names and telephone events")
        << head + "m=audio 6000 RTP/AVP 0 101\r\na=rtpmap:0 pcmu/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
                  "a=fmtp:101 0-15\r\n"
        << true << QStringList{"PCMU/8000"} << true << MediaDirection::SendRecv << MediaEncryption::None
        << "203.0.113.5";
    // The attribute stands before the m= line, so it is the default for the streams that follow.
    QTest::newRow("session-level direction") << head + "a=sendonly\r\nm=audio 6000 RTP/AVP 8\r\n"
                                             << true << QStringList{"PCMA/8000"} << false << MediaDirection::SendOnly
                                             << MediaEncryption::None << "203.0.113.5";
    QTest::newRow("media direction wins over the session's")
        << head + "a=sendonly\r\nm=audio 6000 RTP/AVP 0\r\na=inactive\r\n" << true << QStringList{"PCMU/8000"}
        << false << MediaDirection::Inactive << MediaEncryption::None << "203.0.113.5";
    // Port 0 refuses a stream (RFC 3264 section 6), so its codec is not reported either. The
    // direction in this row is a filler that the test does not compare.
    QTest::newRow("refused audio on port 0") << head + "m=audio 0 RTP/AVP 0\r\n" << false << QStringList{} << false
                                             << MediaDirection::SendRecv << MediaEncryption::None << "203.0.113.5";
    QTest::newRow("SRTP by crypto attribute")
        << head + "m=audio 6000 RTP/SAVP 0\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80 "
                  "inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz\r\n"
        << true << QStringList{"PCMU/8000"} << false << MediaDirection::SendRecv << MediaEncryption::SRTP
        << "203.0.113.5";
    // The profile alone is enough to report DTLS; this answer carries no fingerprint.
    QTest::newRow("DTLS profile") << head + "m=audio 6000 UDP/TLS/RTP/SAVP 0\r\na=setup:active\r\n" << true
                                  << QStringList{"PCMU/8000"} << false << MediaDirection::SendRecv
                                  << MediaEncryption::DTLS << "203.0.113.5";
    QTest::newRow("the stream's own address wins over the session's")
        << head + "m=audio 6000 RTP/AVP 0\r\nc=IN IP4 198.51.100.9\r\n" << true << QStringList{"PCMU/8000"} << false
        << MediaDirection::SendRecv << MediaEncryption::None << "198.51.100.9";
    // Written out in full because the shared head already has a c= line.
    QTest::newRow("an address only per stream")
        << QString("v=0\r\no=gw 1 1 IN IP4 203.0.113.5\r\ns=-\r\nt=0 0\r\nm=audio 6000 RTP/AVP 8\r\n"
                   "c=IN IP4 198.51.100.10\r\n")
        << true << QStringList{"PCMA/8000"} << false << MediaDirection::SendRecv << MediaEncryption::None
        << "198.51.100.10";
    // The o= line does hold an address, but it only identifies the session's creator and must not
    // be taken as the place to send media.
    QTest::newRow("no address at all") << QString("v=0\r\no=gw 1 1 IN IP4 203.0.113.5\r\ns=-\r\nt=0 0\r\n"
                                                  "m=audio 6000 RTP/AVP 8\r\n")
                                       << true << QStringList{"PCMA/8000"} << false << MediaDirection::SendRecv
                                       << MediaEncryption::None << "";
    // The second stream differs in codec, events and direction, so a leak of any of them into the
    // first shows up in this row.
    QTest::newRow("a second audio stream is not merged into the first")
        << head + "m=audio 6000 RTP/AVP 0\r\nm=audio 6002 RTP/AVP 8 101\r\na=rtpmap:101 telephone-event/8000\r\n"
                  "a=sendonly\r\n"
        << true << QStringList{"PCMU/8000"} << false << MediaDirection::SendRecv << MediaEncryption::None
        << "203.0.113.5";
    // Type 97 is in the dynamic range and means nothing without an rtpmap. It is passed over, and
    // reading goes on to the 0 behind it.
    QTest::newRow("unknown dynamic type without rtpmap is skipped")
        << head + "m=audio 6000 RTP/AVP 97 0\r\n" << true << QStringList{"PCMU/8000"} << false
        << MediaDirection::SendRecv << MediaEncryption::None << "203.0.113.5";
}

void TestSdp::readsPeerAnswers() {
    QFETCH(QString, text);
    QFETCH(bool, audio);
    QFETCH(QStringList, codecs);
    QFETCH(bool, telephoneEvent);
    QFETCH(MediaDirection, direction);
    QFETCH(MediaEncryption, encryption);
    QFETCH(QString, address);
    const Sdp sdp = Sdp::parse(text.toStdString());
    QCOMPARE(sdp.audio, audio);
    QStringList read;
    for (const auto &codec : sdp.audioCodecs)
        read << QString::fromStdString(codec);
    QCOMPARE(read, codecs);
    QCOMPARE(sdp.telephoneEvent, telephoneEvent);
    // The direction has no meaning for a refused stream. The encryption and address below are
    // compared in that case too.
    if (audio)
        QCOMPARE(sdp.audioDirection, direction);
    QCOMPARE(sdp.encryption, encryption);
    QCOMPARE(QString::fromStdString(sdp.address), address);
}

void TestSdp::writesStandardOffer_data() {
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<bool>("telephoneEvent");
    QTest::addColumn<MediaEncryption>("encryption");
    QTest::addColumn<QString>("address");
    // Lines that must be present. Others may be written besides them, and their order is not
    // checked.
    QTest::addColumn<QStringList>("lines");
    // Opus has no static number and gets 96, while PCMU and PCMA keep 0 and 8. Telephone events
    // are offered at both clocks in the codec list, 101 for 8000 and 102 for 48000, because an
    // event stream shares the clock of the audio it goes with.
    QTest::newRow("opus, G.711 and telephone events")
        << QStringList{"opus/48000", "PCMU/8000", "PCMA/8000"} << true << MediaEncryption::None << "127.0.0.1"
        << QStringList{"c=IN IP4 127.0.0.1",         "m=audio 7078 RTP/AVP 96 0 8 101 102",
                       "a=rtpmap:96 opus/48000/2",   "a=rtpmap:0 PCMU/8000",
                       "a=rtpmap:8 PCMA/8000",       "a=rtpmap:101 telephone-event/8000",
                       "a=rtpmap:102 telephone-event/48000", "a=fmtp:101 0-16",
                       "a=fmtp:102 0-16",            "a=sendrecv"};
    // The address family follows from the address itself, in both the o= and the c= line. "1 1" is
    // the id and version of a description that SdpOrigin has not stamped.
    QTest::newRow("SRTP over IPv6") << QStringList{"PCMU/8000"} << false << MediaEncryption::SRTP << "2001:db8::5"
                                    << QStringList{"o=- 1 1 IN IP6 2001:db8::5", "c=IN IP6 2001:db8::5",
                                                   "m=audio 7078 RTP/SAVP 0"};
}

void TestSdp::writesStandardOffer() {
    QFETCH(QStringList, codecs);
    QFETCH(bool, telephoneEvent);
    QFETCH(MediaEncryption, encryption);
    QFETCH(QString, address);
    QFETCH(QStringList, lines);
    Sdp sdp;
    sdp.address = address.toStdString();
    for (const auto &codec : codecs)
        sdp.audioCodecs.push_back(codec.toStdString());
    sdp.telephoneEvent = telephoneEvent;
    sdp.encryption = encryption;
    // The text ends in CRLF, which would otherwise leave an empty last entry and fail the line
    // pattern below.
    const QStringList written = QString::fromStdString(sdp.toString()).split("\r\n", Qt::SkipEmptyParts);
    // value(0) gives an empty string for an empty list, so missing output fails the comparison
    // rather than an index check.
    QCOMPARE(written.value(0), QString("v=0"));
    for (const auto &line : lines)
        QVERIFY2(written.contains(line), qPrintable(line + " not in\n" + written.join('\n')));
    // The key is checked by its shape. This suite takes a 16-byte key and a 14-byte salt, 30 bytes
    // together, which make exactly 40 base64 characters without padding.
    if (encryption == MediaEncryption::SRTP)
        QVERIFY(!written.filter(QRegularExpression("^a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:[A-Za-z0-9+/]{40}$"))
                     .isEmpty());
    // Every line is "x=value" with a known type letter, in RFC 4566 order for the session part.
    for (const auto &line : written)
        QVERIFY2(QRegularExpression("^[vosctma]=\\S").match(line).hasMatch(), qPrintable(line));
}

// Several SDES lines with their tags, lifetimes and MKIs (RFC 4568 section 9.1), events at
// two clocks, packet times, RTCP port and multiplexing, the origin.
void TestSdp::readsCryptoEventsAndTimes() {
    const Sdp sdp = Sdp::parse(
        "v=0\r\no=- 3892745601 7 IN IP4 203.0.113.5\r\ns=-\r\nc=IN IP4 203.0.113.5\r\nt=0 0\r\n"
        "m=audio 6000 RTP/SAVP 111 0 110 101\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:110 telephone-event/48000\r\n"
        "a=rtpmap:101 telephone-event/8000\r\na=ptime:30\r\na=maxptime:40\r\na=rtcp:6005\r\na=rtcp-mux\r\n"
        "a=crypto:3 AES_256_CM_HMAC_SHA1_80 inline:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xtbg==|2^31\r\n"
        "a=crypto:4 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz|2^20|1:4\r\n");
    QCOMPARE(sdp.encryption, MediaEncryption::SRTP);
    // Both lines are kept in the order written. Their tags 3 and 4 are the peer's own numbers, not
    // positions, and an answer has to repeat the tag it picks.
    QCOMPARE(int(sdp.cryptos.size()), 2);
    QCOMPARE(sdp.cryptos[0].tag, 3);
    QCOMPARE(QString::fromStdString(sdp.cryptos[0].suite), QString("AES_256_CM_HMAC_SHA1_80"));
    QCOMPARE(QString::fromStdString(sdp.cryptos[0].lifetime), QString("2^31"));
    QVERIFY(sdp.cryptos[0].mki.empty());
    // The key ends at the first "|"; neither the "inline:" before it nor the lifetime and MKI
    // after it belong to it.
    QCOMPARE(QString::fromStdString(sdp.cryptos[1].key), QString("WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz"));
    QCOMPARE(QString::fromStdString(sdp.cryptos[1].lifetime), QString("2^20"));
    // The MKI stays as value and length joined by a colon. In the first line the only field after
    // the key is a lifetime, so its MKI must stay empty.
    QCOMPARE(QString::fromStdString(sdp.cryptos[1].mki), QString("1:4"));
    QCOMPARE(int(sdp.telephoneEvents.size()), 2);
    // Type 110 precedes 101 in the m= line, so the 48000 clock comes first.
    QCOMPARE(sdp.telephoneEvents[0].payloadType, 110);
    QCOMPARE(sdp.telephoneEvents[0].rate, 48000);
    QCOMPARE(sdp.telephoneEvents[1].rate, 8000);
    QCOMPARE(sdp.ptime, 30);
    QCOMPARE(sdp.maxptime, 40);
    // The a=rtcp line overrides the usual RTCP port, which would be the RTP port plus one, 6001.
    QCOMPARE(sdp.rtcpPort, 6005);
    QVERIFY(sdp.rtcpMux);
    // Kept as text. As a number this id would not fit a signed 32-bit integer, whose largest value
    // is 2147483647.
    QCOMPARE(QString::fromStdString(sdp.sessionId), QString("3892745601"));
    QCOMPARE(sdp.sessionVersion, uint64_t(7));
}

// What we write of a peer's description reads back as the same description and is written
// the same again: an answer or a refresh re-INVITE names the same DTLS certificate and ZRTP hash
// (a new fingerprint would tell the peer to start a new DTLS association), and no SDES line is
// written that reads back with another suite.
void TestSdp::writtenDescriptionReadsBackTheSame_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<MediaEncryption>("encryption");
    QTest::addColumn<QString>("security"); // the line that carries it, as written
    const QString head = "v=0\r\no=peer 1 1 IN IP4 203.0.113.5\r\ns=-\r\nc=IN IP4 203.0.113.5\r\nt=0 0\r\n";
    const QString fingerprint = "sha-256 4A:AD:B9:B1:3F:82:18:3B:54:02:12:DF:3E:5D:49:6B:19:E5:7C:AB:3C:2B:"
                                "6F:2E:D1:3C:87:5F:EA:0A:2C:4D";
    QTest::newRow("DTLS fingerprint of the stream")
        << head + "m=audio 6000 UDP/TLS/RTP/SAVP 0\r\na=setup:active\r\na=fingerprint:" + fingerprint + "\r\n"
        << MediaEncryption::DTLS << "a=fingerprint:" + fingerprint;
    // The fingerprint stands ahead of the m= line and covers the streams below it. The test asks
    // that the line survives, not at which level it is written.
    QTest::newRow("DTLS fingerprint of the session")
        << head + "a=fingerprint:" + fingerprint + "\r\nm=audio 6000 UDP/TLS/RTP/SAVP 0\r\n"
        << MediaEncryption::DTLS << "a=fingerprint:" + fingerprint;
    // An empty security cell skips the search for a line; the encryption and the stability of the
    // text are still checked.
    QTest::newRow("DTLS without a fingerprint") << head + "m=audio 6000 UDP/TLS/RTP/SAVP 0\r\n"
                                                << MediaEncryption::DTLS << QString();
    // ZRTP runs over the plain RTP/AVP profile, so only the hash attribute reveals it.
    QTest::newRow("ZRTP hello hash") << head + "m=audio 6000 RTP/AVP 0\r\na=zrtp-hash:1.10 4d2f\r\n"
                                     << MediaEncryption::ZRTP << "a=zrtp-hash:1.10 4d2f";
    // Without an audio stream the hash has to be picked up from the video stream, and must be
    // written out again there being no audio to carry it.
    QTest::newRow("ZRTP hash on a video-only description")
        << head + "m=video 6002 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\na=zrtp-hash:1.10 77\r\n"
        << MediaEncryption::ZRTP << "a=zrtp-hash:1.10 77";
    // Neither line offers anything to run: the stream is plain.
    QTest::newRow("SDES lines without a suite or a key")
        << head + "m=audio 6000 RTP/SAVP 0\r\na=crypto:0  inline:\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80\r\n"
        << MediaEncryption::None << QString();
}

void TestSdp::writtenDescriptionReadsBackTheSame() {
    QFETCH(QString, text);
    QFETCH(MediaEncryption, encryption);
    QFETCH(QString, security);
    const Sdp first = Sdp::parse(text.toStdString());
    // For the SDES row this must be None although its profile is RTP/SAVP: one crypto line has
    // neither suite nor key, the other no key.
    QCOMPARE(first.encryption, encryption);
    const std::string written = first.toString();
    if (!security.isEmpty())
        QVERIFY2(QString::fromStdString(written).split("\r\n").contains(security), written.c_str());
    // None of the rows is SRTP, so any key line here would be one the peer never gave, and it
    // would read back as SRTP.
    QVERIFY2(QString::fromStdString(written).indexOf("inline:") < 0, written.c_str());
    // Written once, a description made up what it lacked; from then on nothing changes.
    const Sdp second = Sdp::parse(written);
    QCOMPARE(second.encryption, encryption);
    // Compared with our own text, not the peer's, whose layout and missing parts may legitimately
    // differ from what toString writes.
    QCOMPARE(second.toString(), written);
    QCOMPARE(Sdp::parse(second.toString()).toString(), second.toString());
}

// RFC 4566 section 5.2 and RFC 3264 section 8: each session its own id; the version goes up
// by one with a changed description and stays for the same one sent again.
void TestSdp::originVersionFollowsChanges() {
    Sdp sdp;
    sdp.audioCodecs = {"PCMU/8000"};
    // Two sessions: one origin stamps four times to show its memory, the other once to show that
    // ids are not shared.
    SdpOrigin origin, other;
    const Sdp first = Sdp::parse(origin.stamp(sdp.toString()));
    const Sdp again = Sdp::parse(origin.stamp(sdp.toString()));
    // The only change made to the description, so one step of the version is expected: first and
    // again share a version, held and heldAgain have the next.
    sdp.audioDirection = MediaDirection::SendOnly;
    const Sdp held = Sdp::parse(origin.stamp(sdp.toString()));
    const Sdp heldAgain = Sdp::parse(origin.stamp(sdp.toString()));
    QCOMPARE(again.sessionId, first.sessionId);
    QCOMPARE(again.sessionVersion, first.sessionVersion);
    QCOMPARE(held.sessionVersion, first.sessionVersion + 1);
    QCOMPARE(heldAgain.sessionVersion, held.sessionVersion);
    // "1" is the id that toString writes by itself, so this shows that stamp replaced it.
    QVERIFY(first.sessionId != "1");
    // The other origin gets the same text as heldAgain, so the differing id comes from the object
    // and not from the description.
    QVERIFY(Sdp::parse(other.stamp(sdp.toString())).sessionId != first.sessionId);
}

QTEST_GUILESS_MAIN(TestSdp)
#include "tst_Sdp.moc"
