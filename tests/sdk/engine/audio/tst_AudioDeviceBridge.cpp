// The way between a sound device and a call's stream: rate conversion both ways, microphone
// and speaker gains in dB, mute, and the levels the meters read. The device is a port, so a
// device of the test stands in: a sine generator on capture, a collector on playback.
#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/MediaEngine.h"

#include "SignalAnalysis.h"

#include <QTest>

#include <QRandomGenerator>

#include <cmath>
#include <deque>

using namespace tavrel;

namespace {
class ToneDevice : public AudioDeviceIo {
public:
    ToneDevice(int rate, double frequency, double amplitude) : m_rate(rate), m_frequency(frequency), m_amplitude(amplitude) {}
    int rate() const override { return m_rate; }
    void capture(int16_t *pcm, size_t count) override {
        const auto tone = SignalAnalysis::sine(m_frequency, m_rate, count, m_amplitude, m_phase);
        std::copy(tone.begin(), tone.end(), pcm);
        m_phase += 2 * M_PI * m_frequency * double(count) / m_rate;
        m_phase = std::fmod(m_phase, 2 * M_PI);
    }
    void play(const int16_t *pcm, size_t count) override { played.insert(played.end(), pcm, pcm + count); }
    void setDevices(const std::string &capture, const std::string &playback) override {
        captureDevice = capture;
        playbackDevice = playback;
    }
    std::vector<int16_t> played;
    std::string captureDevice, playbackDevice;

private:
    int m_rate;
    double m_frequency, m_amplitude;
    double m_phase = 0;
};

// A room: the microphone hears what the speaker played 40 ms ago at half its level.
class EchoingDevice : public AudioDeviceIo {
public:
    int rate() const override { return 48000; }
    void capture(int16_t *pcm, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            pcm[i] = m_line.empty() ? 0 : int16_t(m_line.front() / 2);
            if (!m_line.empty())
                m_line.pop_front();
        }
    }
    void play(const int16_t *pcm, size_t count) override { m_line.insert(m_line.end(), pcm, pcm + count); }
    void setDevices(const std::string &, const std::string &) override {}
    EchoingDevice() : m_line(48000 * 40 / 1000, 0) {}

private:
    std::deque<int16_t> m_line;
};

// The amplitude of a sine whose Goertzel power is the value (tonePower gives A*A/4).
double amplitudeOf(double power) {
    return 2.0 * std::sqrt(power);
}
} // namespace

class TestAudioDeviceBridge : public QObject {
    Q_OBJECT

private slots:
    void levels_data();
    void levels();
    void gains_data();
    void gains();
    void captureAtCodecRate_data();
    void captureAtCodecRate();
    void playbackAtDeviceRate_data();
    void playbackAtDeviceRate();
    void muteSendsSilenceButKeepsLevel();
    void echoOfTheSpeaker_data();
    void echoOfTheSpeaker();
};

void TestAudioDeviceBridge::levels_data() {
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<float>("expectedDb");
    // A sine's RMS is its peak over sqrt 2: full scale reads -3 dBFS.
    QTest::newRow("full scale") << 32767.0 << -3.01f;
    QTest::newRow("tenth") << 3276.8 << -23.01f;
    QTest::newRow("silence") << 0.0 << AudioDeviceBridge::kSilenceDb;
}

void TestAudioDeviceBridge::levels() {
    QFETCH(double, amplitude);
    QFETCH(float, expectedDb);
    const auto tone = SignalAnalysis::sine(1000, 8000, 160, amplitude);
    QVERIFY(std::abs(AudioDeviceBridge::levelDb(tone.data(), tone.size()) - expectedDb) < 0.1f);
    QCOMPARE(AudioDeviceBridge::levelDb(tone.data(), 0), AudioDeviceBridge::kSilenceDb);
}

void TestAudioDeviceBridge::gains_data() {
    QTest::addColumn<float>("db");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("0 dB leaves it") << 0.0f << 1000 << 1000;
    QTest::newRow("+6.02 dB doubles") << 6.0206f << 1000 << 2000;
    QTest::newRow("-6.02 dB halves") << -6.0206f << -1000 << -500;
    QTest::newRow("+20 dB clips high") << 20.0f << 10000 << 32767;
    QTest::newRow("+20 dB clips low") << 20.0f << -10000 << -32768;
    QTest::newRow("beyond the range is held at 40 dB") << 90.0f << 1 << 100;
    QTest::newRow("not a number leaves it") << std::nanf("") << 1234 << 1234;
    QTest::newRow("below the range is still sound") << -60.0f << 10000 << 100;
    // A volume of nothing (a linear gain of 0) reaches the stream as the silence gain.
    QTest::newRow("the silence gain silences") << MediaEngine::linearGainToDb(0.0f) << 10000 << 0;
    QTest::newRow("a linear gain of 1 leaves it") << MediaEngine::linearGainToDb(1.0f) << 1234 << 1234;
    QTest::newRow("a linear gain of 0.5 halves") << MediaEngine::linearGainToDb(0.5f) << 1000 << 500;
}

void TestAudioDeviceBridge::gains() {
    QFETCH(float, db);
    QFETCH(int, in);
    QFETCH(int, out);
    int16_t sample = int16_t(in);
    AudioDeviceBridge::applyGain(&sample, 1, db);
    QCOMPARE(int(sample), out);
}

void TestAudioDeviceBridge::captureAtCodecRate_data() {
    QTest::addColumn<int>("deviceRate");
    QTest::addColumn<int>("codecRate");
    QTest::addColumn<float>("gainDb");
    QTest::newRow("48k device, G.711") << 48000 << 8000 << 0.0f;
    QTest::newRow("48k device, Opus") << 48000 << 48000 << 0.0f;
    QTest::newRow("44.1k device, G.711, -6 dB") << 44100 << 8000 << -6.0206f;
    QTest::newRow("48k device, Opus, +6 dB") << 48000 << 48000 << 6.0206f;
}

// A 1 kHz tone of amplitude 4000 on the device leaves as 20 ms frames at the codec's rate,
// at the same frequency, scaled by the microphone gain, and the level shows it.
void TestAudioDeviceBridge::captureAtCodecRate() {
    QFETCH(int, deviceRate);
    QFETCH(int, codecRate);
    QFETCH(float, gainDb);
    AudioDeviceBridge bridge(std::make_unique<ToneDevice>(deviceRate, 1000.0, 4000.0));
    bridge.setMicrophoneGainDb(gainDb);
    const size_t frame = size_t(codecRate / 50);
    std::vector<int16_t> sent;
    for (int i = 0; i < 50; ++i) {
        std::vector<int16_t> pcm(frame, 1);
        bridge.capture(pcm.data(), pcm.size(), codecRate);
        sent.insert(sent.end(), pcm.begin(), pcm.end());
    }
    QCOMPARE(sent.size(), frame * 50);
    // After the resampler's start: the tone and nothing else.
    const size_t from = frame * 5;
    const double expected = 4000.0 * std::pow(10.0, gainDb / 20.0);
    const double power = SignalAnalysis::tonePower(sent.data() + from, sent.size() - from, 1000.0, codecRate);
    QVERIFY2(std::abs(amplitudeOf(power) - expected) < expected * 0.05, qPrintable(QString::number(amplitudeOf(power))));
    QVERIFY(SignalAnalysis::meanPower(sent.data() + from, sent.size() - from) < power * 2.2);
    const float levelDb = float(20 * std::log10(expected / std::sqrt(2.0) / 32768.0));
    QVERIFY2(std::abs(bridge.captureLevelDb() - levelDb) < 0.5f, qPrintable(QString::number(bridge.captureLevelDb())));
}

void TestAudioDeviceBridge::playbackAtDeviceRate_data() {
    QTest::addColumn<int>("codecRate");
    QTest::addColumn<float>("gainDb");
    QTest::newRow("G.711 to 48k") << 8000 << 0.0f;
    QTest::newRow("Opus to 48k, -6 dB") << 48000 << -6.0206f;
}

// What the stream decodes reaches the device at the device's rate, as long as it was, scaled
// by the speaker gain.
void TestAudioDeviceBridge::playbackAtDeviceRate() {
    QFETCH(int, codecRate);
    QFETCH(float, gainDb);
    auto device = std::make_unique<ToneDevice>(48000, 0, 0);
    auto *speaker = device.get();
    AudioDeviceBridge bridge(std::move(device));
    bridge.setSpeakerGainDb(gainDb);
    const size_t frame = size_t(codecRate / 50);
    const auto tone = SignalAnalysis::sine(440.0, codecRate, frame * 50, 8000.0);
    for (size_t at = 0; at < tone.size(); at += frame)
        bridge.play(tone.data() + at, frame, codecRate);
    // One second in, one second out, give or take the filter's delay.
    QVERIFY2(std::abs(int(speaker->played.size()) - 48000) < 500, qPrintable(QString::number(speaker->played.size())));
    const double expected = 8000.0 * std::pow(10.0, gainDb / 20.0);
    const size_t from = 4800;
    const double power = SignalAnalysis::tonePower(speaker->played.data() + from, speaker->played.size() - from, 440.0, 48000);
    QVERIFY2(std::abs(amplitudeOf(power) - expected) < expected * 0.05, qPrintable(QString::number(amplitudeOf(power))));
    QVERIFY(bridge.playbackLevelDb() > -25.0f);
}

void TestAudioDeviceBridge::muteSendsSilenceButKeepsLevel() {
    AudioDeviceBridge bridge(std::make_unique<ToneDevice>(48000, 1000.0, 4000.0));
    bridge.setMuted(true);
    std::vector<int16_t> pcm(160, 1);
    for (int i = 0; i < 5; ++i)
        bridge.capture(pcm.data(), pcm.size(), 8000);
    QVERIFY(std::all_of(pcm.begin(), pcm.end(), [](int16_t s) { return s == 0; }));
    QVERIFY(bridge.captureLevelDb() > -25.0f);
    bridge.setMuted(false);
    bridge.capture(pcm.data(), pcm.size(), 8000);
    QVERIFY(SignalAnalysis::meanPower(pcm.data(), pcm.size()) > 1e6);
}

void TestAudioDeviceBridge::echoOfTheSpeaker_data() {
    QTest::addColumn<int>("codecRate");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<double>("atMostDb");
    QTest::addColumn<double>("atLeastDb");
    // Half the level is -6 dB; a canceller that works takes 15 dB more off.
    QTest::newRow("off: the echo goes out") << 8000 << false << -5.0 << -7.5;
    QTest::newRow("on: the echo is taken out") << 8000 << true << -21.0 << -200.0;
    // Opus's wideband frames, and a conference's 48 kHz device cleaned in the voice band.
    QTest::newRow("16 kHz, on") << 16000 << true << -21.0 << -200.0;
    QTest::newRow("48 kHz, off") << 48000 << false << -5.0 << -7.5;
    QTest::newRow("48 kHz, on") << 48000 << true << -21.0 << -200.0;
}

// What the far end says (noise here) is played, comes back through the room and would be sent
// back to it: with echo cancellation on, little of it leaves after four seconds.
void TestAudioDeviceBridge::echoOfTheSpeaker() {
    QFETCH(int, codecRate);
    QFETCH(bool, cancel);
    QFETCH(double, atMostDb);
    QFETCH(double, atLeastDb);
    AudioDeviceBridge bridge(std::make_unique<EchoingDevice>());
    bridge.setEchoCancellation(cancel);
    QRandomGenerator random(17);
    const size_t samples = size_t(codecRate / 50);
    double farPower = 0, sentPower = 0;
    for (int frame = 0; frame < 250; ++frame) {
        std::vector<int16_t> sent(samples);
        bridge.capture(sent.data(), sent.size(), codecRate);
        std::vector<int16_t> far(samples);
        for (auto &sample : far)
            sample = int16_t(std::lround((random.generateDouble() * 2 - 1) * 6000));
        bridge.play(far.data(), far.size(), codecRate);
        if (frame >= 200) {
            farPower += SignalAnalysis::meanPower(far.data(), far.size());
            sentPower += SignalAnalysis::meanPower(sent.data(), sent.size());
        }
    }
    const double echoDb = 10 * std::log10((sentPower + 1e-3) / farPower);
    QVERIFY2(echoDb <= atMostDb && echoDb >= atLeastDb, qPrintable(QString::number(echoDb)));
}

QTEST_GUILESS_MAIN(TestAudioDeviceBridge)
#include "tst_AudioDeviceBridge.moc"
