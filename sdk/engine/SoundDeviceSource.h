// The desktop's sound devices, offered by an engine that reads them from a sound server; SDK thread.
#pragma once

#include <string>
#include <vector>

namespace tavrel {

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
};

} // namespace tavrel
