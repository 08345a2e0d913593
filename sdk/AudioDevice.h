// One audio device of a core, over a sound card of the media engine: id, names, capabilities; SDK thread.
#pragma once

#include "sdk/Object.h"
#include "sdk/media/SoundCard.h"

#include <memory>
#include <string>

namespace tavrel {

// The core keeps one object per card id across reloads, so the ringing mark and identity
// comparisons survive a device-list refresh.
class AudioDevice : public Object {
public:
    enum class Capabilities { CapabilityRecord = 1, CapabilityPlay = 2, CapabilityAll = 3 };
    enum class Type { Unknown = 0, Microphone = 1, Earpiece = 2, Speaker = 3, Bluetooth = 4, Headset = 7 };

    static std::shared_ptr<AudioDevice> create(const std::shared_ptr<SoundCard> &card);

    // The card id ("driver: name"), as the media engine's card manager knows it.
    std::string getId() const { return m_card->id(); }
    std::string getDeviceName() const { return m_card->name(); }
    std::string getDriverName() const { return m_card->driver(); }
    Capabilities getCapabilities() const { return Capabilities(m_card->capabilities()); }
    bool hasCapability(Capabilities capability) const {
        return (m_card->capabilities() & static_cast<unsigned int>(capability)) == static_cast<unsigned int>(capability);
    }
    Type getType() const;
    void setUseForRinging(bool use) { m_ringing = use; }
    bool getUseForRinging() const { return m_ringing; }

    float captureLevelDb() const { return m_card->captureLevelDb(); }
    std::shared_ptr<SoundCard> card() const { return m_card; }

private:
    AudioDevice() = default;
    std::shared_ptr<SoundCard> m_card;
    bool m_ringing = false;
};

} // namespace tavrel
