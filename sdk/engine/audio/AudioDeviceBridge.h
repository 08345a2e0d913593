// Carries a call's audio between its sound device and its RTP stream: resampling, echo and noise, gains, mute, levels; media thread.
#pragma once

#include "sdk/engine/audio/AudioDeviceIo.h"

#include <atomic>
#include <memory>
#include <vector>

namespace tavrel {

class Resampler;
class VoiceProcessor;

// capture() and play() run on the media thread, 20 ms at a time at the codec's rate; the
// device runs at its own rate. Gains are in dB (0 leaves the signal as it is), set from any
// thread; the levels are the last frame's RMS in dBFS (-120 for silence), read from any
// thread.
class AudioDeviceBridge {
public:
    static constexpr float kSilenceDb = -120.0f;

    explicit AudioDeviceBridge(std::unique_ptr<AudioDeviceIo> device);
    ~AudioDeviceBridge();

    // What goes out: count samples at the rate, from the microphone.
    void capture(int16_t *pcm, size_t count, int rate);
    // What came in: count samples at the rate, to the speaker.
    void play(const int16_t *pcm, size_t count, int rate);

    void setMicrophoneGainDb(float db) { m_micGainDb = db; }
    void setSpeakerGainDb(float db) { m_speakerGainDb = db; }
    // A muted microphone sends silence; its level still shows what it hears.
    void setMuted(bool muted) { m_muted = muted; }
    // What the microphone hears is cleaned of the speaker's echo and of steady noise (each
    // when on) at the codec's rate (at most 16 kHz: VoiceProcessor), before the gain.
    void setEchoCancellation(bool on) { m_echoCancellation = on; }
    void setNoiseSuppression(bool on) { m_noiseSuppression = on; }
    float captureLevelDb() const { return m_captureLevelDb; }
    float playbackLevelDb() const { return m_playbackLevelDb; }
    AudioDeviceIo &device() { return *m_device; }

    // The RMS of the samples in dBFS, kSilenceDb for digital silence.
    static float levelDb(const int16_t *pcm, size_t count);
    // Multiplies the samples by the gain in dB, clipping at full scale.
    static void applyGain(int16_t *pcm, size_t count, float db);

private:
    std::unique_ptr<AudioDeviceIo> m_device;
    std::unique_ptr<Resampler> m_fromDevice, m_toDevice;
    std::vector<int16_t> m_captured; // resampled capture not yet sent
    std::unique_ptr<VoiceProcessor> m_voice; // made at the codec's rate once one is on
    std::atomic<float> m_micGainDb{0.0f}, m_speakerGainDb{0.0f};
    std::atomic<bool> m_muted{false}, m_echoCancellation{false}, m_noiseSuppression{false};
    std::atomic<float> m_captureLevelDb{kSilenceDb}, m_playbackLevelDb{kSilenceDb};
};

} // namespace tavrel
