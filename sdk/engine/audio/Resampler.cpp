/*
 * Wraps one speexdsp mono resampler, whose state exists only when both rates are positive and
 * differ; the other methods branch on that pointer.
 */
#include "sdk/engine/audio/Resampler.h"

#include <speex/speex_resampler.h>

namespace tavrel {

Resampler::Resampler(int inputRate, int outputRate, int quality) : m_inputRate(inputRate), m_outputRate(outputRate) {
    if (inputRate == outputRate || inputRate <= 0 || outputRate <= 0)
        return;
    int err = 0;
    m_state = speex_resampler_init(1, spx_uint32_t(inputRate), spx_uint32_t(outputRate), quality, &err);
    if (err != RESAMPLER_ERR_SUCCESS && m_state) {
        speex_resampler_destroy(m_state);
        m_state = nullptr;
    }
    // Without this the output would open with the filter's zeros; in return the first call yields
    // fewer samples than the ratio says.
    if (m_state)
        speex_resampler_skip_zeros(m_state);
}

Resampler::~Resampler() {
    if (m_state)
        speex_resampler_destroy(m_state);
}

int Resampler::delaySamples() const {
    return m_state ? speex_resampler_get_input_latency(m_state) : 0;
}

std::vector<int16_t> Resampler::process(const int16_t *input, size_t count) {
    if (m_inputRate == m_outputRate)
        return std::vector<int16_t>(input, input + count);
    if (!m_state)
        return {};
    // Room for rounding: 960 samples from 48000 to 16000 give 320 + 16 = 336, cut below to the
    // count produced.
    std::vector<int16_t> out(count * size_t(m_outputRate) / size_t(m_inputRate) + 16);
    spx_uint32_t in = spx_uint32_t(count);
    spx_uint32_t produced = spx_uint32_t(out.size());
    speex_resampler_process_int(m_state, 0, input, &in, out.data(), &produced);
    out.resize(produced);
    return out;
}

} // namespace tavrel
