/*
 * Keeps two lists that can share card objects: what the system has and what the engine uses.
 * Plugging and unplugging change only the system's list and raise the reload request; reload() or
 * an adopting setSystemCards() copies that list over and clears the request.
 */
#include "sdk/media/SoundCardManager.h"

namespace tavrel {

SoundCardManager::SoundCardManager() {
    // The machine's own cards: a microphone, speakers, and a headset that does both.
    m_system = {std::make_shared<SoundCard>("Sim", "Built-in Microphone", SoundCard::Record),
                std::make_shared<SoundCard>("Sim", "Built-in Speakers", SoundCard::Play),
                std::make_shared<SoundCard>("Sim", "Headset", SoundCard::Record | SoundCard::Play)};
    m_cards = m_system;
}

std::shared_ptr<SoundCard> SoundCardManager::card(const std::string &id) const {
    for (const auto &c : m_cards)
        if (c->id() == id)
            return c;
    return nullptr;
}

std::shared_ptr<SoundCard> SoundCardManager::systemCard(const std::string &id) const {
    for (const auto &c : m_system)
        if (c->id() == id)
            return c;
    return nullptr;
}

void SoundCardManager::reload() {
    m_cards = m_system;
    m_reloadRequested = false;
}

void SoundCardManager::setSystemCards(const std::list<std::shared_ptr<SoundCard>> &cards, bool adopt) {
    std::list<std::shared_ptr<SoundCard>> system;
    for (const auto &card : cards) {
        const auto known = this->card(card->id());
        // Reusing the engine's object keeps its format, level and watchers for the filters and
        // recorders that hold it; a card whose capabilities changed comes in as the new object.
        system.push_back(known && known->capabilities() == card->capabilities() ? known : card);
    }
    m_system = std::move(system);
    if (adopt) {
        m_cards = m_system;
        m_reloadRequested = false;
        return;
    }
    bool same = m_cards.size() == m_system.size();
    // Order counts: A, B against B, A makes a reload due. The sizes are compared first because the
    // loop checks the end of only one list.
    for (auto a = m_cards.begin(), b = m_system.begin(); same && a != m_cards.end(); ++a, ++b)
        same = (*a)->id() == (*b)->id();
    m_reloadRequested = !same;
}

void SoundCardManager::plug(const std::shared_ptr<SoundCard> &card) {
    // A card whose id the system already has is ignored, as lookups return the first match.
    if (!card || systemCard(card->id()))
        return;
    m_system.push_back(card);
    m_reloadRequested = true;
}

void SoundCardManager::unplug(const std::string &id) {
    const auto before = m_system.size();
    m_system.remove_if([&](const std::shared_ptr<SoundCard> &c) { return c->id() == id; });
    // An unknown id requests nothing; a removed card stays in the engine's list until the reload.
    if (m_system.size() != before)
        m_reloadRequested = true;
}

} // namespace tavrel
