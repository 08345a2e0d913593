// The sound of a file being played, shared by whoever plays it and the player; any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavrel {

class Resampler;

// 16-bit mono samples at kRate, consumed from the position on. The player owns the position
// (seek, read) from the SDK thread; one consumer at a time takes the sound: a card's pump at
// kRate (take) or a call's media thread at the codec's rate (mixInto).
class PlayedFile {
public:
    static constexpr int kRate = 48000;

    explicit PlayedFile(std::vector<int16_t> samples);
    ~PlayedFile();
    PlayedFile(const PlayedFile &) = delete;
    PlayedFile &operator=(const PlayedFile &) = delete;

    size_t size() const { return m_samples.size(); }
    size_t position() const { return m_position; }
    bool ended() const { return m_position >= m_samples.size(); }
    // Only while no consumer takes sound.
    void seek(size_t position);

    // Copies up to count samples to out; the number copied (the rest of out is untouched).
    size_t take(int16_t *out, size_t count);
    // Adds the next count samples, converted to the rate, to pcm (clipping at full scale).
    void mixInto(int16_t *pcm, size_t count, int rate);

private:
    const std::vector<int16_t> m_samples;
    std::atomic<size_t> m_position{0};
    // The consumer's thread: the converter to its rate and what it converted ahead.
    std::unique_ptr<Resampler> m_resampler;
    std::vector<int16_t> m_converted;
};

} // namespace tavrel
