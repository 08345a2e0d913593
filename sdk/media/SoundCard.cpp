/*
 * Stores a card's format, tells its watchers when it is set, and opens device sound through the
 * opener given to the card.
 */
#include "sdk/media/SoundCard.h"

namespace tavrel {

SoundCard::SoundCard(std::string driver, std::string name, unsigned int capabilities)
    : m_driver(std::move(driver)), m_name(std::move(name)), m_capabilities(capabilities) {}

std::size_t SoundCard::setFormat(int sampleRate, int channels) {
    m_sampleRate = sampleRate;
    m_channels = channels;
    // Copied so that a watcher may add or remove watchers without disturbing the loop.
    const auto watchers = m_watchers;
    for (const auto &[owner, watcher] : watchers)
        watcher();
    return watchers.size();
}

std::unique_ptr<AudioDeviceIo> SoundCard::openDeviceAudio(Capability direction) const {
    if (!m_opener || !has(direction))
        return nullptr;
    return m_opener(m_name, direction == Record);
}

void SoundCard::addFormatWatcher(const void *owner, std::function<void()> watcher) {
    m_watchers.emplace_back(owner, std::move(watcher));
}

void SoundCard::removeFormatWatcher(const void *owner) {
    // Removes every entry of the owner, however many it added.
    std::erase_if(m_watchers, [owner](const auto &w) { return w.first == owner; });
}

} // namespace tavrel
