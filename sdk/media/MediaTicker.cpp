/*
 * Keeps a list of attached heads and runs real sound for at most one of them at a time. attach()
 * starts sound when none is running and the head reads a sound server's card; the chain is then
 * collected along the downstream links and its frame function handed to LocalAudio, whose pump
 * thread calls it. Filters of the running chain point back to the ticker as their driver, so that
 * they can stop the sound before they change.
 */
#include "sdk/media/MediaTicker.h"

#include "sdk/LoggingService.h"
#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/audio/LocalAudio.h"
#include "sdk/media/MediaFilter.h"

#include <cmath>

namespace tavrel {

namespace {
// Limits to the 16-bit range instead of wrapping: 20000 at gain 2 becomes 32767, not -25536.
void scale(int16_t *pcm, size_t count, float gain) {
    if (gain == 1.0f)
        return;
    for (size_t i = 0; i < count; ++i)
        pcm[i] = int16_t(std::clamp(std::lround(pcm[i] * double(gain)), -32768L, 32767L));
}
} // namespace

MediaTicker::MediaTicker() = default;

MediaTicker::~MediaTicker() {
    // Also clears the drivers, so no filter of the chain keeps a pointer to a ticker that is gone.
    stopSound();
}

int MediaTicker::attach(MediaFilter *filter) {
    if (!filter || drives(filter))
        return -1;
    m_heads.push_back(filter);
    // A head attached while sound runs is only listed; stopping that sound later does not start
    // it.
    if (!m_audio)
        startSound(filter);
    return 0;
}

int MediaTicker::detach(MediaFilter *filter) {
    const auto it = std::find(m_heads.begin(), m_heads.end(), filter);
    if (it == m_heads.end())
        return -1;
    if (!m_chain.empty() && m_chain.front() == filter)
        stopSound();
    m_heads.erase(it);
    return 0;
}

bool MediaTicker::drives(const MediaFilter *filter) const {
    return std::find(m_heads.begin(), m_heads.end(), filter) != m_heads.end();
}

void MediaTicker::startSound(MediaFilter *head) {
    if (head->kind() != MediaFilter::CardReader || !head->card() || !head->card()->hasDeviceAudio())
        return;
    std::vector<MediaFilter *> chain;
    // The cap of 16 also ends the walk when the links form a ring.
    for (MediaFilter *f = head; f && chain.size() < 16; f = f->downstream())
        chain.push_back(f);
    MediaFilter *writer = chain.back()->kind() == MediaFilter::CardWriter ? chain.back() : nullptr;
    auto capture = head->card()->openDeviceAudio(SoundCard::Record);
    // Without a writer at the end, playback is null and the chain runs only for its meters.
    auto playback = writer && writer->card() ? writer->card()->openDeviceAudio(SoundCard::Play) : nullptr;
    if (!capture) {
        LoggingService::get()->write("kavodel", LogLevel::Warning,
                                     "Media graph: the capture card has no sound on its server: " + head->card()->id());
        return;
    }
    m_chain = chain;
    auto frame = [chain](const int16_t *captured, int16_t *toPlay, size_t count) {
        std::vector<int16_t> sound(captured, captured + count);
        for (MediaFilter *f : chain) {
            switch (f->kind()) {
            case MediaFilter::CardReader: scale(sound.data(), count, f->gain()); break;
            // Filters run in chain order, so a meter sees the sound after the reader's gain but
            // before that of a writer further down.
            case MediaFilter::Volume: f->setMeasuredLevelDb(AudioDeviceBridge::levelDb(sound.data(), count)); break;
            case MediaFilter::CardWriter:
                scale(sound.data(), count, f->gain());
                std::copy(sound.begin(), sound.end(), toPlay);
                break;
            case MediaFilter::Resampler: break;
            }
        }
    };
    // Drivers are set before the pump starts and taken back below if it does not.
    for (MediaFilter *f : m_chain)
        f->setDriver(this);
    m_audio = LocalAudio::start(std::move(capture), std::move(playback), frame);
    if (!m_audio) {
        for (MediaFilter *f : m_chain)
            f->setDriver(nullptr);
        m_chain.clear();
    }
}

void MediaTicker::stopSound() {
    m_audio.reset(); // joins the pump: no frame runs after this
    // The meters keep their last reading, as a stopped graph's level reads the same.
    for (MediaFilter *f : m_chain)
        f->setDriver(nullptr);
    m_chain.clear();
}

} // namespace tavrel
