// Checks and conversion of 16-bit PCM RIFF/WAVE bytes held in memory; pure, any thread.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace Voicemail {

namespace PcmWav {

struct Info {
    bool ok = false;          // when false every other field is 0
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint32_t durationMs = 0;  // rounded up
};

// Playback check (local preview, synthesised audio): mono or stereo, 8000..48000 Hz, up to 16 MiB.
Info inspect(const QByteArray &bytes);

// Drop-message check: mono, 8000/16000/48000 Hz, up to 8 MiB and, with limitTo60s, up to 60 s.
// The duration in ms (at least 1), or 0 when refused.
int32_t dropMessageDurationMs(const QByteArray &bytes, bool limitTo60s);

// A finished microphone recording made into a drop message: RIFF size 4 short repaired, other rates
// and stereo converted to 16000 Hz mono, longer than 60 s trimmed. Empty when impossible.
QByteArray dropMessageFromRecording(const QByteArray &bytes);

} // namespace PcmWav

} // namespace Voicemail
