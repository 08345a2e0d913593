// Cleans what the microphone captured: the speaker's echo and steady noise removed (speexdsp); media thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

namespace tavrel {

// Works on frames of one size at one rate. Each frame played is kept as the reference the next
// captured frame is cleaned against; the adaptive filter finds the echo's delay within the
// tail, and the preprocessor after it removes the echo left over and, when asked, the steady
// noise. With both off a frame passes untouched.
class VoiceProcessor {
public:
    static constexpr int kTailMs = 200;

    VoiceProcessor(int rate, size_t frameSamples);
    ~VoiceProcessor();
    VoiceProcessor(const VoiceProcessor &) = delete;
    VoiceProcessor &operator=(const VoiceProcessor &) = delete;

    int rate() const { return m_rate; }
    size_t frameSamples() const { return m_frame; }
    void setEchoCancellation(bool on);
    void setNoiseSuppression(bool on);
    // What the speaker played; a frame of another size is ignored.
    void played(const int16_t *pcm, size_t count);
    // Cleans a captured frame in place; a frame of another size is left as it is.
    void capture(int16_t *pcm, size_t count);

private:
    int m_rate;
    size_t m_frame;
    SpeexEchoState_ *m_echo = nullptr;
    SpeexPreprocessState_ *m_preprocess = nullptr;
    std::vector<int16_t> m_reference; // the last frame played; silence when none came since
    bool m_echoOn = false, m_noiseOn = false;
};

} // namespace tavrel
