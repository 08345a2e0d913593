/*
 * Keeps a service's notes in the order they were added; nulls are dropped on entry, so an index
 * below getNbNotes() gives a real note.
 */
#include "sdk/PresenceService.h"

namespace tavrel {

std::shared_ptr<PresenceService> PresenceService::create() {
    return std::shared_ptr<PresenceService>(new PresenceService());
}

void PresenceService::addNote(const std::shared_ptr<PresenceNote> &note) {
    if (note)
        m_notes.push_back(note);
}

std::shared_ptr<PresenceNote> PresenceService::getNthNote(unsigned int index) const {
    return index < m_notes.size() ? m_notes[index] : nullptr;
}

} // namespace tavrel
