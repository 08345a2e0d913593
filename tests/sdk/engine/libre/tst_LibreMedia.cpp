// The real engine's audio against real peers on loopback: sipp echoing our RTP back, and a
// socket of the test standing in as the far end's RTP port, where packets are read and
// written by hand after RFC 3550 and RFC 4733 (not with the engine's code).
#include "tst_LibreMedia.h"

#include "sdk/CallListener.h"
#include "sdk/CallStats.h"
#include "sdk/engine/libre/LibreLoop.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// Stands between our RTP port and sipp's RTP echo: drops every n-th packet of ours on the
// way, sends the echoes on under another SSRC (so they come from a source of their own), and
// answers each of our sender reports 100 ms later with a receiver report after RFC 3550
// section 6.4.2: the share it dropped since its last report, LSR from the sender report and a
// DLSR of 50 ms, so that the round trip we measure is the other 50 ms plus the way there.
class LossyRelay : public QObject {
public:
    static constexpr quint32 kEchoSsrc = 0x0BADCAFE;

    bool start(quint16 echoPort, int dropEvery) {
        m_echoPort = echoPort;
        m_dropEvery = dropEvery;
        if (!bindRtpPair(m_rtp, m_rtcp) || !m_toEcho.bind(QHostAddress::LocalHost, 0))
            return false;
        connect(&m_rtp, &QUdpSocket::readyRead, this, &LossyRelay::fromUs);
        connect(&m_toEcho, &QUdpSocket::readyRead, this, &LossyRelay::fromEcho);
        connect(&m_rtcp, &QUdpSocket::readyRead, this, &LossyRelay::reportFromUs);
        return true;
    }
    quint16 port() const { return m_rtp.localPort(); }
    int reportsSent() const { return m_reportsSent; }

private:
    void fromUs() {
        while (m_rtp.hasPendingDatagrams()) {
            QByteArray data(int(m_rtp.pendingDatagramSize()), '\0');
            m_rtp.readDatagram(data.data(), data.size(), &m_us, &m_usPort);
            const auto packet = RtpPacket::read(data);
            if (!packet)
                continue;
            m_ourSsrc = packet->ssrc;
            m_highest = packet->sequence;
            ++m_expected;
            if (++m_count % m_dropEvery == 0) {
                ++m_dropped;
                continue;
            }
            m_toEcho.writeDatagram(data, QHostAddress::LocalHost, m_echoPort);
        }
    }
    void fromEcho() {
        while (m_toEcho.hasPendingDatagrams()) {
            QByteArray data(int(m_toEcho.pendingDatagramSize()), '\0');
            m_toEcho.readDatagram(data.data(), data.size());
            if (data.size() < 12 || m_usPort == 0)
                continue;
            qToBigEndian<quint32>(kEchoSsrc, data.data() + 8);
            m_rtp.writeDatagram(data, m_us, m_usPort);
        }
    }
    void reportFromUs() {
        while (m_rtcp.hasPendingDatagrams()) {
            QByteArray data(int(m_rtcp.pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 fromPort = 0;
            m_rtcp.readDatagram(data.data(), data.size(), &from, &fromPort);
            // The first packet of the compound is the sender report (PT 200).
            if (data.size() < 28 || (uchar(data[0]) >> 6) != 2 || uchar(data[1]) != 200)
                continue;
            const quint32 seconds = qFromBigEndian<quint32>(data.constData() + 8);
            const quint32 fraction = qFromBigEndian<quint32>(data.constData() + 12);
            const quint32 lsr = ((seconds & 0xFFFF) << 16) | (fraction >> 16);
            auto held = std::make_shared<QElapsedTimer>();
            held->start();
            QTimer::singleShot(100, this, [this, from, fromPort, lsr, held] {
                // DLSR is 50 ms less than the time held: that much shows up as round trip.
                const double dlsrSeconds = std::max(0.0, double(held->nsecsElapsed()) / 1e9 - 0.05);
                sendReceiverReport(from, fromPort, lsr, quint32(dlsrSeconds * 65536.0));
            });
        }
    }
    void sendReceiverReport(const QHostAddress &to, quint16 port, quint32 lsr, quint32 dlsr) {
        const qint64 expected = m_expected - m_expectedPrior;
        const qint64 lost = m_dropped - m_droppedPrior;
        m_expectedPrior = m_expected;
        m_droppedPrior = m_dropped;
        const int fraction = expected > 0 && lost > 0 ? int(lost * 256 / expected) : 0;
        QByteArray rr(32, '\0');
        rr[0] = char(0x81);  // V=2, one report block
        rr[1] = char(201);   // RR
        qToBigEndian<quint16>(7, rr.data() + 2);
        qToBigEndian<quint32>(kEchoSsrc, rr.data() + 4);
        qToBigEndian<quint32>(m_ourSsrc, rr.data() + 8);
        qToBigEndian<quint32>((quint32(fraction) << 24) | (quint32(m_dropped) & 0xFFFFFF), rr.data() + 12);
        qToBigEndian<quint32>(m_highest, rr.data() + 16);
        qToBigEndian<quint32>(0, rr.data() + 20);
        qToBigEndian<quint32>(lsr, rr.data() + 24);
        qToBigEndian<quint32>(dlsr, rr.data() + 28);
        m_rtcp.writeDatagram(rr, to, port);
        ++m_reportsSent;
    }

    QUdpSocket m_rtp, m_rtcp, m_toEcho;
    quint16 m_echoPort = 0;
    int m_dropEvery = 10;
    QHostAddress m_us;
    quint16 m_usPort = 0;
    quint32 m_ourSsrc = 0;
    quint16 m_highest = 0;
    qint64 m_count = 0, m_expected = 0, m_dropped = 0, m_expectedPrior = 0, m_droppedPrior = 0;
    int m_reportsSent = 0;
};

class StatsJournal : public CallListener {
public:
    void onStatsUpdated(const std::shared_ptr<Call> &, const std::shared_ptr<const CallStats> &stats) override {
        last = stats;
        ++reports;
        lastLoss = {stats->getSenderLossRate(), stats->getReceiverLossRate()};
        lastRoundTrip = stats->getRoundTripDelay();
    }
    std::shared_ptr<const CallStats> last;
    int reports = 0;
    std::pair<float, float> lastLoss;
    float lastRoundTrip = 0;
};
} // namespace

void TestLibreMedia::init() {
    QVERIFY(m_folder.isValid());
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = m_journal->startedCore();
    QVERIFY(m_core);
}

void TestLibreMedia::cleanup() {
    m_journal->stop(m_core);
}

bool TestLibreMedia::startSipp(SippPeer &sipp, const QString &name, const QString &scenario,
                               const QStringList &arguments) {
    const QString folder = m_folder.path() + u'/' + name;
    return QDir().mkpath(folder) && sipp.start(folder, scenario, {}, arguments);
}

std::shared_ptr<Call> TestLibreMedia::dial(const SippPeer &sipp, const std::shared_ptr<CallParams> &params) {
    const auto address = Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port()));
    return params ? m_core->inviteAddressWithParams(address, params) : m_core->inviteAddress(address);
}

std::shared_ptr<Call> TestLibreMedia::runningCall(const SippPeer &sipp, const std::shared_ptr<CallParams> &params) {
    auto call = dial(sipp, params);
    if (!call || !QTest::qWaitFor([&] { return reached(Call::State::StreamsRunning); }, 30000) ||
        call->getState() != Call::State::StreamsRunning)
        return nullptr;
    return call;
}

void TestLibreMedia::hangUp(const std::shared_ptr<Call> &call, SippPeer &sipp) {
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::Released), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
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
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"echo-"_s + QString::fromLatin1(QTest::currentDataTag()), answeringScenario(media),
                       rtpEchoArguments(freeSippMediaPorts())),
             qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);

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
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"dtmf"_s,
                       answeringScenario(u"m=audio %1 RTP/AVP 0 101\na=rtpmap:101 telephone-event/8000\n"
                                         "a=fmtp:101 0-16"_s.arg(far.localPort()))),
             qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);

    QString digits;
    QMap<quint32, int> endPackets;
    int audioPackets = 0;
    quint16 ourPort = 0;
    auto drain = [&] {
        m_core->iterate();
        bool sizesRight = true;
        for (const RtpPacket &packet : pendingRtp(far, &ourPort)) {
            if (packet.payloadType == 0) {
                ++audioPackets;
                sizesRight = sizesRight && packet.payload.size() == 160;
            } else if (packet.payloadType == 101 && packet.payload.size() >= 4) {
                const int event = uchar(packet.payload[0]);
                const bool end = uchar(packet.payload[1]) & 0x80;
                if (packet.marker)
                    digits += QString::fromLatin1("0123456789*#ABCD").mid(event, 1);
                if (end)
                    ++endPackets[packet.timestamp];
            }
        }
        return sizesRight;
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

    hangUp(call, sipp);
}

// A digit sent as a telephone event only (the supervision mode digits) is one RFC 4733 event as
// the far end reads the RTP itself: the marker on its first packet only, one timestamp, a
// duration that grows to at least 40 ms, the end packet three times with the final duration,
// and two digits asked for at once never overlap and leave a pause between them.
void TestLibreMedia::telephoneEventOnlyTiming() {
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"event-only"_s,
                       answeringScenario(u"m=audio %1 RTP/AVP 0 101\na=rtpmap:101 telephone-event/8000\n"
                                         "a=fmtp:101 0-16"_s.arg(far.localPort()))),
             qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);

    struct Seen {
        quint16 sequence;
        quint32 timestamp;
        bool marker;
        int event;
        bool end;
        int duration;
    };
    QList<Seen> events;
    QList<quint32> audioTimestamps;
    auto drain = [&] {
        m_core->iterate();
        for (const RtpPacket &packet : pendingRtp(far)) {
            if (packet.payloadType == 0) {
                audioTimestamps << packet.timestamp;
            } else if (packet.payloadType == 101 && packet.payload.size() == 4) {
                const auto *p = reinterpret_cast<const uchar *>(packet.payload.constData());
                events << Seen{packet.sequence, packet.timestamp, packet.marker, p[0], (p[1] & 0x80) != 0,
                               (p[2] << 8) | p[3]};
            }
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT((drain(), audioTimestamps.size() >= 5), 30000);
    QCOMPARE(call->sendTelephoneEvent('5'), 0);
    QCOMPARE(call->sendTelephoneEvent('6'), 0);
    auto endsOf = [&] { return std::count_if(events.cbegin(), events.cend(), [](const Seen &e) { return e.end; }); };
    QTRY_VERIFY_WITH_TIMEOUT((drain(), endsOf() >= 6), 30000);
    // A little more, so that a fourth end copy or a late packet would be seen.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), audioTimestamps.size() >= 30), 30000);

    // Group by timestamp, in arrival order.
    QList<QList<Seen>> byEvent;
    for (const Seen &e : events) {
        if (byEvent.isEmpty() || byEvent.last().first().timestamp != e.timestamp)
            byEvent.append(QList<Seen>());
        byEvent.last().append(e);
    }
    QCOMPARE(byEvent.size(), 2);
    const int codes[] = {5, 6};
    for (int i = 0; i < 2; ++i) {
        const QList<Seen> &packets = byEvent.at(i);
        QVERIFY(packets.first().marker);
        int lastDuration = 0;
        int ends = 0;
        for (int k = 0; k < packets.size(); ++k) {
            QCOMPARE(packets.at(k).event, codes[i]);
            QCOMPARE(packets.at(k).marker, k == 0);
            QVERIFY(packets.at(k).duration >= lastDuration);
            lastDuration = packets.at(k).duration;
            if (packets.at(k).end) {
                ++ends;
                QCOMPARE(packets.at(k).duration, packets.last().duration);
            } else {
                QCOMPARE(ends, 0); // nothing but end copies after the first end packet
            }
        }
        QCOMPARE(ends, 3);
        QVERIFY2(packets.last().duration >= 320, qPrintable(QString::number(packets.last().duration)));
    }
    // The second event starts after the first has ended, with a pause of at least one frame.
    const QList<Seen> &first = byEvent.at(0);
    QVERIFY(byEvent.at(1).first().timestamp >= first.first().timestamp + quint32(first.last().duration) + 160);
    QVERIFY(quint16(byEvent.at(1).first().sequence - first.last().sequence) >= 2);
    // No audio was sent while an event was out.
    for (const quint32 ts : std::as_const(audioTimestamps)) {
        for (const auto &packets : std::as_const(byEvent))
            QVERIFY(ts < packets.first().timestamp || ts >= packets.first().timestamp + quint32(packets.last().duration));
    }

    hangUp(call, sipp);
}

// A peer that took no telephone events gets no event-only digit, not even as tones.
void TestLibreMedia::telephoneEventOnlyRefusedWithoutEvents() {
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"event-only-refused"_s, pcmuAnswer(far.localPort())), qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);
    QCOMPARE(call->sendTelephoneEvent('5'), -1);
    std::vector<int16_t> heard;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            m_core->iterate();
            for (const RtpPacket &packet : pendingRtp(far))
                if (packet.payloadType == 0)
                    appendUlaw(heard, packet.payload);
            return heard.size() >= 4000;
        }(),
        30000);
    // Half a second of audio carries neither tone of the digit 5 (ITU-T Q.23: 770 and 1336 Hz).
    for (size_t i = 0; i + 640 <= heard.size(); i += 80) {
        QVERIFY(SignalAnalysis::tonePower(heard.data() + i, 640, 770, 8000) < 1e5);
        QVERIFY(SignalAnalysis::tonePower(heard.data() + i, 640, 1336, 8000) < 1e5);
    }
    hangUp(call, sipp);
}

// Fault: every volume and quality query of the screens took the loop's lock and woke the loop,
// so a meter waited for whatever the loop did: SIP steps, and the encoding and decoding of every
// call's frames. Another thread holds the loop's lock (as a long SIP step does) and waits for
// the test to read the call's levels and quality first; meanwhile the media thread keeps playing.
void TestLibreMedia::countersReadWhileTheLoopIsBusy() {
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"busy-loop"_s, answeringScenario(u"m=audio [media_port] RTP/AVP 0"_s),
                       rtpEchoArguments(freeSippMediaPorts())),
             qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= 10, 30000);

    const auto loop = LibreLoop::acquire();
    QVERIFY(loop);
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, read = false, gaveUp = false;
    std::thread holder([&] {
        loop->run([&] {
            std::unique_lock lock(mutex);
            held = true;
            changed.notify_all();
            // Without the fault the test reads at once; with it, it waits here for the lock,
            // and the holder gives up after a while so that the test fails instead of hanging.
            gaveUp = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return read; });
        });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    MediaEngine::Counters during;
    QVERIFY(dynamic_cast<MediaEngine &>(m_core->engine()).mediaCounters(call->callId(), during));
    const float quality = call->getCurrentQuality();
    const float volume = call->getPlayVolume();
    {
        std::lock_guard lock(mutex);
        read = true;
    }
    changed.notify_all();
    holder.join();
    QVERIFY2(!gaveUp, "the counters waited for the loop's lock");
    QVERIFY(during.framesPlayed >= 10);
    QVERIFY(quality > 0.0f);
    QVERIFY(volume <= 0.0f);

    hangUp(call, sipp);
}

void TestLibreMedia::packetTimeBothWays_data() {
    QTest::addColumn<QString>("attributes"); // the answer's packet time lines
    QTest::addColumn<int>("theirMs");        // what the far end sends
    QTest::addColumn<int>("ourMs");          // what we must send
    QTest::newRow("30 ms") << u"\na=ptime:30"_s << 30 << 30;
    QTest::newRow("10 ms") << u"\na=ptime:10"_s << 10 << 10;
    QTest::newRow("40 ms, at most 30") << u"\na=ptime:40\na=maxptime:30"_s << 40 << 30;
    // A peer that writes no ptime and sends 30 ms anyway: its timestamps tell.
    QTest::newRow("30 ms unsaid") << QString() << 30 << 20;
}

// Fault: we sent 20 ms whatever the peer asked, and played its packets one per 20 ms tick (30
// and 40 ms packets ran late and overflowed, 10 ms ones were played at half speed). Our packets
// hold the negotiated time and step their timestamps by it; the far end's, paced by the test's
// clock, play out with nearly nothing concealed.
void TestLibreMedia::packetTimeBothWays() {
    QFETCH(QString, attributes);
    QFETCH(int, theirMs);
    QFETCH(int, ourMs);
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"ptime-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'),
                       pcmuAnswer(far.localPort(), attributes)),
             qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);

    QList<RtpPacket> ours;
    quint16 ourPort = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 theirsSent = 0;
    quint16 sequence = 7000;
    quint32 timestamp = 90000;
    // The far end keeps its own pace: every packet due by the clock goes out.
    auto step = [&] {
        m_core->iterate();
        for (const RtpPacket &packet : pendingRtp(far, &ourPort))
            if (packet.payloadType == 0)
                ours << packet;
        while (ourPort != 0 && theirsSent * theirMs <= clock.elapsed()) {
            RtpPacket p;
            p.payloadType = 0;
            p.sequence = sequence++;
            p.timestamp = timestamp;
            p.ssrc = 0x4321;
            QByteArray payload(8 * theirMs, '\0');
            for (int i = 0; i < payload.size(); ++i) // a 500 Hz tone
                payload[i] = char(linearToUlaw(int(8000 * std::sin(2 * M_PI * 500 * (timestamp + i) / 8000.0))));
            p.payload = payload;
            timestamp += quint32(8 * theirMs);
            far.writeDatagram(p.write(), QHostAddress::LocalHost, ourPort);
            ++theirsSent;
        }
    };
    QTimer pump;
    pump.setTimerType(Qt::PreciseTimer);
    pump.callOnTimeout(step);
    pump.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(ourPort != 0, 30000);
    // The first packets fill the jitter buffer while it learns the pace: counted from here.
    QTRY_VERIFY_WITH_TIMEOUT(counters(call).framesPlayed >= 20, 30000);
    const auto start = counters(call);
    const qint64 startedAt = theirsSent;
    // Three seconds of the far end's sound.
    QTRY_VERIFY_WITH_TIMEOUT((theirsSent - startedAt) * theirMs >= 3000 && ours.size() >= 50, 60000);
    pump.stop();
    const auto end = counters(call);

    for (const auto &packet : ours)
        QCOMPARE(packet.payload.size(), 8 * ourMs);
    for (int i = 1; i < ours.size(); ++i)
        if (quint16(ours[i].sequence - ours[i - 1].sequence) == 1)
            QCOMPARE(ours[i].timestamp - ours[i - 1].timestamp, quint32(8 * ourMs));
    // Played as decoded packets; concealed turns are the few a loaded machine's late timer makes.
    const auto played = end.framesPlayed - start.framesPlayed;
    const auto concealed = end.framesConcealed - start.framesConcealed;
    const auto received = end.packetsReceived - start.packetsReceived;
    QVERIFY2(played * 10 >= received * 9 && concealed * 20 <= played,
             qPrintable(u"%1 received, %2 played, %3 concealed"_s.arg(received).arg(played).arg(concealed)));

    hangUp(call, sipp);
}

// A hold we put sends a sendonly offer; sipp answers recvonly: we keep sending, stop playing
// what comes; the resume brings both back.
void TestLibreMedia::holdStopsReceiving() {
    auto answer = [](const QString &direction) {
        return u"<send><![CDATA[\n"_s +
               okWithDescription(loopbackDescription(u"sipp"_s, 2, u"m=audio [media_port] RTP/AVP 0\na="_s + direction)) +
               u"]]></send>\n"_s;
    };
    QString scenario = answeringScenario(u"m=audio [media_port] RTP/AVP 0"_s);
    const QString bye = u"  <recv request=\"BYE\"/>"_s;
    scenario.replace(bye, u"  <recv request=\"INVITE\"/>\n"_s + answer(u"recvonly"_s) +
                              u"  <recv request=\"ACK\" crlf=\"true\"/>\n  <recv request=\"INVITE\"/>\n"_s +
                              answer(u"sendrecv"_s) + u"  <recv request=\"ACK\" crlf=\"true\"/>\n"_s + bye);
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"hold"_s, scenario, rtpEchoArguments(freeSippMediaPorts())), qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);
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

    hangUp(call, sipp);
}

// One packet in ten lost each way the relay can see: we measure a tenth of the echoes
// missing, the relay's reports tell a tenth of ours lost, the round trip comes out of the
// reports' timing, the quality score drops from a clean call's, and the bandwidth figures
// agree with the packets the stream counted.
void TestLibreMedia::statisticsUnderLoss() {
    const quint16 echoPort = freeLoopbackUdpPort();
    LossyRelay relay;
    QVERIFY(relay.start(echoPort, 10));
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"loss"_s, pcmuAnswer(relay.port()),
                       rtpEchoArguments(echoPort)),
             qPrintable(sipp.error()));
    auto call = dial(sipp);
    QVERIFY(call);
    auto stats = std::make_shared<StatsJournal>();
    call->addListener(stats);
    QTRY_VERIFY_WITH_TIMEOUT(reached(Call::State::StreamsRunning), 30000);
    QCOMPARE(call->getState(), Call::State::StreamsRunning);

    // Until the relay has answered two of our sender reports and a report after that is in.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), relay.reportsSent() >= 2 && stats->lastRoundTrip > 0 &&
                                                      stats->lastLoss.first > 0 && stats->lastLoss.second > 0),
                             60000);
    const auto [senderLoss, receiverLoss] = stats->lastLoss;
    // 25/256 of our packets by the relay's report; about a tenth of the echoes by our count.
    QVERIFY2(std::abs(senderLoss - 9.77f) < 0.5f, qPrintable(QString::number(senderLoss)));
    QVERIFY2(receiverLoss > 5.0f && receiverLoss < 15.0f, qPrintable(QString::number(receiverLoss)));
    QVERIFY2(stats->lastRoundTrip >= 0.045f && stats->lastRoundTrip < 10.0f, qPrintable(QString::number(stats->lastRoundTrip)));
    QCOMPARE(stats->last, call->getAudioStats());
    // The playout delay is at least one frame; a loaded machine only makes it deeper.
    QVERIFY2(call->getAudioStats()->getJitterBufferSizeMs() >= 20.0f,
             qPrintable(QString::number(call->getAudioStats()->getJitterBufferSizeMs())));
    // A tenth lost scores well below a clean call's 4.41, whatever the delay; a late or bunched
    // stream only adds delay, which lowers the score towards the scale's floor of 1.
    QVERIFY2(call->getCurrentQuality() >= 1.0f && call->getCurrentQuality() < 4.0f,
             qPrintable(QString::number(call->getCurrentQuality())));

    // Each report tells one second's bytes, so its figure moves with however many packets a
    // loaded machine got out or in during that second (58 and 91 kbit/s were both seen for a
    // nominal 80). Over several reports in a row, the figures weighted by the time between
    // them add up to what the stream's counters say went out and came in over the same span,
    // at 200 bytes a G.711 packet (160 of payload, 40 of IPv4, UDP and RTP headers): a count
    // without the headers comes out at four fifths, a doubled one at twice, none at nothing.
    struct Sample {
        qint64 ms;
        MediaEngine::Counters counters;
        float uploadKbps, downloadKbps;
    };
    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    int seen = stats->reports;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 const auto now = counters(call); // turns the loop: reports arrive
                                 if (stats->reports != seen) {
                                     seen = stats->reports;
                                     samples.push_back({clock.elapsed(), now, stats->last->getUploadBandwidth(),
                                                        stats->last->getDownloadBandwidth()});
                                 }
                                 return samples.size() >= 8;
                             }()),
                             60000);
    constexpr double kPacketKbit = 200 * 8 / 1000.0;
    double uploadKbit = 0, downloadKbit = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const double seconds = double(samples[i].ms - samples[i - 1].ms) / 1000.0;
        uploadKbit += samples[i].uploadKbps * seconds;
        downloadKbit += samples[i].downloadKbps * seconds;
    }
    const double sentKbit = double(samples.back().counters.packetsSent - samples.front().counters.packetsSent) * kPacketKbit;
    const double receivedKbit =
        double(samples.back().counters.packetsReceived - samples.front().counters.packetsReceived) * kPacketKbit;
    QVERIFY(sentKbit > 0 && receivedKbit > 0);
    QVERIFY2(uploadKbit / sentKbit > 0.88 && uploadKbit / sentKbit < 1.12,
             qPrintable(u"%1 kbit reported, %2 counted"_s.arg(uploadKbit).arg(sentKbit)));
    QVERIFY2(downloadKbit / receivedKbit > 0.88 && downloadKbit / receivedKbit < 1.12,
             qPrintable(u"%1 kbit reported, %2 counted"_s.arg(downloadKbit).arg(receivedKbit)));

    call->removeListener(stats);
    hangUp(call, sipp);
}

void TestLibreMedia::inBandTonesWithoutTelephoneEvents_data() {
    QTest::addColumn<QString>("digit");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // ITU-T Q.23: the row and the column tone of each key.
    QTest::newRow("1") << u"1"_s << 697.0 << 1209.0;
    QTest::newRow("5") << u"5"_s << 770.0 << 1336.0;
    QTest::newRow("#") << u"#"_s << 941.0 << 1477.0;
    QTest::newRow("D") << u"D"_s << 941.0 << 1633.0;
}

// A peer without telephone events hears a digit as its two tones in the audio: the far end
// of the test decodes our mu-law and finds the key's row and column tones, far above the
// other keypad tones.
void TestLibreMedia::inBandTonesWithoutTelephoneEvents() {
    QFETCH(QString, digit);
    QFETCH(double, low);
    QFETCH(double, high);
    QUdpSocket far;
    QVERIFY(far.bind(QHostAddress::LocalHost, 0));
    SippPeer sipp;
    QVERIFY2(startSipp(sipp, u"inband-"_s + QString::number(int(low + high)), pcmuAnswer(far.localPort())),
             qPrintable(sipp.error()));
    auto call = runningCall(sipp);
    QVERIFY(call);

    std::vector<int16_t> heard;
    bool eventSeen = false;
    auto drain = [&] {
        m_core->iterate();
        for (const RtpPacket &packet : pendingRtp(far)) {
            if (packet.payloadType != 0)
                eventSeen = true;
            else
                appendUlaw(heard, packet.payload);
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT((drain(), heard.size() >= 800), 30000);
    heard.clear();
    QCOMPARE(call->sendDtmfs(digit.toStdString()), 0);
    // A digit lasts 100 ms: look at the next half second of audio.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), heard.size() >= 4000), 30000);
    QVERIFY(!eventSeen);
    double best = 0;
    size_t at = 0;
    for (size_t i = 0; i + 640 <= heard.size(); i += 80) {
        const double power = SignalAnalysis::tonePower(heard.data() + i, 640, low, 8000);
        if (power > best) {
            best = power;
            at = i;
        }
    }
    const double lowPower = SignalAnalysis::tonePower(heard.data() + at, 640, low, 8000);
    const double highPower = SignalAnalysis::tonePower(heard.data() + at, 640, high, 8000);
    QVERIFY2(lowPower > 1e6 && highPower > 1e6, qPrintable(u"%1 %2"_s.arg(lowPower).arg(highPower)));
    for (const double other : {697.0, 770.0, 852.0, 941.0, 1209.0, 1336.0, 1477.0, 1633.0}) {
        if (other == low || other == high)
            continue;
        const double power = SignalAnalysis::tonePower(heard.data() + at, 640, other, 8000);
        QVERIFY2(power * 100 < std::min(lowPower, highPower), qPrintable(u"%1 Hz: %2"_s.arg(other).arg(power)));
    }
    hangUp(call, sipp);
}

QTEST_GUILESS_MAIN(TestLibreMedia)
