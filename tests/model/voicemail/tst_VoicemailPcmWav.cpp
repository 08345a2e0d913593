/*
 * Checks which WAV files are accepted and how a recording is converted, using byte arrays
 * assembled chunk by chunk with the WavFixture helpers. checks() puts the same bytes through the
 * drop-message check, with and without its time limit, and through the playback check, which takes
 * more formats. The other tests turn a recorder's file into a mono drop message and read rate,
 * length and samples back from the result. Sizes assume 16-bit samples, so a second takes rate
 * times channels times 2 bytes.
 */
#include "WavFixture.h"

#include "model/voicemail/PcmWav.h"
#include "model/voicemail/Store.h"

#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace WavFixture;
using Voicemail::PcmWav::inspect;
using Voicemail::Store;

class TestVoicemailPcmWav : public QObject {
    Q_OBJECT
private slots:
    // Both checks over files built from the RIFF layout: dropMs is the drop-message check with the
    // 60-second limit (0 = refused), playMs the playback check (0 = refused).
    void checks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("dropMs");
        // The drop-message check without the 60-second limit. It differs from dropMs in one row,
        // the file that is a single sample too long; the size limit still holds.
        QTest::addColumn<int>("unlimitedMs");
        QTest::addColumn<int>("playMs");
        const QByteArray fmt16k = chunk("fmt ", fmtContent(1, 16000));
        // One sample at 8 kHz lasts 0.125 ms and is reported as 1, so durations round up and an
        // accepted file is not mistaken for a refused one.
        QTest::newRow("8 kHz mono 2 bytes") << wav(1, 8000, silence(2)) << 1 << 1 << 1;
        QTest::newRow("16 kHz mono 1 s") << wav(1, 16000, silence(32000)) << 1000 << 1000 << 1000;
        QTest::newRow("48 kHz mono 0.5 s") << wav(1, 48000, silence(48000)) << 500 << 500 << 500;
        QTest::newRow("16 kHz exactly 60 s") << wav(1, 16000, silence(1920000)) << 60000 << 60000 << 60000;
        // 960001 samples at 16 per millisecond make 60000.06 ms, which rounds up to 60001 and
        // passes the limit.
        QTest::newRow("16 kHz 60 s + 1 sample") << wav(1, 16000, silence(1920002)) << 0 << 60001 << 60001;
        QTest::newRow("22050 Hz") << wav(1, 22050, silence(44100)) << 0 << 0 << 1000;
        QTest::newRow("44.1 kHz stereo") << wav(2, 44100, silence(176400)) << 0 << 0 << 1000;
        QTest::newRow("96 kHz") << wav(1, 96000, silence(192000)) << 0 << 0 << 0;
        QTest::newRow("8-bit") << riff(chunk("fmt ", fmtContent(1, 8000, 8)) + chunk("data", silence(8000)))
                               << 0 << 0 << 0;
        // The complete file has 46 bytes, a 44-byte header and one sample; cutting it at 43 leaves
        // the header incomplete.
        QTest::newRow("43 bytes") << wav(1, 8000, silence(2)).left(43) << 0 << 0 << 0;
        QTest::newRow("RIFF size +1") << riff(fmt16k + chunk("data", silence(2)), 1) << 0 << 0 << 0;
        QTest::newRow("RIFF size -1") << riff(fmt16k + chunk("data", silence(2)), -1) << 0 << 0 << 0;
        // The whole file is 2 bytes over 8 MiB. Its 8388566 data bytes at 96 per millisecond give
        // 87380.9, rounded up to 87381 for playback.
        QTest::newRow("over 8 MiB") << wav(1, 48000, silence(8388610 - 44)) << 0 << 0 << 87381;
        QTest::newRow("over 16 MiB") << wav(1, 48000, silence(16777218 - 44)) << 0 << 0 << 0;
        QTest::newRow("LIST before data") << riff(fmt16k + chunk("LIST", "abcd") + chunk("data", silence(32)))
                                          << 1 << 1 << 1;
        // The 3 content bytes are followed by a padding byte, which keeps the chunk at an even
        // length.
        QTest::newRow("odd LIST padded after data")
            << riff(fmt16k + chunk("data", silence(32)) + chunk("LIST", "abc")) << 1 << 1 << 1;
        QTest::newRow("odd last chunk unpadded")
            << riff(fmt16k + chunk("data", silence(32)) + chunk("LIST", "abc", false)) << 0 << 0 << 0;
        QTest::newRow("3 trailing bytes") << riff(fmt16k + chunk("data", silence(32)) + "xyz") << 0 << 0 << 0;
        QTest::newRow("data before fmt") << riff(chunk("data", silence(32000)) + fmt16k) << 1000 << 1000 << 1000;
        QTest::newRow("two data chunks")
            << riff(fmt16k + chunk("data", silence(32)) + chunk("data", silence(32))) << 0 << 0 << 0;
        QTest::newRow("data size 0") << riff(fmt16k + chunk("data", QByteArray()) + chunk("LIST", "abcd"))
                                     << 0 << 0 << 0;
        QTest::newRow("odd data") << riff(fmt16k + chunk("data", silence(33))) << 0 << 0 << 0;
        // Two extra bytes in the fmt chunk are tolerated for playback but not for a drop message.
        QTest::newRow("fmt of 18 bytes") << riff(chunk("fmt ", fmtContent(1, 16000, 16, 2)) + chunk("data", silence(32)))
                                         << 0 << 0 << 1;
        QTest::newRow("no data chunk") << riff(fmt16k + chunk("LIST", silence(32))) << 0 << 0 << 0;
        // The size field reads 65535 in little-endian order while only 32 bytes follow. The
        // explicit length 8 is needed because the literal contains zero bytes.
        QTest::newRow("chunk size past end") << riff(fmt16k + QByteArray("data\xff\xff\x00\x00", 8) + silence(32))
                                             << 0 << 0 << 0;
        // A stereo frame takes 4 bytes, so 6 bytes are one and a half frames.
        QTest::newRow("stereo data not whole frames") << wav(2, 16000, silence(6)) << 0 << 0 << 0;
    }
    void checks() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, dropMs);
        QFETCH(int, unlimitedMs);
        QFETCH(int, playMs);
        QCOMPARE(Store::wavDuration(bytes), dropMs);
        QCOMPARE(Voicemail::PcmWav::dropMessageDurationMs(bytes, false), unlimitedMs);
        const Voicemail::PcmWav::Info info = inspect(bytes);
        QCOMPARE(info.ok, playMs > 0);
        QCOMPARE(int(info.durationMs), playMs);
        // A refused file must not leave a half-filled result: rate and channels are both 0.
        if (!info.ok)
            QCOMPARE(int(info.sampleRate) + int(info.channels), 0);
    }

    void inspectReportsRateAndChannels() {
        const auto info = inspect(wav(2, 44100, silence(176400 * 2)));
        QVERIFY(info.ok);
        QCOMPARE(info.sampleRate, 44100u);
        QCOMPARE(info.channels, uint16_t(2));
        QCOMPARE(info.durationMs, 2000u);
    }

    // The recorder's file made into a drop message: samples is the expected sample count of the
    // 16 kHz mono result, or -1 when the input passes unchanged, 0 when refused.
    void recordingWav_data() {
        QTest::addColumn<QByteArray>("recording");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("rate");
        // 441000 frames at 44.1 kHz are 10 seconds, hence 160000 samples at 16 kHz.
        QTest::newRow("44.1 kHz stereo 10 s") << wav(2, 44100, tone(2, 44100, 441000, 440)) << 160000 << 16000;
        // Of the 75 seconds only the first 60 can remain: 60 times 16000 is 960000 samples.
        QTest::newRow("48 kHz stereo 75 s") << wav(2, 48000, silence(48000 * 4 * 75)) << 960000 << 16000;
        QTest::newRow("16 kHz mono 75 s trimmed") << wav(1, 16000, silence(32000 * 75)) << 960000 << 16000;
        // 48 kHz mono is already a permitted drop format, so the rate stays and nothing is
        // resampled.
        QTest::newRow("48 kHz mono kept") << wav(1, 48000, silence(96000)) << 48000 << 48000;
        // The plain check refuses a RIFF size that is off by 1, yet here a size 4 short is
        // corrected in the output.
        QTest::newRow("RIFF size 4 short repaired") << riff(chunk("fmt ", fmtContent(1, 8000)) + chunk("data", silence(16000)), -4)
                                                    << 8000 << 8000;
        QTest::newRow("stereo with LIST before data")
            << riff(chunk("fmt ", fmtContent(2, 44100)) + chunk("LIST", "abcd") + chunk("data", silence(17640)))
            << 0 << 0;
        // One sample at 22.05 kHz corresponds to 0.73 samples at 16 kHz, so no whole sample
        // results.
        QTest::newRow("too short to give a sample") << wav(1, 22050, silence(2)) << 0 << 0;
        QTest::newRow("8-bit") << riff(chunk("fmt ", fmtContent(1, 8000, 8)) + chunk("data", silence(8000))) << 0 << 0;
        QTest::newRow("garbage") << QByteArray(100, 'x') << 0 << 0;
    }
    void recordingWav() {
        QFETCH(QByteArray, recording);
        QFETCH(int, samples);
        QFETCH(int, rate);
        const QByteArray out = Store::recordingWav(recording);
        if (samples == 0) {
            QVERIFY(out.isEmpty());
            return;
        }
        QVERIFY(Store::wavDuration(out) > 0);
        const auto info = inspect(out);
        QCOMPARE(info.channels, uint16_t(1));
        QCOMPARE(int(info.sampleRate), rate);
        // In the 44-byte header the data size stands at offset 40 and the RIFF size at offset 4.
        // For 160000 samples they are 320000 and 320036, in a file of 320044 bytes.
        QCOMPARE(qFromLittleEndian<uint32_t>(out.constData() + 40), uint32_t(samples * 2));
        QCOMPARE(out.size(), 44 + samples * 2);
        QCOMPARE(qFromLittleEndian<uint32_t>(out.constData() + 4), uint32_t(out.size() - 8));
    }

    // Down-mixing averages the channels, and resampling keeps a constant level and the tone's pitch.
    void conversionKeepsTheSignal() {
        const QByteArray constant = wav(2, 44100, samples(44100, 2, [](qsizetype, int c) {
                                            return int16_t(c == 0 ? 1000 : 3001);
                                        }));
        const QByteArray mixed = Store::recordingWav(constant);
        QCOMPARE(mixed.size(), 44 + 32000);
        // The mean of 1000 and 3001 is 2000.5, stored as 2000. Each sample is compared, so a fade
        // or overshoot at either end of the resampled signal would fail.
        for (qsizetype at = 44; at < mixed.size(); at += 2)
            QCOMPARE(qFromLittleEndian<int16_t>(mixed.constData() + at), int16_t(2000));

        // 1 kHz at 22.05 kHz: zero crossings of the 16 kHz result still come every 8 samples.
        const QByteArray converted = Store::recordingWav(wav(1, 22050, tone(1, 22050, 22050, 1000)));
        QCOMPARE(converted.size(), 44 + 32000);
        int crossings = 0;
        // Starts at the second sample, since each one is compared with the one 2 bytes before it.
        for (qsizetype at = 46; at < converted.size(); at += 2) {
            const int16_t before = qFromLittleEndian<int16_t>(converted.constData() + at - 2);
            const int16_t now = qFromLittleEndian<int16_t>(converted.constData() + at);
            crossings += (before < 0) != (now < 0);
        }
        // A 1 kHz tone changes sign 2000 times in a second; the tolerance of 2 covers the ends of
        // the signal.
        QVERIFY2(std::abs(crossings - 2000) <= 2, qPrintable(QString::number(crossings)));
    }
};

QTEST_GUILESS_MAIN(TestVoicemailPcmWav)
#include "tst_VoicemailPcmWav.moc"
