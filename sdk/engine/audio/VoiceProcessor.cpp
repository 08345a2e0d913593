/*
 * Runs captured frames through speexdsp's echo canceller and preprocessor, with the last played
 * frame as reference. That reference is the state shared by the playback and capture paths: one
 * fills it, the other consumes and silences it. Above 16 kHz both paths go through converters and
 * queues, which live only while consecutive frames are being cleaned.
 */
#include "sdk/engine/audio/VoiceProcessor.h"

#include "sdk/engine/audio/Resampler.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>

namespace tavrel {

VoiceProcessor::VoiceProcessor(int rate, size_t frameSamples)
    : m_rate(rate), m_frame(frameSamples), m_processRate(std::min(rate, kMaxProcessRate)),
      m_processFrame(rate > 0 ? frameSamples * size_t(m_processRate) / size_t(rate) : 0) {
    // Leaves m_reference empty and m_preprocess null, which the other methods test before doing
    // any work.
    if (rate <= 0 || frameSamples == 0 || m_processFrame == 0)
        return;
    m_reference.assign(m_processFrame, 0);
    m_work.assign(m_processFrame, 0);
    m_cleaned.assign(m_processFrame, 0);
    // The tail is given in samples: 16000 * 200 / 1000 = 3200 at 16 kHz.
    m_echo = speex_echo_state_init(int(m_processFrame), m_processRate * kTailMs / 1000);
    m_preprocess = speex_preprocess_state_init(int(m_processFrame), m_processRate);
    if (m_echo) {
        int sampleRate = m_processRate;
        speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &sampleRate);
    }
    // speexdsp starts a preprocessor with denoising on, so it is switched off to match m_noiseOn.
    setNoiseSuppression(false);
}

VoiceProcessor::~VoiceProcessor() {
    // Goes first, as it may still point to the echo state.
    if (m_preprocess)
        speex_preprocess_state_destroy(m_preprocess);
    if (m_echo)
        speex_echo_state_destroy(m_echo);
}

void VoiceProcessor::setEchoCancellation(bool on) {
    if (on == m_echoOn || !m_preprocess)
        return;
    // Stays false when the canceller could not be created, so clean() never passes it a null
    // state.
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

void VoiceProcessor::takeFrame(std::vector<int16_t> &queue, int16_t *out, size_t count) {
    // With count 320, a queue of 310 gets 10 zeros in front; one of 700 gives its first 320, then
    // loses the oldest 60 of the 380 left.
    if (queue.size() < count)
        queue.insert(queue.begin(), count - queue.size(), int16_t(0));
    std::copy(queue.begin(), queue.begin() + std::ptrdiff_t(count), out);
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(count));
    // The converters' counts even out around a frame; anything beyond that is dropped.
    if (queue.size() > count)
        queue.erase(queue.begin(), queue.end() - std::ptrdiff_t(count));
}

void VoiceProcessor::startConversion() {
    // After a pause the converters would carry sound from before it: each starts afresh.
    m_down = std::make_unique<Resampler>(m_rate, m_processRate);
    m_up = std::make_unique<Resampler>(m_processRate, m_rate);
    m_referenceDown = std::make_unique<Resampler>(m_rate, m_processRate);
    m_downQueue.clear();
    m_upQueue.clear();
    m_referenceQueue.clear();
    m_converting = true;
}

void VoiceProcessor::played(const int16_t *pcm, size_t count) {
    if (count != m_frame || m_reference.empty())
        return;
    if (m_processRate == m_rate) {
        std::copy(pcm, pcm + count, m_reference.begin());
        return;
    }
    // Not cleaning: no echo to take out of the next frame but what it will be played after.
    if (!m_converting)
        return;
    const auto down = m_referenceDown->process(pcm, count);
    m_referenceQueue.insert(m_referenceQueue.end(), down.begin(), down.end());
    takeFrame(m_referenceQueue, m_reference.data(), m_processFrame);
}

void VoiceProcessor::capture(int16_t *pcm, size_t count) {
    // Clearing m_converting makes the next cleaned frame rebuild the converters and empty the
    // queues.
    if (count != m_frame || !m_preprocess || (!m_echoOn && !m_noiseOn)) {
        m_converting = false;
        return;
    }
    if (m_processRate == m_rate) {
        clean(pcm);
        return;
    }
    if (!m_converting)
        startConversion();
    const auto down = m_down->process(pcm, count);
    m_downQueue.insert(m_downQueue.end(), down.begin(), down.end());
    takeFrame(m_downQueue, m_work.data(), m_processFrame);
    clean(m_work.data());
    const auto up = m_up->process(m_work.data(), m_processFrame);
    m_upQueue.insert(m_upQueue.end(), up.begin(), up.end());
    takeFrame(m_upQueue, pcm, count);
}

void VoiceProcessor::clean(int16_t *frame) {
    if (m_echoOn) {
        // The canceller writes to its own buffer, copied back because the preprocessor works in
        // place on its result.
        speex_echo_cancellation(m_echo, frame, m_reference.data(), m_cleaned.data());
        std::copy(m_cleaned.begin(), m_cleaned.end(), frame);
    }
    speex_preprocess_run(m_preprocess, frame);
    // A played frame is echoed once; until the next one comes the reference is silence.
    std::fill(m_reference.begin(), m_reference.end(), int16_t(0));
}

} // namespace tavrel
