// The sound cards the media engine knows, and the cards the system has (hot-plug); SDK thread.
#pragma once

#include "sdk/media/SoundCard.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

// The system's cards change on their own (plug, unplug); the engine's list follows only when
// reloaded. Until then reloadRequested() tells that a reload would find something new.
class SoundCardManager {
public:
    SoundCardManager();

    // The engine's cards, in detection order.
    const std::list<std::shared_ptr<SoundCard>> &cards() const { return m_cards; }
    std::shared_ptr<SoundCard> card(const std::string &id) const;
    bool reloadRequested() const { return m_reloadRequested; }
    // Takes the system's cards as the engine's list.
    void reload();

    // The system side from a sound server: its cards replace the system's (those already
    // known keep their objects). adopt: the engine's list follows at once (at start);
    // otherwise a reload becomes due when the ids differ from the engine's list.
    void setSystemCards(const std::list<std::shared_ptr<SoundCard>> &cards, bool adopt);

    // The system side, for the test control face: a card appears or goes away.
    void plug(const std::shared_ptr<SoundCard> &card);
    void unplug(const std::string &id);
    std::shared_ptr<SoundCard> systemCard(const std::string &id) const;

private:
    std::list<std::shared_ptr<SoundCard>> m_cards;
    std::list<std::shared_ptr<SoundCard>> m_system;
    bool m_reloadRequested = false;
};

} // namespace tavrel
