// The sound device side of a call's audio: mono PCM in and out at the device rate; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrel {

// Implemented over a sound server; the media thread reads and writes 20 ms at a time and
// never waits on the device.
class AudioDeviceIo {
public:
    virtual ~AudioDeviceIo() = default;
    virtual int rate() const = 0;
    // Whether the device's streams run (a server may take a moment to start them).
    virtual bool isRunning() const { return true; }
    // Fills count samples with what was captured; silence where nothing was.
    virtual void capture(int16_t *pcm, size_t count) = 0;
    virtual void play(const int16_t *pcm, size_t count) = 0;
    // The devices by the server's names; empty leaves a direction where it is.
    virtual void setDevices(const std::string &captureDevice, const std::string &playbackDevice) = 0;
};

} // namespace tavrel
