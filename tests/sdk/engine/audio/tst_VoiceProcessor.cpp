// Cleaning the microphone: an echo of what the speaker played (delayed and weaker, as a room
// returns it) is taken out once the canceller has adapted, the near speaker's own tone stays,
// steady noise is lowered when noise suppression is on, and with both off nothing changes.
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

// Runs seconds of audio through: far is played, the microphone hears near plus the far
// signal delayed by delayMs at the gain. Returns what leaves.
std::vector<int16_t> run(VoiceProcessor &processor, const std::vector<int16_t> &far, const std::vector<int16_t> &near,
                         int delayMs, double echoGain) {
    const size_t delay = size_t(kRate * delayMs / 1000);
    std::vector<int16_t> out;
    for (size_t at = 0; at + kFrame <= near.size(); at += kFrame) {
        std::vector<int16_t> mic(kFrame);
        for (size_t i = 0; i < kFrame; ++i) {
            const size_t t = at + i;
            const double echo = t >= delay && !far.empty() ? far[t - delay] * echoGain : 0.0;
            mic[i] = int16_t(std::clamp(std::lround(near[t] + echo), -32768L, 32767L));
        }
        processor.capture(mic.data(), mic.size());
        out.insert(out.end(), mic.begin(), mic.end());
        if (!far.empty())
            processor.played(far.data() + at, kFrame);
    }
    return out;
}

double powerOfLastSecond(const std::vector<int16_t> &pcm) {
    return SignalAnalysis::meanPower(pcm.data() + pcm.size() - kRate, kRate);
}
} // namespace

class TestVoiceProcessor : public QObject {
    Q_OBJECT

private slots:
    void echoIsRemoved_data();
    void echoIsRemoved();
    void nearSpeakerStays();
    void noiseIsLowered();
    void bothOffPassesUntouched();
};

void TestVoiceProcessor::echoIsRemoved_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<double>("gain");
    QTest::newRow("30 ms, half") << 30 << 0.5;
    QTest::newRow("120 ms, quarter") << 120 << 0.25;
}

// Far-end noise as the speaker's signal, no one speaking near: after four seconds the echo
// left is at least 15 dB below the echo that came in.
void TestVoiceProcessor::echoIsRemoved() {
    QFETCH(int, delayMs);
    QFETCH(double, gain);
    VoiceProcessor processor(kRate, kFrame);
    processor.setEchoCancellation(true);
    const auto far = noise(size_t(kRate * 5), 6000.0, 7);
    const std::vector<int16_t> silence(far.size(), 0);
    VoiceProcessor passThrough(kRate, kFrame);
    const auto in = run(passThrough, far, silence, delayMs, gain);
    const auto out = run(processor, far, silence, delayMs, gain);
    const double erleDb = 10 * std::log10(powerOfLastSecond(in) / (powerOfLastSecond(out) + 1.0));
    QVERIFY2(erleDb > 15.0, qPrintable(QString::number(erleDb)));
}

// With nothing played, the canceller leaves a near tone at its level.
void TestVoiceProcessor::nearSpeakerStays() {
    VoiceProcessor processor(kRate, kFrame);
    processor.setEchoCancellation(true);
    const auto tone = SignalAnalysis::sine(1000.0, kRate, size_t(kRate * 3), 8000.0);
    const auto out = run(processor, {}, tone, 0, 0.0);
    const double before = SignalAnalysis::tonePower(tone.data() + tone.size() - kRate, kRate, 1000.0, kRate);
    const double after = SignalAnalysis::tonePower(out.data() + out.size() - kRate, kRate, 1000.0, kRate);
    QVERIFY2(std::abs(10 * std::log10(after / before)) < 3.0, qPrintable(QString::number(after / before)));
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
