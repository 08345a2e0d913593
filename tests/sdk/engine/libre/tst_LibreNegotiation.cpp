// The real engine's offer/answer against sipp on loopback, read on the wire by the test: the
// SDES suite taken from several offered, a hold kept through the peer's refresh re-INVITE,
// RFC 4733 event durations in the clock of the event format.
#include "sdk/CallParams.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SippPeer.h"
#include "tests/support/SrtpReference.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

using namespace tavrel;
using namespace Qt::StringLiterals;
// Needed for the column of encryptionNotRunIsNotOffered_data(), which hands a MediaEncryption to
// QFETCH.
Q_DECLARE_METATYPE(MediaEncryption)

class TestLibreNegotiation : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void srtpSuiteChosenFromSeveral();
    void holdKeptThroughPeerRefresh();
    void telephoneEventDurations_data();
    void telephoneEventDurations();
    void rtpOnlyFromThePeer();
    void encryptionNotRunIsNotOffered_data();
    void encryptionNotRunIsNotOffered();

private:
    // Takes the core along because the journal is asked again and again inside the QTRY loops
    // until the call has got to the state.
    bool reached(Call::State state) { return m_journal->reached(*m_core, state); }
    // Returns the figures of the moment; the tests keep one result and compare a later one with
    // it.
    MediaEngine::Counters counters(const std::shared_ptr<Call> &call) { return mediaCounters(*m_core, call); }

    QTemporaryDir m_folder;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
};

// Each test, and each row of a data table, starts with a fresh core and journal, so no call or
// count is left from the one before. No server stands between: sipp and the core talk to each
// other directly.
void TestLibreNegotiation::init() {
    QVERIFY(m_folder.isValid());
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = m_journal->startedCore();
    QVERIFY(m_core);
}

void TestLibreNegotiation::cleanup() {
    m_journal->stop(m_core);
}

// sipp offers AES-256 first, then AES-128 (RFC 4568 section 7.1.2: the answer takes the first
// line it can run, with that line's tag and a key of its own). The far end of the test reads
// our packets with the key we answered, and sends a tone protected with the key it offered:
// the call shown as SRTP carries SRTP both ways.
void TestLibreNegotiation::srtpSuiteChosenFromSeveral() {
    // Port 0 lets the system pick a free one, which is then written into the offer; the test
    // itself is thus the media end while sipp only does the signalling.
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    // An SDES inline value is the master key followed by a 14-byte salt: 32 + 14 = 46 bytes for
    // AES-256 and 16 + 14 = 30 for AES-128.
    QByteArray farMaster(46, '\0'), otherMaster(30, '\0');
    // The steps keep every value within a byte (the last is 0x11 + 5 * 45 = 0xF2) and make the two
    // keys differ, so using the wrong one cannot go unnoticed.
    for (int i = 0; i < farMaster.size(); ++i)
        farMaster[i] = char(0x11 + 5 * i);
    for (int i = 0; i < otherMaster.size(); ++i)
        otherMaster[i] = char(0x61 + 3 * i);
    const QString media = u"m=audio %1 RTP/SAVP 0\na=crypto:1 AES_256_CM_HMAC_SHA1_80 inline:%2\n"
                          "a=crypto:2 AES_CM_128_HMAC_SHA1_80 inline:%3"_s.arg(far.localPort())
                              .arg(QString::fromLatin1(farMaster.toBase64()), QString::fromLatin1(otherMaster.toBase64()));
    const QString folder = m_folder.path() + u"/srtp-suites"_s;
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    // Here sipp is the caller, so it is given the core's own UDP contact as its target.
    QVERIFY2(sipp.start(folder, offeringScenario(media, 200), QString::fromStdString(m_core->engine().contactHost("udp"))),
             qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::IncomingReceived), 30000);
    auto call = m_core->getCalls().front();
    QCOMPARE(call->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // The trace also holds the offer with its two crypto lines; the search starts at the 200 so
    // that it finds the line we answered.
    const auto answered = QRegularExpression(u"a=crypto:(\\d+) (\\S+) inline:([A-Za-z0-9+/=]+)"_s)
                              .match(sipp.messages().mid(sipp.messages().indexOf(u"SIP/2.0 200"_s)));
    QVERIFY2(answered.hasMatch(), qPrintable(sipp.messages()));
    QCOMPARE(answered.captured(1), u"1"_s);
    QCOMPARE(answered.captured(2), u"AES_256_CM_HMAC_SHA1_80"_s);
    // Each direction has its own key: ours comes from the answer and opens what the core sends,
    // theirs is the offered one and protects what the test sends.
    SrtpReference ours(QByteArray::fromBase64(answered.captured(3).toLatin1()));
    SrtpReference theirs(farMaster);
    QVERIFY(ours.isValid() && theirs.isValid());
    QCOMPARE(call->getCurrentParams()->getMediaEncryption(), MediaEncryption::SRTP);

    int packets = 0, refused = 0;
    quint16 ourPort = 0;
    // Runs the core and empties the socket in one go. A packet counts only if it opens under the
    // answered key and is PCMU with 160 bytes, 20 ms at 8000 Hz; anything else, plain RTP
    // included, goes to refused. Reading also notes the port the core sends from, which the tone
    // below needs as its destination.
    auto drain = [&] {
        m_core->iterate();
        while (far.hasPendingDatagrams()) {
            QByteArray data(int(far.pendingDatagramSize()), '\0');
            QHostAddress from;
            far.readDatagram(data.data(), data.size(), &from, &ourPort);
            const auto clear = ours.unprotectRtp(data);
            const auto packet = clear ? RtpPacket::read(*clear) : std::nullopt;
            if (packet && packet->payloadType == 0 && packet->payload.size() == 160)
                ++packets;
            else
                ++refused;
        }
    };
    // Forty packets are about 0.8 s of audio, enough to show a steady stream and not one lucky
    // packet.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), packets >= 40), 30000);
    QCOMPARE(refused, 0);

    // The other way: a tone under the offered AES-256 key is played, none refused.
    const auto before = counters(call);
    // 160 * 30 = 4800 samples, cut below into thirty packets of 20 ms.
    const auto tone = SignalAnalysis::sine(1000, 8000, 160 * 30, 8000);
    int n = 0;
    // The timer is declared after the counter, the tone and the key it uses, so it is destroyed
    // before them, also when a failed check leaves the function early.
    QTimer pace;
    pace.setInterval(20);
    // Fires from the event loop that QTRY runs while it waits. One packet every 20 ms keeps the
    // pace of a real sender; after the thirtieth the timer stops itself.
    connect(&pace, &QTimer::timeout, this, [&] {
        if (n >= 30) {
            pace.stop();
            return;
        }
        RtpPacket p;
        p.payloadType = 0;
        // Sequence numbers rise by one and timestamps by the 160 samples of a packet: the first is
        // 100 at 8000, the last 129 at 12640.
        p.sequence = quint16(100 + n);
        p.timestamp = quint32(8000 + 160 * n);
        p.ssrc = 0x5EC0DE02;
        for (int i = 0; i < 160; ++i)
            p.payload.append(char(linearToUlaw(tone[size_t(160 * n + i)])));
        // Sent from the negotiated socket, since packets from another port are dropped, as
        // rtpOnlyFromThePeer() shows.
        far.writeDatagram(theirs.protectRtp(p.write()), QHostAddress::LocalHost, ourPort);
        ++n;
    });
    pace.start();
    // Twenty of the thirty frames have to be played, which leaves room for those the receiver
    // drops or still holds; the next check allows no failed decryption at all.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), counters(call).framesPlayed >= before.framesPlayed + 20), 30000);
    QCOMPARE(counters(call).decryptFailures, uint64_t(0));
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
}

// We hold (sendonly); sipp then refreshes the session with a sendrecv re-INVITE, as a session
// timer does (our 100 Trying may come before the 200). Our answer stays sendonly and what sipp
// echoes is still not played.
void TestLibreNegotiation::holdKeptThroughPeerRefresh() {
    const QString folder = m_folder.path() + u"/hold-refresh"_s;
    QVERIFY(QDir().mkpath(folder));
    // The version goes into the session description and has to rise with each new one from the
    // same side: 2 for the answer to our hold, 3 for the refresh.
    auto sdp = [](int version, const QString &direction) {
        return loopbackDescription(u"sipp"_s, version, u"m=audio [media_port] RTP/AVP 0\na="_s + direction);
    };
    // The steps added to the scenario: sipp accepts our hold as recvonly, waits half a second,
    // then sends its own re-INVITE in the same dialog. Having answered the call, it now puts its
    // own tag in From and our From, tag included, in To; with the Call-ID these let the core find
    // the call. CSeq 10 starts sipp's own count, and the ACK repeats it, which the test later
    // looks for in the trace.
    const QString holdAnswer = u"  <recv request=\"INVITE\"/>\n  <send><![CDATA[\n"_s +
                               okWithDescription(sdp(2, u"recvonly"_s)) + uR"(]]></send>
  <recv request="ACK" crlf="true"/>
  <pause milliseconds="500"/>
  <send retrans="500"><![CDATA[
INVITE [$contact] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]
To:[$from]
Call-ID: [call_id]
CSeq: 10 INVITE
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)"_s + sdp(3, u"sendrecv"_s) + uR"(]]></send>
  <recv response="100" optional="true"/>
  <recv response="200"/>
  <send><![CDATA[
ACK [$contact] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]
To:[$from]
Call-ID: [call_id]
CSeq: 10 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
)"_s;
    // The ready-made scenario answers one call and waits for its BYE; the two replacements below
    // extend it and depend on the exact text they look for.
    QString scenario = answeringScenario(u"m=audio [media_port] RTP/AVP 0"_s);
    scenario.replace(u"<action><ereg"_s, u"<action><ereg regexp=\".*\" search_in=\"hdr\" header=\"From:\" "
                                         "check_it=\"true\" assign_to=\"from\"/><ereg regexp=\"sip:[^>;]*\" "
                                         "search_in=\"hdr\" header=\"Contact:\" check_it=\"true\" assign_to=\"contact\"/><ereg"_s);
    // sipp runs its steps in order, so the hold and the refresh have to stand before the BYE that
    // ends the call.
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
    scenario.replace(bye, holdAnswer + bye);
    SippPeer sipp;
    // sipp sends back the RTP it gets, so the frames we play are an echo of our own sending, and
    // they would go on arriving during the hold.
    QVERIFY2(sipp.start(folder, scenario, {}, rtpEchoArguments(freeSippMediaPorts())), qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    // Some frames must have been played first; otherwise a count that stands still later would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= 5, 30000);
    QCOMPARE(call->pause(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Paused), 30000);
    // The refresh comes and is answered.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), sipp.messages().count(u"SIP/2.0 200 OK"_s) >= 3 &&
                                                    sipp.messages().contains(u"CSeq: 10 ACK"_s)),
                             30000);
    const QString messages = sipp.messages();
    // Two of the three 200 answers are sipp's, to the call and to our hold; the last one is ours
    // to the refresh. The trace is read before terminate(), whose BYE would bring one more.
    const QString refreshAnswer = messages.mid(messages.lastIndexOf(u"SIP/2.0 200 OK"_s));
    QVERIFY2(refreshAnswer.contains(u"a=sendonly"_s), qPrintable(messages));
    QCOMPARE(call->getState(), Call::State::Paused);
    // On hold we go on sending and no longer take audio in, and the refresh asking for sendrecv
    // must not have changed that.
    const auto held = counters(call);
    QVERIFY(held.sending);
    QVERIFY(!held.receiving);
    // Twenty more packets have to arrive before the played frames are compared: the echo is still
    // coming and is dropped, and it is not mere silence that keeps the count unchanged.
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsReceived >= held.packetsReceived + 20, 30000);
    QCOMPARE(counters(call).framesPlayed, held.framesPlayed);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
}

void TestLibreNegotiation::telephoneEventDurations_data() {
    // The expected duration is the clock rate times 0.1 s: 48000 gives 4800 and 8000 gives 800.
    QTest::addColumn<QString>("media"); // %1: the far end's port
    QTest::addColumn<int>("eventType");
    QTest::addColumn<int>("duration"); // of a 100 ms digit, in the event format's clock
    QTest::newRow("Opus with events at 48 kHz")
        << u"m=audio %1 RTP/AVP 96 102\na=rtpmap:96 opus/48000/2\na=rtpmap:102 telephone-event/48000"_s << 102 << 4800;
    // This row separates the two clocks: the audio runs at 48 kHz and the events at 8 kHz, so a
    // duration taken from the audio's clock would read 4800 in place of 800.
    QTest::newRow("Opus with events at 8 kHz only")
        << u"m=audio %1 RTP/AVP 96 101\na=rtpmap:96 opus/48000/2\na=rtpmap:101 telephone-event/8000"_s << 101 << 800;
    QTest::newRow("G.711") << u"m=audio %1 RTP/AVP 0 101\na=rtpmap:101 telephone-event/8000"_s << 101 << 800;
}

// RFC 4733 section 2.5.1.3: the duration of an event counts in the clock of its format, read
// on the RTP the far end receives.
void TestLibreNegotiation::telephoneEventDurations() {
    QFETCH(QString, media);
    QFETCH(int, eventType);
    QFETCH(int, duration);
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    const QString folder = m_folder.path() + u"/dtmf-clock-"_s + QString::number(eventType) + QString::number(duration);
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, answeringScenario(media.arg(far.localPort()))), qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    int longest = 0, ends = 0, audio = 0;
    // Sorts what the far end receives by payload type: another type than the event's counts as
    // audio. An event payload is four bytes, with the event code first, then the end bit with the
    // volume, then the duration in network byte order.
    auto drain = [&] {
        m_core->iterate();
        while (far.hasPendingDatagrams()) {
            QByteArray data(int(far.pendingDatagramSize()), '\0');
            far.readDatagram(data.data(), data.size());
            const auto packet = RtpPacket::read(data);
            if (!packet)
                continue;
            if (packet->payloadType != eventType) {
                ++audio;
                continue;
            }
            // Shorter payloads are skipped, as the reads below go up to the fourth byte.
            if (packet->payload.size() < 4)
                continue;
            // The duration grows from packet to packet of one digit, so the largest value seen is
            // its full length.
            longest = std::max(longest, int(qFromBigEndian<quint16>(packet->payload.constData() + 2)));
            // 0x80 is the end bit. The closing packet is usually repeated, so the test asks for at
            // least one.
            if (uchar(packet->payload[1]) & 0x80)
                ++ends;
        }
    };
    // Waits until audio flows, so that the digit is sent into a running stream.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), audio >= 5), 30000);
    QCOMPARE(call->sendDtmfs("8"), 0);
    QTRY_VERIFY_WITH_TIMEOUT((drain(), ends >= 1), 30000);
    // Compared exactly: by now an end packet has been read, and it carries the final duration.
    QCOMPARE(longest, duration);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
}


// Once the negotiated peer's RTP came, packets from another port are dropped: nobody else on
// the network talks into the call.
void TestLibreNegotiation::rtpOnlyFromThePeer() {
    // Both sockets are on the same host and differ only in their port, so the address alone could
    // not tell the stranger from the peer.
    QUdpSocket far, stranger;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0) && stranger.bind(QHostAddress::LocalHost, 0));
    const QString folder = m_folder.path() + u"/stranger"_s;
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, answeringScenario(u"m=audio %1 RTP/AVP 0"_s.arg(far.localPort()))), qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    quint16 ourPort = 0;
    // The first packet from the core is read only for its source port, the place both sockets then
    // send to.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), far.hasPendingDatagrams()), 30000);
    {
        QByteArray data(int(far.pendingDatagramSize()), '\0');
        QHostAddress from;
        far.readDatagram(data.data(), data.size(), &from, &ourPort);
    }
    // Sends count packets at once, without pacing. In PCMU the byte 0xFF is silence, and 160 of
    // them make 20 ms; sequence and timestamp start at zero on each call, and ssrc keeps the two
    // senders apart.
    auto send = [&](QUdpSocket &socket, quint32 ssrc, int count) {
        for (int i = 0; i < count; ++i) {
            RtpPacket p;
            p.sequence = quint16(i);
            p.timestamp = quint32(160 * i);
            p.ssrc = ssrc;
            p.payload = QByteArray(160, char(0xFF));
            socket.writeDatagram(p.write(), QHostAddress::LocalHost, ourPort);
        }
    };
    // The peer must be heard first, because the rule only applies once its RTP has come.
    send(far, 0x1111, 10);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsReceived >= 10, 30000);
    // The peer's ten packets are in and it sends no more, so a rise after this point could only
    // come from the stranger.
    const auto before = counters(call).packetsReceived;
    send(stranger, 0x2222, 10);
    // There is no event to wait for when packets are dropped, so the test gives them half a
    // second, ample on loopback.
    QTest::qWait(500);
    QCOMPARE(counters(call).packetsReceived, before);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
}

void TestLibreNegotiation::encryptionNotRunIsNotOffered_data() {
    QTest::addColumn<MediaEncryption>("asked");
    QTest::newRow("DTLS") << MediaEncryption::DTLS;
    QTest::newRow("ZRTP") << MediaEncryption::ZRTP;
}

// The engine runs neither DTLS-SRTP nor ZRTP: a call asking for them offers no fingerprint or
// hash with nothing behind it, and shows the encryption it runs, none.
void TestLibreNegotiation::encryptionNotRunIsNotOffered() {
    QFETCH(MediaEncryption, asked);
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    const QString folder = m_folder.path() + u"/unrun-"_s + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, answeringScenario(u"m=audio %1 RTP/AVP 0"_s.arg(far.localPort()))), qPrintable(sipp.error()));
    // Parameters made for no particular call, so that the encryption asked for applies to this
    // call alone and not to the core's settings.
    auto params = m_core->createCallParams(nullptr);
    params->setMediaEncryption(asked);
    auto call = m_core->inviteAddressWithParams(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())), params);
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    // sipp's trace starts with our INVITE, so the text before the first 200 is the offer without
    // sipp's answer.
    const QString messages = sipp.messages();
    const QString offer = messages.left(messages.indexOf(u"SIP/2.0 200"_s));
    // Makes sure that the cut really holds an offer; on an empty text the checks for absence below
    // would pass by themselves.
    QVERIFY2(offer.contains(u"m=audio"_s), qPrintable(messages));
    // Both rows look for all four marks: fingerprint, setup and the UDP/TLS profile belong to
    // DTLS-SRTP, the hash to ZRTP.
    for (const auto &attribute : {u"a=fingerprint"_s, u"a=setup"_s, u"a=zrtp-hash"_s, u"UDP/TLS/RTP/SAVP"_s})
        QVERIFY2(!offer.contains(attribute), qPrintable(offer));
    // The current parameters must show what the call runs and not what was asked for.
    QCOMPARE(call->getCurrentParams()->getMediaEncryption(), MediaEncryption::None);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
}

QTEST_GUILESS_MAIN(TestLibreNegotiation)
#include "tst_LibreNegotiation.moc"
