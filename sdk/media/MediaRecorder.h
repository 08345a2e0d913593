// Records what a sound card captures into a WAV or Matroska audio file; SDK thread.
#pragma once

#include "sdk/engine/Clock.h"
#include "sdk/media/SoundCard.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel {

class LocalAudio;
class Resampler;

// The simulated card captures silence: closing the recorder writes a WAV (through the file
// layer) as long as the time it ran by the engine's clock. A sound server's card records
// what it captures while running, as 16 kHz mono, and closing writes that.
class MediaRecorder {
public:
    enum class State { Closed = 0, Paused = 1, Running = 2 };
    static constexpr int kRecordedRate = 16000;

    MediaRecorder(std::shared_ptr<SoundCard> card, std::shared_ptr<Clock> clock);
    ~MediaRecorder();

    // 0, or -1 without card, with an empty path or when the file cannot be written.
    int open(const std::string &path);
    // 0, or -1 when not open or when the card's sound cannot be opened on its server.
    int start();
    int pause();
    // Stops and writes the file; nothing when closed.
    void close();
    State state() const { return m_state; }
    // The capture card's level in dB (-120 without a card).
    float captureLevelDb() const { return m_card ? m_card->captureLevelDb() : -120.0f; }
    // Milliseconds recorded so far.
    int64_t durationMs() const;

private:
    bool realSound() const { return m_card && m_card->hasDeviceAudio(); }

    std::shared_ptr<SoundCard> m_card;
    std::shared_ptr<Clock> m_clock;
    std::string m_path;
    State m_state = State::Closed;
    int64_t m_runningSinceMs = -1;
    int64_t m_recordedMs = 0;
    // Real sound: the pump while running, and what it recorded.
    std::unique_ptr<LocalAudio> m_audio;
    std::unique_ptr<Resampler> m_resampler; // pump thread while running
    mutable std::mutex m_mutex;             // guards m_samples
    std::vector<int16_t> m_samples;
};

} // namespace tavrel
