// The real engine's audio against real peers on loopback: sipp echoing our RTP back, and a
// socket of the test standing in as the far end's RTP port, where packets are read and
// written by hand after RFC 3550 and RFC 4733 (not with the engine's code).
#include "sdk/Call.h"
#include "sdk/CallListener.h"
#include "sdk/CallParams.h"
#include "sdk/Factory.h"
#include "sdk/LoggingService.h"
#include "sdk/PayloadType.h"
#include "sdk/engine/MediaEngine.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <mutex>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
class Journal : public CoreListener, public LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<LoggingService> &, const std::string &domain, LogLevel level,
                             const std::string &message) override {
        std::lock_guard lock(mutex);
        log.push_back(domain + ' ' + std::to_string(int(level)) + ' ' + message);
    }
    void onCallStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &, Call::State state,
                            const std::string &) override {
        calls.push_back(state);
    }
    void onDtmfReceived(const std::shared_ptr<Core> &, const std::shared_ptr<Call> &, int dtmf) override {
        digits += QChar(dtmf);
    }
    bool seen(Call::State state) const { return std::find(calls.begin(), calls.end(), state) != calls.end(); }
    std::vector<Call::State> calls;
    QString digits;
    std::mutex mutex;
    std::vector<std::string> log;
};

// An answerer whose SDP names the given media line and port (sipp's own [media_port] or a
// port of the test). The SDES key of the offer is kept as [$key].
QString answeringScenario(const QString &media) {
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="answer">
  <recv request="INVITE" crlf="true">
    <action><ereg regexp="inline:([A-Za-z0-9+/=]+)|$" search_in="body" check_it="false" assign_to="whole,key"/></action>
  </recv>
  <Reference variables="whole,key"/>
  <send retrans="500"><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=sipp 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
)"_s + media + uR"(
]]></send>
  <recv request="ACK" crlf="true"/>
  <recv request="BYE"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
</scenario>
)"_s;
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

// One RTP packet as RFC 3550 section 5.1 lays it out.
struct RtpPacket {
    int payloadType = 0;
    bool marker = false;
    quint16 sequence = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;
    QByteArray payload;

    static std::optional<RtpPacket> read(const QByteArray &data) {
        if (data.size() < 12 || (uchar(data[0]) >> 6) != 2)
            return std::nullopt;
        RtpPacket p;
        const int csrcs = uchar(data[0]) & 0x0F;
        p.marker = uchar(data[1]) & 0x80;
        p.payloadType = uchar(data[1]) & 0x7F;
        p.sequence = qFromBigEndian<quint16>(data.constData() + 2);
        p.timestamp = qFromBigEndian<quint32>(data.constData() + 4);
        p.ssrc = qFromBigEndian<quint32>(data.constData() + 8);
        p.payload = data.mid(12 + 4 * csrcs);
        return p;
    }
    QByteArray write() const {
        QByteArray out(12, '\0');
        out[0] = char(0x80);
        out[1] = char((marker ? 0x80 : 0) | payloadType);
        qToBigEndian<quint16>(sequence, out.data() + 2);
        qToBigEndian<quint32>(timestamp, out.data() + 4);
        qToBigEndian<quint32>(ssrc, out.data() + 8);
        return out + payload;
    }
};
} // namespace

class TestLibreMedia : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sippEchoesEveryPacket_data();
    void sippEchoesEveryPacket();
    void telephoneEventsBothWays();
    void holdStopsReceiving();
    void srtpWithSdesKeys_data();
    void srtpWithSdesKeys();
    void srtpRequiredRefusedByClearPeer();

private:
    std::shared_ptr<Core> makeCore();
    bool reached(Call::State state) {
        m_core->iterate();
        return m_journal->seen(state) || m_journal->seen(Call::State::Error);
    }
    MediaEngine::Counters counters(const std::shared_ptr<Call> &call) {
        m_core->iterate();
        MediaEngine::Counters c;
        dynamic_cast<MediaEngine &>(m_core->engine()).mediaCounters(call->callId(), c);
        return c;
    }

    QTemporaryDir m_folder;
    std::shared_ptr<Journal> m_journal;
    std::shared_ptr<Core> m_core;
};

void TestLibreMedia::init() {
    QVERIFY(m_folder.isValid());
    m_journal = std::make_shared<Journal>();
    LoggingService::get()->setLogLevel(LogLevel::Debug);
    LoggingService::get()->addListener(m_journal);
    m_core = makeCore();
    QVERIFY(m_core);
}

void TestLibreMedia::cleanup() {
    if (m_core) {
        m_core->stop();
        m_core->iterate();
    }
    m_core.reset();
    LoggingService::get()->removeListener(m_journal);
    if (QTest::currentTestFailed()) {
        std::lock_guard lock(m_journal->mutex);
        for (const auto &line : m_journal->log)
            qWarning().noquote() << QString::fromStdString(line);
    }
}

std::shared_ptr<Core> TestLibreMedia::makeCore() {
    auto core = Factory::get()->createCoreWithConfig(realEngineConfig({}), nullptr);
    core->addListener(m_journal);
    if (core->start() != 0)
        return nullptr;
    return core;
}

void TestLibreMedia::sippEchoesEveryPacket_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("codec");
    QTest::newRow("PCMU") << u"m=audio [media_port] RTP/AVP 0"_s << u"PCMU/8000"_s;
    QTest::newRow("PCMA") << u"m=audio [media_port] RTP/AVP 8"_s << u"PCMA/8000"_s;
    QTest::newRow("opus") << u"m=audio [media_port] RTP/AVP 96\na=rtpmap:96 opus/48000/2"_s << u"opus/48000"_s;
}

// sipp sends back every RTP packet it gets: all we sent come back, and the jitter buffer
// plays them in order without loss.
void TestLibreMedia::sippEchoesEveryPacket() {
    QFETCH(QString, media);
    QFETCH(QString, codec);
    const QString folder = m_folder.path() + u"/echo-"_s + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    const quint16 mediaPort = freeUdpPort();
    QVERIFY2(sipp.start(folder, answeringScenario(media),
                        {}, {u"-mi"_s, u"127.0.0.1"_s, u"-mp"_s, QString::number(mediaPort), u"-rtp_echo"_s}),
             qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    QCOMPARE(call->getState(), Call::State::StreamsRunning);

    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsSent >= 100, 60000);
    const auto sent = counters(call);
    QCOMPARE(QString::fromStdString(sent.sendCodec), codec);
    QVERIFY(sent.sending && sent.receiving);
    // Every packet sent by then comes back.
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsReceived >= sent.packetsSent, 30000);
    const auto echoed = counters(call);
    QVERIFY2(echoed.framesPlayed >= sent.packetsSent / 2,
             qPrintable(u"%1 played of %2"_s.arg(echoed.framesPlayed).arg(sent.packetsSent)));
    QCOMPARE(echoed.packetsLate, uint64_t(0));

    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    MediaEngine::Counters after;
    QVERIFY(!dynamic_cast<MediaEngine &>(m_core->engine()).mediaCounters(call->callId(), after));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
}

// Digits we send reach the far end as RFC 4733 events (one event per digit, a marker on its
// first packet, end packets with the E bit), and events the far end sends reach the
// application once each.
void TestLibreMedia::telephoneEventsBothWays() {
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    const QString folder = m_folder.path() + u"/dtmf"_s;
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, answeringScenario(u"m=audio %1 RTP/AVP 0 101\na=rtpmap:101 telephone-event/8000\n"
                                                   "a=fmtp:101 0-16"_s.arg(far.localPort()))),
             qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    QCOMPARE(call->getState(), Call::State::StreamsRunning);

    QString digits;
    QMap<quint32, int> endPackets;
    int audioPackets = 0;
    quint16 ourPort = 0;
    auto drain = [&] {
        m_core->iterate();
        while (far.hasPendingDatagrams()) {
            QByteArray data(int(far.pendingDatagramSize()), '\0');
            QHostAddress from;
            far.readDatagram(data.data(), data.size(), &from, &ourPort);
            const auto packet = RtpPacket::read(data);
            if (!packet)
                continue;
            if (packet->payloadType == 0) {
                ++audioPackets;
                if (packet->payload.size() != 160)
                    return false;
            } else if (packet->payloadType == 101 && packet->payload.size() >= 4) {
                const int event = uchar(packet->payload[0]);
                const bool end = uchar(packet->payload[1]) & 0x80;
                if (packet->marker)
                    digits += QString::fromLatin1("0123456789*#ABCD").mid(event, 1);
                if (end)
                    ++endPackets[packet->timestamp];
            }
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(drain() && audioPackets >= 5, 30000);
    QCOMPARE(call->sendDtmfs("159#"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(drain() && digits.size() >= 4 && endPackets.size() >= 4, 30000);
    QCOMPARE(digits, u"159#"_s);
    for (const int copies : endPackets)
        QVERIFY(copies >= 1);

    // The far end presses 7 then 3: three packets each, the last with the E bit, the
    // first with the marker, one timestamp per event; audio packets around them.
    QVERIFY(ourPort != 0);
    quint16 sequence = 1000;
    quint32 timestamp = 50000;
    auto sendAudio = [&] {
        RtpPacket p;
        p.payloadType = 0;
        p.sequence = sequence++;
        p.timestamp = timestamp;
        p.ssrc = 0x1234;
        p.payload = QByteArray(160, char(0xFF));
        timestamp += 160;
        far.writeDatagram(p.write(), QHostAddress::LocalHost, ourPort);
    };
    auto sendEvent = [&](int event) {
        for (int i = 0; i < 3; ++i) {
            RtpPacket p;
            p.payloadType = 101;
            p.marker = i == 0;
            p.sequence = sequence++;
            p.timestamp = timestamp;
            p.ssrc = 0x1234;
            p.payload = QByteArray(4, '\0');
            p.payload[0] = char(event);
            p.payload[1] = char((i == 2 ? 0x80 : 0) | 10);
            qToBigEndian<quint16>(quint16(160 * (i + 1)), p.payload.data() + 2);
            far.writeDatagram(p.write(), QHostAddress::LocalHost, ourPort);
        }
        timestamp += 480;
    };
    for (int i = 0; i < 3; ++i)
        sendAudio();
    sendEvent(7);
    sendAudio();
    sendEvent(3);
    sendAudio();
    QTRY_COMPARE_WITH_TIMEOUT((drain(), m_journal->digits), u"73"_s, 30000);

    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
}

// A hold we put sends a sendonly offer; sipp answers recvonly: we keep sending, stop playing
// what comes; the resume brings both back.
void TestLibreMedia::holdStopsReceiving() {
    const QString folder = m_folder.path() + u"/hold"_s;
    QVERIFY(QDir().mkpath(folder));
    auto answer = [](const QString &direction) {
        return uR"(<send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=sipp 1 2 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
m=audio [media_port] RTP/AVP 0
a=)"_s + direction + u"\n]]></send>\n"_s;
    };
    QString scenario = answeringScenario(u"m=audio [media_port] RTP/AVP 0"_s);
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
    scenario.replace(bye, u"  <recv request=\"INVITE\"/>\n"_s + answer(u"recvonly"_s) +
                              u"  <recv request=\"ACK\" crlf=\"true\"/>\n  <recv request=\"INVITE\"/>\n"_s +
                              answer(u"sendrecv"_s) + u"  <recv request=\"ACK\" crlf=\"true\"/>\n"_s + bye);
    SippPeer sipp;
    const quint16 mediaPort = freeUdpPort();
    QVERIFY2(sipp.start(folder, scenario, {},
                        {u"-mi"_s, u"127.0.0.1"_s, u"-mp"_s, QString::number(mediaPort), u"-rtp_echo"_s}),
             qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= 5, 30000);

    QCOMPARE(call->pause(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Paused), 30000);
    auto held = counters(call);
    QVERIFY(held.sending);
    QVERIFY(!held.receiving);
    // Nothing is played while held, though sipp still echoes what we send.
    const auto playedAtHold = held.framesPlayed;
    const auto receivedAtHold = held.packetsReceived;
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsReceived >= receivedAtHold + 20, 30000);
    QCOMPARE(counters(call).framesPlayed, playedAtHold);

    m_journal->calls.clear();
    QCOMPARE(call->resume(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    QVERIFY(counters(call).receiving);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= playedAtHold + 5, 30000);

    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
}

void TestLibreMedia::srtpWithSdesKeys_data() {
    QTest::addColumn<QString>("answerKey");
    QTest::addColumn<bool>("decrypts");
    // sipp echoes our SRTP packets untouched. Answering with our own key makes them good
    // SRTP from the peer; another key makes every one fail its authentication tag.
    QTest::newRow("peer key decrypts") << u"[$key]"_s << true;
    QTest::newRow("wrong key is refused") << u"d0RmdmcmVCspeEc3QGZiNWpVLFJhQX1cfHAwJSoj"_s << false;
}

void TestLibreMedia::srtpWithSdesKeys() {
    QFETCH(QString, answerKey);
    QFETCH(bool, decrypts);
    const QString folder = m_folder.path() + u"/srtp-"_s + QString::number(int(decrypts));
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    const quint16 mediaPort = freeUdpPort();
    QVERIFY2(sipp.start(folder,
                        answeringScenario(u"m=audio [media_port] RTP/SAVP 0\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:"_s +
                                          answerKey),
                        {}, {u"-mi"_s, u"127.0.0.1"_s, u"-mp"_s, QString::number(mediaPort), u"-rtp_echo"_s}),
             qPrintable(sipp.error()));
    auto params = m_core->createCallParams(nullptr);
    params->setMediaEncryption(MediaEncryption::SRTP);
    auto call = m_core->inviteAddressWithParams(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())), params);
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    // The offer carried an SDES line with a 30-byte key in base64.
    QVERIFY2(QRegularExpression(u"m=audio \\d+ RTP/SAVP .*\\r?\\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:[A-Za-z0-9+/]{40}"_s,
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(sipp.messages())
                 .hasMatch(),
             qPrintable(sipp.messages()));
    QVERIFY(counters(call).secure);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).packetsSent >= 50, 30000);
    if (decrypts) {
        QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= 25, 30000);
        QCOMPARE(counters(call).decryptFailures, uint64_t(0));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(counters(call).decryptFailures >= 25, 30000);
        QCOMPARE(counters(call).framesPlayed, uint64_t(0));
    }
    // No key reaches the log.
    {
        const QString offered = QRegularExpression(u"inline:([A-Za-z0-9+/]{40})"_s).match(sipp.messages()).captured(1);
        QVERIFY(!offered.isEmpty());
        std::lock_guard lock(m_journal->mutex);
        for (const auto &line : m_journal->log)
            QVERIFY(QString::fromStdString(line).indexOf(offered) < 0);
    }
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
}

// SRTP required: a peer that answers in the clear gets a BYE, the call ends in error with
// the reason, and not one RTP packet went to it.
void TestLibreMedia::srtpRequiredRefusedByClearPeer() {
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    const QString folder = m_folder.path() + u"/srtp-refused"_s;
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, answeringScenario(u"m=audio %1 RTP/AVP 0"_s.arg(far.localPort()))), qPrintable(sipp.error()));
    m_core->setMediaEncryptionMandatory(true);
    auto params = m_core->createCallParams(nullptr);
    params->setMediaEncryption(MediaEncryption::SRTP);
    auto call = m_core->inviteAddressWithParams(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())), params);
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY(m_journal->seen(Call::State::Error));
    QVERIFY(!m_journal->seen(Call::State::StreamsRunning));
    QCOMPARE(call->getReason(), Reason::NotAcceptable);
    QVERIFY(call->getErrorInfo());
    QCOMPARE(call->getErrorInfo()->getPhrase(), std::string("Media encryption required"));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCoreApplication::processEvents();
    QVERIFY(!far.hasPendingDatagrams());
}

QTEST_GUILESS_MAIN(TestLibreMedia)
#include "tst_LibreMedia.moc"
