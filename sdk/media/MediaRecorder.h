// Records what a sound card captures into a WAV file; SDK thread.
#pragma once

#include "sdk/engine/Clock.h"
#include "sdk/media/SoundCard.h"

#include <memory>
#include <string>

namespace tavrel {

// The simulated card captures silence: closing the recorder writes a WAV (through the file
// layer) as long as the time it ran by the engine's clock.
class MediaRecorder {
public:
    enum class State { Closed = 0, Paused = 1, Running = 2 };

    MediaRecorder(std::shared_ptr<SoundCard> card, std::shared_ptr<Clock> clock);

    // 0, or -1 without card, with an empty path or when the file cannot be written.
    int open(const std::string &path);
    // 0, or -1 when not open.
    int start();
    int pause();
    // Stops and writes the file; nothing when closed.
    void close();
    State state() const { return m_state; }
    // Milliseconds recorded so far.
    int64_t durationMs() const;

private:
    std::shared_ptr<SoundCard> m_card;
    std::shared_ptr<Clock> m_clock;
    std::string m_path;
    State m_state = State::Closed;
    int64_t m_runningSinceMs = -1;
    int64_t m_recordedMs = 0;
};

} // namespace tavrel
