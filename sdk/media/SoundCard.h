// One sound card of the media engine: id, names, capabilities, format and capture level; SDK thread.
#pragma once

#include "sdk/engine/audio/AudioDeviceIo.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// The simulated cards carry no sound: a capture card has a level (dB) that tests set, and
// every card has a format its readers and writers report. A sound server's cards also open
// their device's sound for the graphs, players and recorders on them.
class SoundCard : public std::enable_shared_from_this<SoundCard> {
public:
    enum Capability : unsigned int { Record = 1, Play = 2 };
    // Opens one direction of the card on its sound server (capture when true).
    using DeviceAudioOpener = std::function<std::unique_ptr<AudioDeviceIo>(const std::string &name, bool capture)>;

    SoundCard(std::string driver, std::string name, unsigned int capabilities);

    // "driver: name", unique in a manager.
    std::string id() const { return m_driver + ": " + m_name; }
    std::string driver() const { return m_driver; }
    std::string name() const { return m_name; }
    unsigned int capabilities() const { return m_capabilities; }
    bool has(Capability capability) const { return (m_capabilities & capability) != 0; }

    float captureLevelDb() const { return m_levelDb; }
    void setCaptureLevelDb(float db) { m_levelDb = db; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    // Changes the format and tells the watchers (the card's readers and writers): how many.
    std::size_t setFormat(int sampleRate, int channels);
    void addFormatWatcher(const void *owner, std::function<void()> watcher);
    void removeFormatWatcher(const void *owner);

    // A card of a sound server carries real sound; the simulated cards have no opener.
    void setDeviceAudio(DeviceAudioOpener opener) { m_opener = std::move(opener); }
    bool hasDeviceAudio() const { return bool(m_opener); }
    // The card's capture or playback on the server; null for a simulated card, a direction
    // the card lacks, or a server that refuses.
    std::unique_ptr<AudioDeviceIo> openDeviceAudio(Capability direction) const;

private:
    std::string m_driver, m_name;
    unsigned int m_capabilities;
    float m_levelDb = -120.0f;
    int m_sampleRate = 48000;
    int m_channels = 1;
    std::vector<std::pair<const void *, std::function<void()>>> m_watchers;
    DeviceAudioOpener m_opener;
};

} // namespace tavrel
