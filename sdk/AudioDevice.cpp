/*
 * Wraps a non-null sound card and maps its exact capability mask to a type; the constructor is
 * private, so the methods use the card that create checked without testing it again.
 */
#include "sdk/AudioDevice.h"

namespace tavrel {

std::shared_ptr<AudioDevice> AudioDevice::create(const std::shared_ptr<SoundCard> &card) {
    // Without a card there is no device.
    if (!card)
        return nullptr;
    std::shared_ptr<AudioDevice> device(new AudioDevice());
    device->m_card = card;
    return device;
}

AudioDevice::Type AudioDevice::getType() const {
    const unsigned int caps = m_card->capabilities();
    if (caps == (SoundCard::Record | SoundCard::Play))
        return Type::Headset;
    if (caps == SoundCard::Record)
        return Type::Microphone;
    if (caps == SoundCard::Play)
        return Type::Speaker;
    return Type::Unknown;
}

} // namespace tavrel
