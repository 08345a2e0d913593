#include "sdk/engine/audio/AudioDeviceBridge.h"

#include "sdk/engine/audio/Resampler.h"
#include "sdk/engine/audio/VoiceProcessor.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {
// Gains beyond this only clip or silence: the range a user may set.
constexpr float kMaxGainDb = 40.0f;
} // namespace

AudioDeviceBridge::AudioDeviceBridge(std::unique_ptr<AudioDeviceIo> device) : m_device(std::move(device)) {}

AudioDeviceBridge::~AudioDeviceBridge() = default;

float AudioDeviceBridge::levelDb(const int16_t *pcm, size_t count) {
    if (count == 0)
        return kSilenceDb;
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(pcm[i]) * pcm[i];
    const double rms = std::sqrt(sum / double(count));
    if (rms < 1e-6)
        return kSilenceDb;
    return std::max(kSilenceDb, float(20.0 * std::log10(rms / 32768.0)));
}

void AudioDeviceBridge::applyGain(int16_t *pcm, size_t count, float db) {
    if (db == 0.0f || std::isnan(db))
        return;
    // A volume set to nothing is silence, not the quietest scaling.
    if (db <= kSilenceDb) {
        std::fill(pcm, pcm + count, int16_t(0));
        return;
    }
    const double factor = std::pow(10.0, std::clamp(db, -kMaxGainDb, kMaxGainDb) / 20.0);
    for (size_t i = 0; i < count; ++i)
        pcm[i] = int16_t(std::clamp(std::lround(pcm[i] * factor), -32768L, 32767L));
}

void AudioDeviceBridge::capture(int16_t *pcm, size_t count, int rate) {
    const int deviceRate = m_device->rate();
    if (!m_fromDevice || m_fromDevice->outputRate() != rate) {
        m_fromDevice = std::make_unique<Resampler>(deviceRate, rate);
        m_captured.clear();
    }
    // The device samples of one frame; the resampler's carry shows up as a few samples more
    // or less, which the queue evens out.
    std::vector<int16_t> raw(count * size_t(deviceRate) / size_t(rate));
    m_device->capture(raw.data(), raw.size());
    const auto converted = m_fromDevice->process(raw.data(), raw.size());
    m_captured.insert(m_captured.end(), converted.begin(), converted.end());
    const size_t take = std::min(count, m_captured.size());
    // A short first frame is padded at its start, so the signal stays continuous after it.
    std::fill(pcm, pcm + (count - take), int16_t(0));
    std::copy(m_captured.begin(), m_captured.begin() + ptrdiff_t(take), pcm + (count - take));
    m_captured.erase(m_captured.begin(), m_captured.begin() + ptrdiff_t(take));
    if (m_captured.size() > 2 * count)
        m_captured.erase(m_captured.begin(), m_captured.end() - ptrdiff_t(count));
    const bool echo = m_echoCancellation, noise = m_noiseSuppression;
    if (echo || noise) {
        if (!m_voice || m_voice->rate() != rate || m_voice->frameSamples() != count)
            m_voice = std::make_unique<VoiceProcessor>(rate, count);
        m_voice->setEchoCancellation(echo);
        m_voice->setNoiseSuppression(noise);
        m_voice->capture(pcm, count);
    }
    applyGain(pcm, count, m_micGainDb);
    m_captureLevelDb = levelDb(pcm, count);
    if (m_muted)
        std::fill(pcm, pcm + count, int16_t(0));
}

void AudioDeviceBridge::play(const int16_t *pcm, size_t count, int rate) {
    std::vector<int16_t> frame(pcm, pcm + count);
    applyGain(frame.data(), frame.size(), m_speakerGainDb);
    m_playbackLevelDb = levelDb(frame.data(), frame.size());
    // The echo to take out of the next captured frame is what the speaker plays now.
    if (m_voice && m_voice->rate() == rate)
        m_voice->played(frame.data(), frame.size());
    if (!m_toDevice || m_toDevice->inputRate() != rate)
        m_toDevice = std::make_unique<Resampler>(rate, m_device->rate());
    const auto converted = m_toDevice->process(frame.data(), frame.size());
    if (!converted.empty())
        m_device->play(converted.data(), converted.size());
}

} // namespace tavrel
