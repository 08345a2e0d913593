// The media engine of a core: its sound cards, filters and clock; SDK thread.
#pragma once

#include "sdk/engine/Clock.h"
#include "sdk/media/MediaFilter.h"
#include "sdk/media/SoundCardManager.h"

#include <memory>

namespace tavrel {

class MediaFactory {
public:
    explicit MediaFactory(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

    SoundCardManager &cardManager() { return m_cards; }
    const SoundCardManager &cardManager() const { return m_cards; }
    // A resampler or volume filter; null for another kind (card filters come from the card).
    std::unique_ptr<MediaFilter> createFilter(int kind) const;
    std::shared_ptr<Clock> clock() const { return m_clock; }
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }

private:
    SoundCardManager m_cards;
    std::shared_ptr<Clock> m_clock;
};

} // namespace tavrel
