// One sound card of the media engine: id, names, capabilities, format and capture level; SDK thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// The simulated cards carry no sound: a capture card has a level (dB) that tests set, and
// every card has a format its readers and writers report.
class SoundCard : public std::enable_shared_from_this<SoundCard> {
public:
    enum Capability : unsigned int { Record = 1, Play = 2 };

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
    // Changes the format and tells the watchers (the card's readers and writers).
    void setFormat(int sampleRate, int channels);
    void addFormatWatcher(const void *owner, std::function<void()> watcher);
    void removeFormatWatcher(const void *owner);

private:
    std::string m_driver, m_name;
    unsigned int m_capabilities;
    float m_levelDb = -120.0f;
    int m_sampleRate = 48000;
    int m_channels = 1;
    std::vector<std::pair<const void *, std::function<void()>>> m_watchers;
};

} // namespace tavrel
