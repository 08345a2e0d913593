// G.711 companding checked against the values of the ITU-T G.711 tables (mu-law table 2,
// A-law table 1, decoder outputs and decision values scaled to 16 bits), not against itself.
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/audio/G711Codec.h"

#include "SignalAnalysis.h"

#include <QTest>

using namespace tavrel;

// Checks the G.711 conversions in layers, from single codes up to whole frames. Fixed rows pin
// decoder outputs and encoder thresholds, then a sweep over the full 16-bit range covers what lies
// between the rows. The last two tests work on 160-sample frames: a sine goes through a codec made
// by AudioCodec::create, and a G711Codec object is asked to fill in for lost frames. That
// concealment depends on what the same object decoded before, so the order of calls matters there,
// while the sample conversions are static calls.
class TestG711Codec : public QObject {
    Q_OBJECT

private slots:
    void decodesTableValues_data();
    void decodesTableValues();
    void encodesDecisionValues_data();
    void encodesDecisionValues();
    void everyInputWithinOneStep_data();
    void everyInputWithinOneStep();
    void sineRoundTrip_data();
    void sineRoundTrip();
    void concealsLostFrames();
};

// A mu-law row worked through: 0x8F inverted is 0x70, segment 7 with step 0, so (33 << 7) - 33 =
// 4191, and times 4 gives 16764.
void TestG711Codec::decodesTableValues_data() {
    QTest::addColumn<bool>("muLaw");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("linear");
    // mu-law: 14-bit outputs times 4; the line carries the code inverted.
    QTest::newRow("mu +max") << true << 0x80 << 32124;     // 8031
    QTest::newRow("mu seg7 low") << true << 0x8F << 16764; // 4191
    QTest::newRow("mu seg6 high") << true << 0x90 << 15996; // 3999
    QTest::newRow("mu seg1 low") << true << 0xEF << 132;   // 33
    QTest::newRow("mu seg0 high") << true << 0xF0 << 120;  // 30
    QTest::newRow("mu +2") << true << 0xFE << 8;           // 2
    QTest::newRow("mu +0") << true << 0xFF << 0;
    QTest::newRow("mu -0") << true << 0x7F << 0;
    QTest::newRow("mu -30") << true << 0x70 << -120;
    QTest::newRow("mu -max") << true << 0x00 << -32124;
    // A-law: 13-bit outputs times 8; even bits inverted on the line.
    QTest::newRow("A +1") << false << 0xD5 << 8;
    QTest::newRow("A -1") << false << 0x55 << -8;
    QTest::newRow("A +3") << false << 0xD4 << 24;
    // 0xC5 with its even bits flipped back (XOR 0x55) is 0x90: positive, segment 1, step 0, which
    // is 33, and times 8 gives 264.
    QTest::newRow("A seg1 low") << false << 0xC5 << 264;   // 33
    QTest::newRow("A +max") << false << 0xAA << 32256;     // 4032
    QTest::newRow("A -max") << false << 0x2A << -32256;
}

void TestG711Codec::decodesTableValues() {
    QFETCH(bool, muLaw);
    QFETCH(int, code);
    QFETCH(int, linear);
    const int decoded = muLaw ? G711Codec::decodeMu(uint8_t(code)) : G711Codec::decodeA(uint8_t(code));
    QCOMPARE(decoded, linear);
}

// The inputs sit on both sides of a threshold, since an encoder that is off by one there would
// still pass with mid-interval values. For mu-law 31608 / 4 = 7902 is still under 7903 and gives
// 0x81, while 31612 / 4 = 7903 gives 0x80.
void TestG711Codec::encodesDecisionValues_data() {
    QTest::addColumn<bool>("muLaw");
    QTest::addColumn<int>("linear");
    QTest::addColumn<int>("code");
    QTest::newRow("mu zero") << true << 0 << 0xFF;
    QTest::newRow("mu below first decision") << true << 3 << 0xFF;
    QTest::newRow("mu first decision (1)") << true << 4 << 0xFE;
    QTest::newRow("mu below top decision") << true << 31608 << 0x81; // under 7903
    QTest::newRow("mu top decision (7903)") << true << 31612 << 0x80;
    QTest::newRow("mu positive clip") << true << 32767 << 0x80;
    QTest::newRow("mu negative clip") << true << -32768 << 0x00;
    QTest::newRow("A zero") << false << 0 << 0xD5;
    // A-law has no zero output: 0 falls in the lowest positive interval and -1 in the lowest
    // negative one, which decode to 8 and -8.
    QTest::newRow("A minus one") << false << -1 << 0x55;
    QTest::newRow("A below first decision") << false << 15 << 0xD5;
    QTest::newRow("A first decision (2)") << false << 16 << 0xD4;
    QTest::newRow("A segment 1 (32)") << false << 256 << 0xC5;
    QTest::newRow("A positive clip") << false << 32767 << 0xAA;
    QTest::newRow("A negative clip") << false << -32768 << 0x2A;
}

void TestG711Codec::encodesDecisionValues() {
    QFETCH(bool, muLaw);
    QFETCH(int, linear);
    QFETCH(int, code);
    const int encoded = muLaw ? G711Codec::encodeMu(int16_t(linear)) : G711Codec::encodeA(int16_t(linear));
    QCOMPARE(encoded, code);
}

void TestG711Codec::everyInputWithinOneStep_data() {
    QTest::addColumn<bool>("muLaw");
    QTest::newRow("mu-law") << true;
    QTest::newRow("A-law") << false;
}

// Every 16-bit input comes back within one quantisation step of its segment (a step is at
// most 1/16 of the value, and 16 near zero), the encoder never goes down as the input goes
// up, and every decoder output encodes to its own code.
void TestG711Codec::everyInputWithinOneStep() {
    QFETCH(bool, muLaw);
    auto encode = [&](int x) { return muLaw ? G711Codec::encodeMu(int16_t(x)) : G711Codec::encodeA(int16_t(x)); };
    auto decode = [&](int c) { return int(muLaw ? G711Codec::decodeMu(uint8_t(c)) : G711Codec::decodeA(uint8_t(c))); };
    // Starts from the lowest input's own result, so the first pass compares equal instead of
    // against an invented value.
    int previous = decode(encode(-32768));
    // The counter is an int because an int16_t could never exceed 32767 and end the loop.
    for (int x = -32768; x <= 32767; ++x) {
        const int y = decode(encode(x));
        // 32256 is the largest A-law output; mu-law stops at 32124. Input 32767 in mu-law is
        // therefore 132 off the clipped value, well inside the allowance of 32256 / 16 + 16 =
        // 2032.
        const int clipped = std::clamp(x, -32256, 32256);
        if (std::abs(y - clipped) > std::abs(clipped) / 16 + 16)
            QFAIL(qPrintable(QStringLiteral("input %1 decoded as %2").arg(x).arg(y)));
        // Order is checked on decoded values because the codes themselves are not ordered: in
        // mu-law 0 is 0xFF and the positive maximum is 0x80.
        if (y < previous)
            QFAIL(qPrintable(QStringLiteral("not monotonic at %1").arg(x)));
        previous = y;
    }
    for (int c = 0; c < 256; ++c) {
        const int y = decode(c);
        if (y == 0)
            continue; // +0 and -0 share one value
        // Decoder outputs must be fixed points, so that encoding audio that has already been
        // through G.711 adds no further loss.
        QCOMPARE(decode(encode(y)), y);
    }
}

void TestG711Codec::sineRoundTrip_data() {
    QTest::addColumn<QString>("codec");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("minSnrDb");
    // G.711 gives about 38 dB over a wide range of levels; 35 dB is the bound here.
    QTest::newRow("PCMU -6 dBFS") << QStringLiteral("PCMU/8000") << 16000.0 << 35.0;
    QTest::newRow("PCMU -30 dBFS") << QStringLiteral("PCMU/8000") << 1000.0 << 35.0;
    QTest::newRow("PCMA -6 dBFS") << QStringLiteral("PCMA/8000") << 16000.0 << 35.0;
    QTest::newRow("PCMA -30 dBFS") << QStringLiteral("PCMA/8000") << 1000.0 << 35.0;
}

void TestG711Codec::sineRoundTrip() {
    QFETCH(QString, codec);
    QFETCH(double, amplitude);
    QFETCH(double, minSnrDb);
    auto c = AudioCodec::create(codec.toStdString());
    // Leaves the test when create gives null, before c is dereferenced below.
    QVERIFY(c);
    QCOMPARE(c->frameSamples(), 160);
    // At 8000 Hz a 1020 Hz sine repeats only after 400 samples, so it meets many quantiser steps;
    // 1000 Hz would repeat the same eight values. The length is a whole number of frames, which
    // matters because encode gets a pointer without a count.
    const auto input = SignalAnalysis::sine(1020.0, 8000, 160 * 50, amplitude);
    std::vector<int16_t> output;
    for (size_t at = 0; at < input.size(); at += 160) {
        const auto payload = c->encode(input.data() + at);
        // One byte per sample.
        QCOMPARE(payload.size(), size_t(160));
        const auto pcm = c->decode(payload.data(), payload.size());
        output.insert(output.end(), pcm.begin(), pcm.end());
    }
    QCOMPARE(output.size(), input.size());
    const double snr = SignalAnalysis::snrDb(input, output, 0, 0, input.size());
    QVERIFY2(snr >= minSnrDb, qPrintable(QString::number(snr)));
}

// A lost frame repeats the last one at half its level, the next at a quarter..., then silence.
void TestG711Codec::concealsLostFrames() {
    G711Codec codec(G711Codec::Law::Mu);
    // With nothing decoded yet there is no frame to repeat, so the result must be silence.
    const auto before = codec.conceal(nullptr, 0);
    QCOMPARE(SignalAnalysis::meanPower(before.data(), before.size()), 0.0);
    const auto input = SignalAnalysis::sine(1000.0, 8000, 160, 8000.0);
    const auto payload = codec.encode(input.data());
    const auto heard = codec.decode(payload.data(), payload.size());
    // The reference is the decoded frame, not the input, because that is what gets repeated.
    const double level = SignalAnalysis::meanPower(heard.data(), heard.size());
    double expected = level;
    for (int i = 0; i < 3; ++i) {
        const auto concealed = codec.conceal(nullptr, 0);
        QCOMPARE(concealed.size(), size_t(160));
        // Half the amplitude is a quarter of the power, so the three frames are expected at 1/4,
        // 1/16 and 1/64 of level.
        expected /= 4;
        QVERIFY(std::abs(SignalAnalysis::meanPower(concealed.data(), concealed.size()) - expected) < expected * 0.05);
    }
    const auto silent = codec.conceal(nullptr, 0);
    QCOMPARE(SignalAnalysis::meanPower(silent.data(), silent.size()), 0.0);
    // A frame that arrives ends the concealment.
    codec.decode(payload.data(), payload.size());
    const auto again = codec.conceal(nullptr, 0);
    // A restarted fade gives level / 4, above this bound; a fade that carried on would give
    // silence and fail.
    QVERIFY(SignalAnalysis::meanPower(again.data(), again.size()) > level / 8);
}

QTEST_GUILESS_MAIN(TestG711Codec)
#include "tst_G711Codec.moc"
