// Opus through libopus: 20 ms frames at 48 kHz come back close to what went in, and a lost
// frame is rebuilt from the next packet's redundancy better than by plain concealment.
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/audio/OpusCodec.h"

#include "SignalAnalysis.h"

#include <QTest>

#include <cmath>

using namespace tavrel;

class TestOpusCodec : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void lostFrameFromRedundancy();
    void refusesBrokenPayload();
};

namespace {
constexpr int kFrame = 960;

// Voiced speech as the encoder's voice detector hears it: a 100-140 Hz pitch with twenty
// harmonics under a syllable envelope of 3 Hz. (Redundancy is only sent for speech: a
// steady tone gets none.)
std::vector<int16_t> voiced(size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / 48000.0;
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
}

void TestOpusCodec::roundTrip() {
    QFETCH(double, frequency);
    QFETCH(double, amplitude);
    auto codec = AudioCodec::create("opus/48000");
    QVERIFY(codec);
    QCOMPARE(codec->frameSamples(), kFrame);
    QCOMPARE(codec->frameTimestampStep(), kFrame);
    const auto input = SignalAnalysis::sine(frequency, 48000, kFrame * 100, amplitude);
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
    const size_t from = 24000, count = 48000;
    const size_t delay = SignalAnalysis::bestDelay(input, output, 960, from, count);
    const double inPower = SignalAnalysis::tonePower(input.data() + from, count, frequency, 48000);
    const double outPower = SignalAnalysis::tonePower(output.data() + from + delay, count, frequency, 48000);
    const double levelDb = 10.0 * std::log10(outPower / inPower);
    QVERIFY2(std::abs(levelDb) < 1.0, qPrintable(QString::number(levelDb)));
    const double snr = SignalAnalysis::snrDb(input, output, delay, from, count);
    QVERIFY2(snr >= 12.0, qPrintable(QStringLiteral("SNR %1 dB at delay %2").arg(snr).arg(delay)));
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
