// Sound outside calls (players, recorders, the microphone test) on sound devices: a 20 ms pump of its own; any thread.
#pragma once

#include "sdk/engine/audio/AudioDeviceIo.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel {

// Once the devices run, every 20 ms its thread takes what the capture device gave (silence without one), hands it
// to the frame function together with a buffer for the playback device (silence unless the
// function writes it), and plays that buffer. Both devices run at their own rate, which must
// be the same when both are given. The frame function runs on the pump's thread only.
class LocalAudio {
public:
    using Frame = std::function<void(const int16_t *captured, int16_t *toPlay, size_t count)>;

    // Null when neither device is given or their rates differ.
    static std::unique_ptr<LocalAudio> start(std::unique_ptr<AudioDeviceIo> capture, std::unique_ptr<AudioDeviceIo> playback,
                                             Frame frame);
    // Stops the pump; the frame function is not called after this returns.
    ~LocalAudio();
    LocalAudio(const LocalAudio &) = delete;
    LocalAudio &operator=(const LocalAudio &) = delete;

    int rate() const { return m_rate; }
    size_t frameSamples() const { return size_t(m_rate / 50); }

private:
    LocalAudio() = default;
    void run();

    std::unique_ptr<AudioDeviceIo> m_capture, m_playback;
    Frame m_frame;
    int m_rate = 48000;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_running = false; // pump thread: the devices have started
    std::thread m_thread;
};

} // namespace tavrel
