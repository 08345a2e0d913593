// Real PCM WAV audio for voicemails and synthesised speech of the simulator; any thread.
#pragma once

#include <QByteArray>

namespace sim {

class SimWav {
public:
    // A canonical 44-byte-header RIFF/WAVE file of 16-bit mono PCM: a sine tone of
    // `frequencyHz` for `durationMs`, faded in and out over 10 ms.
    static QByteArray tone(int frequencyHz, int durationMs, int sampleRate = 16000);
    // A short melody of tones whose pitches follow the bytes of `text` (a stand-in voice).
    static QByteArray speech(const QString &text, int sampleRate = 16000);
    static QByteArray header(int sampleRate, int channels, quint32 dataSize);
};

} // namespace sim
