// The sound of a call as one mono track: what we send and what we play, mixed; media thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrel {

class Resampler;

// Fed once per 20 ms frame with both directions at their codec rates (either may be empty:
// on hold, or before the first packet) and kept as 16-bit PCM at kRate in memory until the
// call's recording is written. Taking the samples is safe from another thread.
class CallRecording {
public:
    static constexpr int kRate = 16000;

    CallRecording();
    ~CallRecording();

    // Adds one frame: the two directions summed, clipped at full scale.
    void addFrame(const std::vector<int16_t> &sent, int sentRate, const std::vector<int16_t> &played, int playedRate);
    void setRunning(bool running);
    bool isRunning() const;
    // Everything recorded so far.
    std::vector<int16_t> samples() const;

private:
    std::vector<int16_t> convert(std::unique_ptr<Resampler> &resampler, const std::vector<int16_t> &pcm, int rate);

    std::unique_ptr<Resampler> m_sentResampler, m_playedResampler;
    std::vector<int16_t> m_sentCarry, m_playedCarry;
    mutable std::mutex m_mutex; // guards the two below
    std::vector<int16_t> m_samples;
    bool m_running = false;
};

} // namespace tavrel
