#include "sdk/engine/audio/VoiceProcessor.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>

namespace tavrel {

VoiceProcessor::VoiceProcessor(int rate, size_t frameSamples)
    : m_rate(rate), m_frame(frameSamples), m_reference(frameSamples, 0) {
    if (rate <= 0 || frameSamples == 0)
        return;
    m_echo = speex_echo_state_init(int(frameSamples), rate * kTailMs / 1000);
    m_preprocess = speex_preprocess_state_init(int(frameSamples), rate);
    if (m_echo) {
        int sampleRate = rate;
        speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &sampleRate);
    }
    setNoiseSuppression(false);
}

VoiceProcessor::~VoiceProcessor() {
    if (m_preprocess)
        speex_preprocess_state_destroy(m_preprocess);
    if (m_echo)
        speex_echo_state_destroy(m_echo);
}

void VoiceProcessor::setEchoCancellation(bool on) {
    if (on == m_echoOn || !m_preprocess)
        return;
    m_echoOn = on && m_echo;
    // The preprocessor suppresses the residual echo only while the canceller runs.
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echoOn ? m_echo : nullptr);
    if (m_echoOn)
        speex_echo_state_reset(m_echo);
}

void VoiceProcessor::setNoiseSuppression(bool on) {
    m_noiseOn = on;
    if (!m_preprocess)
        return;
    int denoise = on ? 1 : 0;
    speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
}

void VoiceProcessor::played(const int16_t *pcm, size_t count) {
    if (count == m_frame)
        std::copy(pcm, pcm + count, m_reference.begin());
}

void VoiceProcessor::capture(int16_t *pcm, size_t count) {
    if (count != m_frame || !m_preprocess || (!m_echoOn && !m_noiseOn))
        return;
    if (m_echoOn) {
        std::vector<int16_t> out(m_frame);
        speex_echo_cancellation(m_echo, pcm, m_reference.data(), out.data());
        std::copy(out.begin(), out.end(), pcm);
    }
    speex_preprocess_run(m_preprocess, pcm);
    // A played frame is echoed once; until the next one comes the reference is silence.
    std::fill(m_reference.begin(), m_reference.end(), int16_t(0));
}

} // namespace tavrel
