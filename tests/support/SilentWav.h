#pragma once
// A 16-bit mono PCM WAV of silence for voice-message tests, written here byte by byte (not by the
// SDK's writer).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

inline bool writeWav(const QString &path, int durationMs) {
    const int rate = 8000;
    const quint32 dataBytes = quint32(rate / 1000 * durationMs * 2);
    QByteArray bytes;
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); bytes.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); bytes.append(b, 2); };
    bytes.append("RIFF");
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    bytes.append(QByteArray(int(dataBytes), '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
