// Cleans what the microphone captured: the speaker's echo and steady noise removed (speexdsp); media thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

namespace tavrel {

class Resampler;

// Works on frames of one size at one rate. Each frame played is kept as the reference the next
// captured frame is cleaned against; the adaptive filter finds the echo's delay within the
// tail, and the preprocessor after it removes the echo left over and, when asked, the steady
// noise. With both off a frame passes untouched. The canceller and the preprocessor run at
// most at 16 kHz, speech's band, which they are made for: a faster frame (a conference's 48 kHz
// device) is cleaned in that band, converted down and back up, and leaves without what lay
// above 8 kHz; a frame at 8 or 16 kHz is cleaned as it is.
class VoiceProcessor {
public:
    static constexpr int kTailMs = 200;
    static constexpr int kMaxProcessRate = 16000;

    VoiceProcessor(int rate, size_t frameSamples);
    ~VoiceProcessor();
    VoiceProcessor(const VoiceProcessor &) = delete;
    VoiceProcessor &operator=(const VoiceProcessor &) = delete;

    int rate() const { return m_rate; }
    size_t frameSamples() const { return m_frame; }
    // The rate the canceller and the preprocessor run at.
    int processRate() const { return m_processRate; }
    void setEchoCancellation(bool on);
    void setNoiseSuppression(bool on);
    // What the speaker played; a frame of another size is ignored.
    void played(const int16_t *pcm, size_t count);
    // Cleans a captured frame in place; a frame of another size is left as it is.
    void capture(int16_t *pcm, size_t count);

private:
    // Cleans one frame at the process rate in place.
    void clean(int16_t *frame);
    // The first `count` samples of the queue into `out`; a queue short of them (a converter's
    // start) is padded at its front, so that no frame waits for the next.
    static void takeFrame(std::vector<int16_t> &queue, int16_t *out, size_t count);
    void startConversion();

    int m_rate;
    size_t m_frame;
    int m_processRate;
    size_t m_processFrame;
    SpeexEchoState_ *m_echo = nullptr;
    SpeexPreprocessState_ *m_preprocess = nullptr;
    std::vector<int16_t> m_reference; // the last frame played at the process rate; silence when none came since
    bool m_echoOn = false, m_noiseOn = false;
    // Between the frame's rate and the process rate, when they differ: the captured frame down
    // and back up, the played one down; each with what its converter gave beyond a frame.
    std::unique_ptr<Resampler> m_down, m_up, m_referenceDown;
    std::vector<int16_t> m_downQueue, m_upQueue, m_referenceQueue, m_work;
    std::vector<int16_t> m_cleaned; // the canceller's output, one frame at the process rate
    bool m_converting = false; // the converters carry the last frame's signal
};

} // namespace tavrel
