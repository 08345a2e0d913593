// Rate conversion between device and codec rates: the tone stays at its frequency and level,
// the sample count follows the ratio, and a stream cut into 20 ms frames converts as one.
#include "sdk/engine/audio/Resampler.h"

#include "SignalAnalysis.h"

#include <QTest>

using namespace tavrel;

class TestResampler : public QObject {
    Q_OBJECT

private slots:
    void convertsInFrames_data();
    void convertsInFrames();
    void equalRatesPassThrough();
    void roundTrip();
};

void TestResampler::convertsInFrames_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("frequency");
    QTest::newRow("8k to 48k") << 8000 << 48000 << 440.0;
    QTest::newRow("48k to 8k") << 48000 << 8000 << 1000.0;
    QTest::newRow("44.1k to 48k") << 44100 << 48000 << 2000.0;
    QTest::newRow("48k to 16k") << 48000 << 16000 << 3000.0;
}

void TestResampler::convertsInFrames() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, frequency);
    Resampler resampler(from, to);
    QVERIFY(resampler.isValid());
    const size_t frame = size_t(from / 50);
    const auto input = SignalAnalysis::sine(frequency, from, frame * 50, 10000.0);
    std::vector<int16_t> output;
    for (size_t at = 0; at < input.size(); at += frame) {
        const auto part = resampler.process(input.data() + at, frame);
        output.insert(output.end(), part.begin(), part.end());
    }
    // One second in: one second out, less the filter's delay.
    const long expected = to;
    QVERIFY2(std::abs(long(output.size()) - expected) <= long(to / 50),
             qPrintable(QString::number(output.size())));
    const size_t from2 = output.size() / 4, count = output.size() / 2;
    const double tone = SignalAnalysis::tonePower(output.data() + from2, count, frequency, to);
    const double all = SignalAnalysis::meanPower(output.data() + from2, count);
    // A sine's power is A^2/2, its Goertzel power A^2/4: nearly all of the output is the tone.
    QVERIFY2(tone * 2.0 > all * 0.97, qPrintable(QStringLiteral("%1 of %2").arg(tone * 2).arg(all)));
    QVERIFY(std::abs(10.0 * std::log10(tone / (10000.0 * 10000.0 / 4))) < 0.5);
}

void TestResampler::equalRatesPassThrough() {
    Resampler resampler(8000, 8000);
    QVERIFY(resampler.isValid());
    const auto input = SignalAnalysis::sine(500.0, 8000, 160, 3000.0);
    QCOMPARE(resampler.process(input.data(), input.size()), input);
    QVERIFY(!Resampler(0, 8000).isValid());
}

// 48 kHz down to 8 kHz and back keeps a 1 kHz tone's waveform (realigned by the filters'
// delay) 30 dB above the error.
void TestResampler::roundTrip() {
    Resampler down(48000, 8000), up(8000, 48000);
    const auto input = SignalAnalysis::sine(1000.0, 48000, 48000, 10000.0);
    std::vector<int16_t> output;
    for (size_t at = 0; at < input.size(); at += 960) {
        const auto narrow = down.process(input.data() + at, 960);
        const auto wide = up.process(narrow.data(), narrow.size());
        output.insert(output.end(), wide.begin(), wide.end());
    }
    // The filters drop their start-up zeros, so the output may run ahead or behind.
    const size_t lag = SignalAnalysis::bestDelay(input, output, 480, 4800, 24000);
    const size_t lead = SignalAnalysis::bestDelay(output, input, 480, 4800, 24000);
    const double snr = std::max(SignalAnalysis::snrDb(input, output, lag, 4800, 24000),
                                SignalAnalysis::snrDb(output, input, lead, 4800, 24000));
    QVERIFY2(snr >= 30.0, qPrintable(QStringLiteral("SNR %1 dB (lag %2, lead %3)").arg(snr).arg(lag).arg(lead)));
}

QTEST_GUILESS_MAIN(TestResampler)
#include "tst_Resampler.moc"
