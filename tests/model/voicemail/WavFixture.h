// Writes RIFF/WAVE test files byte by byte from the file layout, independent of the code under test.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <functional>

namespace WavFixture {

inline void putU16(QByteArray &b, uint16_t v) {
    char raw[2];
    qToLittleEndian<uint16_t>(v, raw);
    b.append(raw, 2);
}
inline void putU32(QByteArray &b, uint32_t v) {
    char raw[4];
    qToLittleEndian<uint32_t>(v, raw);
    b.append(raw, 4);
}
inline QByteArray chunk(const char *id, const QByteArray &content, bool pad = true) {
    QByteArray b(id, 4);
    putU32(b, uint32_t(content.size()));
    b += content;
    if (pad && content.size() % 2)
        b.append('\0');
    return b;
}
inline QByteArray fmtContent(uint16_t channels, uint32_t rate, uint16_t bits = 16, int extra = 0) {
    QByteArray b;
    putU16(b, 1);
    putU16(b, channels);
    putU32(b, rate);
    putU32(b, rate * channels * (bits / 8));
    putU16(b, uint16_t(channels * (bits / 8)));
    putU16(b, bits);
    if (extra > 0) {
        putU16(b, uint16_t(extra - 2));
        b.append(QByteArray(extra - 2, '\0'));
    }
    return b;
}
// Interleaved 16-bit samples: sample(frame, channel).
inline QByteArray samples(qsizetype frames, int channels, const std::function<int16_t(qsizetype, int)> &sample) {
    QByteArray b;
    b.reserve(frames * channels * 2);
    for (qsizetype f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            putU16(b, uint16_t(sample(f, c)));
    return b;
}
inline QByteArray silence(qsizetype bytes) {
    return QByteArray(bytes, '\0');
}
// "RIFF", size, "WAVE" and the given chunks; sizeDelta skews the RIFF size.
inline QByteArray riff(const QByteArray &chunks, int sizeDelta = 0) {
    QByteArray b("RIFF");
    putU32(b, uint32_t(4 + chunks.size() + sizeDelta));
    b += "WAVE";
    return b + chunks;
}
inline QByteArray wav(uint16_t channels, uint32_t rate, const QByteArray &data) {
    return riff(chunk("fmt ", fmtContent(channels, rate)) + chunk("data", data));
}
// A tone of the given frequency at about a third of full scale.
inline QByteArray tone(uint16_t channels, uint32_t rate, qsizetype frames, double hz) {
    return samples(frames, channels, [&](qsizetype f, int) {
        return int16_t(10000.0 * std::sin(2.0 * M_PI * hz * double(f) / double(rate)));
    });
}

} // namespace WavFixture
