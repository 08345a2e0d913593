// The desktop's sound devices, offered by an engine that reads them from a sound server; SDK thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class AudioDeviceIo;

// An engine that has one replaces the simulated cards with the server's devices (none when
// no server runs); the core asks it for changes on every iterate.
class SoundDeviceSource {
public:
    struct Device {
        std::string serverName;        // the sound server's own name of the device
        std::string name;              // what the user sees
        unsigned int capabilities = 0; // 1 record, 2 play
        int sampleRate = 48000;
        int channels = 1;
    };

    virtual ~SoundDeviceSource() = default;
    // The server's devices, the default playback and capture devices first, when they
    // changed since the last call (the first call always gives them); false otherwise.
    virtual bool pollSoundDevices(std::vector<Device> &devices) = 0;
    // One direction of a device by the name users see, for sound outside calls (players,
    // recorders, the microphone test); null when the server has no such device or no stream.
    virtual std::unique_ptr<AudioDeviceIo> openDeviceAudio(const std::string &name, bool capture) = 0;
};

} // namespace tavrel
