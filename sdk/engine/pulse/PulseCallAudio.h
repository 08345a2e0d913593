// One call's capture and playback streams on the sound server (libpulse), on libpulse's own thread; any thread.
#pragma once

#include "sdk/engine/audio/AudioDeviceIo.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace tavrel {

// Both streams carry 16-bit mono PCM at 48 kHz; the server converts to the device's format.
// libpulse's loop thread moves audio between the server and two queues: capture() takes what
// the microphone gave (silence while there is not enough yet), play() adds to what the
// speaker plays (silence when it runs dry). The queues are bounded, so a reader or writer that
// falls behind loses the oldest audio instead of building up delay; a capture-only stream (a
// recorder, the microphone test) keeps up to 3 s, as servers may deliver in large blocks.
class PulseCallAudio : public AudioDeviceIo {
public:
    static constexpr int kRate = 48000;
    // Which of the two streams to open: a player needs no microphone, a recorder no speaker.
    enum class Streams { Both, CaptureOnly, PlaybackOnly };

    // Connects without waiting: the streams start once the server answers. Empty device
    // names take the server's defaults. Null, with a log line, when libpulse cannot start.
    static std::unique_ptr<PulseCallAudio> open(const std::string &applicationName, const std::string &captureDevice,
                                                const std::string &playbackDevice, Streams streams = Streams::Both);
    ~PulseCallAudio() override;

    int rate() const override { return kRate; }
    void capture(int16_t *pcm, size_t count) override;
    void play(const int16_t *pcm, size_t count) override;
    // Moves the streams to other devices (server names; empty: leave that stream where it is).
    void setDevices(const std::string &captureDevice, const std::string &playbackDevice) override;
    // Whether the streams opened run on the server.
    bool isRunning() const override;

private:
    PulseCallAudio() = default;
    friend struct PulseCallAudioCallbacks;

    // On libpulse's thread.
    void createStreams();
    void writeToServer(size_t bytes);
    void readFromServer();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_record = nullptr;
    pa_stream *m_playback = nullptr;
    Streams m_streams = Streams::Both;

    mutable std::mutex m_mutex; // guards everything below
    std::string m_captureDevice, m_playbackDevice;
    std::deque<int16_t> m_captured, m_toPlay;
    bool m_recordReady = false, m_playbackReady = false;
};

} // namespace tavrel
