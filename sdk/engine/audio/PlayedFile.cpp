/*
 * Hands out a file's samples from a moving position, raw or resampled and added to other sound;
 * the resampled path draws on the raw one and keeps its surplus for the next call.
 */
#include "sdk/engine/audio/PlayedFile.h"

#include "sdk/engine/audio/Resampler.h"

#include <algorithm>

namespace tavrel {

PlayedFile::PlayedFile(std::vector<int16_t> samples) : m_samples(std::move(samples)) {}

PlayedFile::~PlayedFile() = default;

void PlayedFile::seek(size_t position) {
    m_position = std::min(position, m_samples.size());
    m_converted.clear();
}

size_t PlayedFile::take(int16_t *out, size_t count) {
    const size_t at = std::min(m_position.load(), m_samples.size());
    const size_t n = std::min(count, m_samples.size() - at);
    std::copy(m_samples.begin() + ptrdiff_t(at), m_samples.begin() + ptrdiff_t(at + n), out);
    m_position = at + n;
    return n;
}

void PlayedFile::mixInto(int16_t *pcm, size_t count, int rate) {
    if (rate <= 0)
        return;
    if (!m_resampler || m_resampler->outputRate() != rate) {
        // Samples left over are at the old rate and cannot be mixed at the new one.
        m_resampler = std::make_unique<Resampler>(kRate, rate);
        m_converted.clear();
    }
    // 20 ms of the file at a time until a frame's worth is converted, or the file ends.
    std::vector<int16_t> chunk(kRate / 50);
    // At 8000 Hz a chunk of 960 samples becomes about 160, so the position runs ahead of what was
    // mixed.
    while (m_converted.size() < count && !ended()) {
        const size_t n = take(chunk.data(), chunk.size());
        const auto converted = m_resampler->process(chunk.data(), n);
        m_converted.insert(m_converted.end(), converted.begin(), converted.end());
    }
    // Converted samples can outlast the file's end and are still mixed by later calls; past them
    // pcm stays unchanged.
    const size_t n = std::min(count, m_converted.size());
    // Summed as int, 30000 + 10000 gives 40000 and clips to 32767 instead of wrapping.
    for (size_t i = 0; i < n; ++i)
        pcm[i] = int16_t(std::clamp(int(pcm[i]) + int(m_converted[i]), -32768, 32767));
    m_converted.erase(m_converted.begin(), m_converted.begin() + ptrdiff_t(n));
}

} // namespace tavrel
