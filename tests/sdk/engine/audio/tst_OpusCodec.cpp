// Opus through libopus: 20 ms frames of 16 kHz PCM (48 kHz RTP timestamps) come back close to
// what went in across the voice band, a peer's fullband stream is heard, and a lost frame is
// rebuilt from the next packet's redundancy better than by plain concealment.
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/audio/OpusCodec.h"

#include "SignalAnalysis.h"

#include <QTest>

#include <opus.h>

#include <cmath>

using namespace tavrel;

class TestOpusCodec : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void fullbandPeerIsHeard();
    void lostFrameFromRedundancy();
    void refusesBrokenPayload();
};

namespace {
constexpr int kRate = 16000;
constexpr int kFrame = 320;
constexpr int kTimestampStep = 960; // 20 ms of the 48 kHz RTP clock (RFC 7587)

// Voiced speech as the encoder's voice detector hears it: a 100-140 Hz pitch with twenty
// harmonics under a syllable envelope of 3 Hz. (Redundancy is only sent for speech: a
// steady tone gets none.)
std::vector<int16_t> voiced(size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
        const double pitch = 120 + 20 * std::sin(2 * M_PI * 0.7 * t);
        double v = 0;
        for (int h = 1; h <= 20; ++h)
            v += std::sin(2 * M_PI * pitch * h * t) / h * (h % 3 == 0 ? 2.0 : 1.0);
        out[i] = int16_t(4000 * envelope * v);
    }
    return out;
}
} // namespace

void TestOpusCodec::roundTrip_data() {
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("amplitude");
    // The bound: the tone keeps its level within 1 dB and the waveform, realigned by the
    // codec's look-ahead, is at least 12 dB above the coding error.
    QTest::newRow("440 Hz, -12 dBFS") << 440.0 << 8000.0;
    QTest::newRow("1 kHz, -24 dBFS") << 1000.0 << 2000.0;
    QTest::newRow("3 kHz, -12 dBFS") << 3000.0 << 8000.0;
    // The top of wideband speech (its fricatives) still passes.
    QTest::newRow("6 kHz, -12 dBFS") << 6000.0 << 8000.0;
}

void TestOpusCodec::roundTrip() {
    QFETCH(double, frequency);
    QFETCH(double, amplitude);
    auto codec = AudioCodec::create("opus/48000");
    QVERIFY(codec);
    QCOMPARE(codec->sampleRate(), kRate);
    QCOMPARE(codec->rtpClockRate(), 48000);
    QCOMPARE(codec->frameSamples(), kFrame);
    QCOMPARE(codec->frameTimestampStep(), kTimestampStep);
    const auto input = SignalAnalysis::sine(frequency, kRate, kFrame * 100, amplitude);
    std::vector<int16_t> output;
    for (size_t at = 0; at < input.size(); at += kFrame) {
        const auto payload = codec->encode(input.data() + at);
        QVERIFY(!payload.empty());
        QVERIFY(payload.size() < 200); // 32 kbit/s is 80 bytes a frame
        const auto pcm = codec->decode(payload.data(), payload.size());
        QCOMPARE(pcm.size(), size_t(kFrame));
        output.insert(output.end(), pcm.begin(), pcm.end());
    }
    // Skip the first half second, where the encoder settles.
    const size_t from = kRate / 2, count = kRate;
    const size_t delay = SignalAnalysis::bestDelay(input, output, kFrame, from, count);
    const double inPower = SignalAnalysis::tonePower(input.data() + from, count, frequency, kRate);
    const double outPower = SignalAnalysis::tonePower(output.data() + from + delay, count, frequency, kRate);
    const double levelDb = 10.0 * std::log10(outPower / inPower);
    QVERIFY2(std::abs(levelDb) < 1.0, qPrintable(QString::number(levelDb)));
    const double snr = SignalAnalysis::snrDb(input, output, delay, from, count);
    QVERIFY2(snr >= 12.0, qPrintable(QStringLiteral("SNR %1 dB at delay %2").arg(snr).arg(delay)));
}

// A peer that encodes fullband (libopus itself at 48 kHz, not our encoder): its packets decode
// to whole 16 kHz frames that carry its tone at its level, and its band above 8 kHz is gone
// rather than folded into the voice band.
void TestOpusCodec::fullbandPeerIsHeard() {
    int err = OPUS_OK;
    OpusEncoder *peer = opus_encoder_create(48000, 1, OPUS_APPLICATION_AUDIO, &err);
    QVERIFY(peer && err == OPUS_OK);
    opus_encoder_ctl(peer, OPUS_SET_BITRATE(64000));
    opus_encoder_ctl(peer, OPUS_SET_BANDWIDTH(OPUS_BANDWIDTH_FULLBAND));
    auto codec = AudioCodec::create("opus/48000");
    QVERIFY(codec);
    // 1 kHz in the voice band and 12 kHz above it, each at -18 dBFS.
    auto input = SignalAnalysis::sine(1000.0, 48000, 960 * 100, 4000.0);
    const auto high = SignalAnalysis::sine(12000.0, 48000, input.size(), 4000.0);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = int16_t(input[i] + high[i]);
    std::vector<int16_t> output;
    for (size_t at = 0; at < input.size(); at += 960) {
        uint8_t packet[1500];
        const int size = opus_encode(peer, input.data() + at, 960, packet, sizeof packet);
        QVERIFY(size > 0);
        const auto pcm = codec->decode(packet, size_t(size));
        QCOMPARE(pcm.size(), size_t(kFrame));
        output.insert(output.end(), pcm.begin(), pcm.end());
    }
    opus_encoder_destroy(peer);
    const size_t from = kRate / 2, count = kRate;
    const double tone = SignalAnalysis::tonePower(output.data() + from, count, 1000.0, kRate);
    const double levelDb = 10.0 * std::log10(tone / (4000.0 * 4000.0 / 4.0));
    QVERIFY2(std::abs(levelDb) < 1.0, qPrintable(QString::number(levelDb)));
    // 12 kHz would fold to 4 kHz at 16 kHz: nothing of it is there.
    const double folded = SignalAnalysis::tonePower(output.data() + from, count, 4000.0, kRate);
    QVERIFY2(folded < tone / 1000.0, qPrintable(QStringLiteral("%1 at 4 kHz against %2 at 1 kHz").arg(folded).arg(tone)));
}

// Two decoders see the same packets except one: the first rebuilds it from the redundancy
// of the packet after it, the second extrapolates. The rebuilt frame is closer to the one
// a loss-free decoder gave.
void TestOpusCodec::lostFrameFromRedundancy() {
    auto sender = OpusCodec::create();
    auto withFec = OpusCodec::create();
    auto withoutFec = OpusCodec::create();
    auto reference = OpusCodec::create();
    QVERIFY(sender && withFec && withoutFec && reference);
    const auto input = voiced(kFrame * 60);
    std::vector<std::vector<uint8_t>> packets;
    for (size_t at = 0; at < input.size(); at += kFrame)
        packets.push_back(sender->encode(input.data() + at));
    const size_t lost = 40;
    std::vector<int16_t> expected, rebuilt, extrapolated;
    for (size_t i = 0; i < packets.size(); ++i) {
        const auto ref = reference->decode(packets[i].data(), packets[i].size());
        if (i == lost) {
            expected = ref;
            rebuilt = withFec->conceal(packets[i + 1].data(), packets[i + 1].size());
            extrapolated = withoutFec->conceal(nullptr, 0);
        } else {
            withFec->decode(packets[i].data(), packets[i].size());
            withoutFec->decode(packets[i].data(), packets[i].size());
        }
    }
    QCOMPARE(rebuilt.size(), size_t(kFrame));
    QCOMPARE(extrapolated.size(), size_t(kFrame));
    const double fecSnr = SignalAnalysis::snrDb(expected, rebuilt, 0, 0, kFrame);
    const double plcSnr = SignalAnalysis::snrDb(expected, extrapolated, 0, 0, kFrame);
    // The bound: the rebuilt frame is at least 10 dB above its error and 6 dB better than
    // the extrapolation.
    QVERIFY2(fecSnr >= 10.0 && fecSnr > plcSnr + 6.0,
             qPrintable(QStringLiteral("FEC %1 dB, PLC %2 dB").arg(fecSnr).arg(plcSnr)));
}

void TestOpusCodec::refusesBrokenPayload() {
    auto codec = OpusCodec::create();
    QVERIFY(codec);
    // A TOC byte announcing code 3 (arbitrary frame count) with no count byte is invalid.
    const uint8_t broken[] = {0x03};
    QVERIFY(codec->decode(broken, sizeof broken).empty());
    QVERIFY(codec->decode(nullptr, 0).empty());
    // Concealment after it still gives a whole frame.
    QCOMPARE(codec->conceal(nullptr, 0).size(), size_t(kFrame));
}

QTEST_GUILESS_MAIN(TestOpusCodec)
#include "tst_OpusCodec.moc"
