/*
 * Builds WAV files in memory: samples are computed first, then the header is put before them,
 * because it has to state their size. Numbers are written little-endian whatever the host's byte
 * order.
 */
#include "sim/SimWav.h"

#include <QString>
#include <QtEndian>

#include <cmath>

namespace sim {
namespace {
void put32(QByteArray &b, quint32 v) {
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}
void put16(QByteArray &b, quint16 v) {
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
void appendTone(QByteArray &data, int frequencyHz, int durationMs, int sampleRate) {
    // 90 ms at 16000 Hz make 1440 samples. The product is 64-bit because 135000 ms at that rate
    // would already overflow an int.
    const qint64 samples = qint64(sampleRate) * durationMs / 1000;
    // 160 samples at 16000 Hz, but at most half the tone, so the two fades never overlap.
    const qint64 fade = qMin<qint64>(sampleRate / 100, samples / 2);
    for (qint64 i = 0; i < samples; ++i) {
        double gain = 0.3;
        if (fade > 0 && i < fade) gain *= double(i) / fade;
        if (fade > 0 && samples - 1 - i < fade) gain *= double(samples - 1 - i) / fade;
        const double v = std::sin(2.0 * M_PI * frequencyHz * double(i) / sampleRate) * gain;
        put16(data, quint16(qint16(std::lround(v * 32767.0))));
    }
}
} // namespace

QByteArray SimWav::header(int sampleRate, int channels, quint32 dataSize) {
    QByteArray h;
    h += "RIFF";
    // RIFF counts what follows its first 8 bytes: the other 36 header bytes and the data.
    put32(h, 36 + dataSize);
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, quint16(channels));
    put32(h, quint32(sampleRate));
    put32(h, quint32(sampleRate * channels * 2));
    put16(h, quint16(channels * 2));
    put16(h, 16);
    h += "data";
    put32(h, dataSize);
    return h;
}

QByteArray SimWav::tone(int frequencyHz, int durationMs, int sampleRate) {
    QByteArray data;
    appendTone(data, frequencyHz, qMax(durationMs, 1), sampleRate);
    // 1 ms at 500 Hz rounds down to no sample; one silent sample keeps the data chunk from being
    // empty.
    if (data.isEmpty()) put16(data, 0);
    return header(sampleRate, 1, quint32(data.size())) + data;
}

QByteArray SimWav::speech(const QString &text, int sampleRate) {
    QByteArray data;
    // At 90 ms a byte this caps the audio at 18 seconds. A character cut in half does not matter,
    // as bytes only choose pitches.
    const QByteArray bytes = text.toUtf8().left(200);
    for (const char c : bytes)
        appendTone(data, 300 + (quint8(c) % 32) * 20, 90, sampleRate);
    if (data.isEmpty()) appendTone(data, 440, 200, sampleRate);
    return header(sampleRate, 1, quint32(data.size())) + data;
}

} // namespace sim
