// Sample-rate conversion of 16-bit mono PCM between device and codec rates (speexdsp); media thread.
#pragma once

#include <cstdint>
#include <vector>

struct SpeexResamplerState_;

namespace tavrel {

// Keeps the filter state between calls, so a stream cut into frames converts as one signal.
// Equal rates pass the samples through untouched.
class Resampler {
public:
    // Quality 0 (fastest) to 10 (best); 5 is speexdsp's default for voice.
    Resampler(int inputRate, int outputRate, int quality = 5);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    int inputRate() const { return m_inputRate; }
    int outputRate() const { return m_outputRate; }
    bool isValid() const { return m_inputRate == m_outputRate || m_state; }
    // The converted samples; their count follows the rate ratio, give or take the filter's
    // carry between calls.
    std::vector<int16_t> process(const int16_t *input, size_t count);
    // Input samples the filter delays the signal by.
    int delaySamples() const;

private:
    int m_inputRate;
    int m_outputRate;
    SpeexResamplerState_ *m_state = nullptr;
};

} // namespace tavrel
