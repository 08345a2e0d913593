// Cleaning the microphone: an echo of what the speaker played (delayed and weaker, as a room
// returns it) is taken out once the canceller has adapted, the near speaker's own tone stays,
// steady noise is lowered when noise suppression is on, and with both off nothing changes; a
// 48 kHz frame (a conference's device) is cleaned as well as a 16 kHz one.
#include "sdk/engine/audio/VoiceProcessor.h"

#include "SignalAnalysis.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <deque>

using namespace tavrel;

namespace {
constexpr int kRate = 16000;
constexpr size_t kFrame = 320;

std::vector<int16_t> noise(size_t count, double amplitude, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<int16_t> out(count);
    for (auto &sample : out)
        sample = int16_t(std::lround((random.generateDouble() * 2.0 - 1.0) * amplitude));
    return out;
}

// Runs seconds of audio through at the processor's rate and frame: far is played, the
// microphone hears near plus the far signal delayed by delayMs at the gain. Returns what leaves.
std::vector<int16_t> run(VoiceProcessor &processor, const std::vector<int16_t> &far, const std::vector<int16_t> &near,
                         int delayMs, double echoGain) {
    const size_t frame = processor.frameSamples();
    const size_t delay = size_t(processor.rate() * delayMs / 1000);
    std::vector<int16_t> out;
    for (size_t at = 0; at + frame <= near.size(); at += frame) {
        std::vector<int16_t> mic(frame);
        for (size_t i = 0; i < frame; ++i) {
            const size_t t = at + i;
            const double echo = t >= delay && !far.empty() ? far[t - delay] * echoGain : 0.0;
            mic[i] = int16_t(std::clamp(std::lround(near[t] + echo), -32768L, 32767L));
        }
        processor.capture(mic.data(), mic.size());
        out.insert(out.end(), mic.begin(), mic.end());
        if (!far.empty())
            processor.played(far.data() + at, frame);
    }
    return out;
}

double powerOfLastSecond(const std::vector<int16_t> &pcm, int rate = kRate) {
    return SignalAnalysis::meanPower(pcm.data() + pcm.size() - size_t(rate), size_t(rate));
}
} // namespace

class TestVoiceProcessor : public QObject {
    Q_OBJECT

private slots:
    void echoIsRemoved_data();
    void echoIsRemoved();
    void nearSpeakerStays_data();
    void nearSpeakerStays();
    void noiseIsLowered();
    void bothOffPassesUntouched();
};

void TestVoiceProcessor::echoIsRemoved_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<double>("gain");
    QTest::newRow("30 ms, half") << kRate << 30 << 0.5;
    QTest::newRow("120 ms, quarter") << kRate << 120 << 0.25;
    // Cleaned at 16 kHz between two conversions: the echo's whole band goes, above 8 kHz too.
    QTest::newRow("48 kHz, 30 ms, half") << 48000 << 30 << 0.5;
    QTest::newRow("48 kHz, 120 ms, quarter") << 48000 << 120 << 0.25;
}

// Far-end noise as the speaker's signal, no one speaking near: after four seconds the echo
// left is at least 15 dB below the echo that came in.
void TestVoiceProcessor::echoIsRemoved() {
    QFETCH(int, rate);
    QFETCH(int, delayMs);
    QFETCH(double, gain);
    const size_t frame = size_t(rate / 50);
    VoiceProcessor processor(rate, frame);
    processor.setEchoCancellation(true);
    QCOMPARE(processor.processRate(), kRate);
    const auto far = noise(size_t(rate * 5), 6000.0, 7);
    const std::vector<int16_t> silence(far.size(), 0);
    VoiceProcessor passThrough(rate, frame);
    const auto in = run(passThrough, far, silence, delayMs, gain);
    const auto out = run(processor, far, silence, delayMs, gain);
    const double erleDb = 10 * std::log10(powerOfLastSecond(in, rate) / (powerOfLastSecond(out, rate) + 1.0));
    QVERIFY2(erleDb > 15.0, qPrintable(QString::number(erleDb)));
}

void TestVoiceProcessor::nearSpeakerStays_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("frequency");
    QTest::newRow("16 kHz, 1 kHz") << kRate << 1000.0;
    QTest::newRow("48 kHz, 1 kHz") << 48000 << 1000.0;
    QTest::newRow("48 kHz, 6 kHz") << 48000 << 6000.0;
}

// With nothing played, the canceller leaves a near tone of the voice band at its level and at
// its frequency (a frame converted down and up comes back whole, not torn at frame edges).
void TestVoiceProcessor::nearSpeakerStays() {
    QFETCH(int, rate);
    QFETCH(double, frequency);
    VoiceProcessor processor(rate, size_t(rate / 50));
    processor.setEchoCancellation(true);
    const auto tone = SignalAnalysis::sine(frequency, rate, size_t(rate * 3), 8000.0);
    const auto out = run(processor, {}, tone, 0, 0.0);
    const size_t second = size_t(rate);
    const double before = SignalAnalysis::tonePower(tone.data() + tone.size() - second, second, frequency, rate);
    const double after = SignalAnalysis::tonePower(out.data() + out.size() - second, second, frequency, rate);
    QVERIFY2(std::abs(10 * std::log10(after / before)) < 3.0, qPrintable(QString::number(after / before)));
    // Nearly all that leaves is the tone: 20 dB over everything else.
    const double all = SignalAnalysis::meanPower(out.data() + out.size() - second, second);
    const double toneMean = after * 2.0; // a sine's mean power is A*A/2, its Goertzel power A*A/4
    QVERIFY2(toneMean > 0.99 * all, qPrintable(QStringLiteral("tone %1 of %2").arg(toneMean).arg(all)));
}

void TestVoiceProcessor::noiseIsLowered() {
    VoiceProcessor processor(kRate, kFrame);
    processor.setNoiseSuppression(true);
    const auto hiss = noise(size_t(kRate * 4), 2000.0, 11);
    const auto out = run(processor, {}, hiss, 0, 0.0);
    const double reductionDb = 10 * std::log10(powerOfLastSecond(hiss) / (powerOfLastSecond(out) + 1.0));
    QVERIFY2(reductionDb > 6.0, qPrintable(QString::number(reductionDb)));
}

void TestVoiceProcessor::bothOffPassesUntouched() {
    VoiceProcessor processor(kRate, kFrame);
    processor.setEchoCancellation(true);
    processor.setEchoCancellation(false);
    const auto far = noise(size_t(kRate), 6000.0, 3);
    const auto near = noise(size_t(kRate), 3000.0, 5);
    std::vector<int16_t> expected(near.size());
    for (size_t t = 0; t < near.size(); ++t)
        expected[t] = int16_t(std::clamp(std::lround(near[t] + (t >= 160 ? far[t - 160] * 0.5 : 0.0)), -32768L, 32767L));
    QVERIFY(run(processor, far, near, 10, 0.5) == expected);
    // A frame of another size is left as it is, even with both on.
    processor.setEchoCancellation(true);
    processor.setNoiseSuppression(true);
    std::vector<int16_t> odd(100, 1234);
    processor.capture(odd.data(), odd.size());
    QVERIFY(std::all_of(odd.begin(), odd.end(), [](int16_t s) { return s == 1234; }));
}

QTEST_GUILESS_MAIN(TestVoiceProcessor)
#include "tst_VoiceProcessor.moc"
