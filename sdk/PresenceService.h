// One service of a presence model and its notes; SDK thread.
#pragma once

#include "sdk/Object.h"
#include "sdk/PresenceNote.h"

#include <memory>
#include <vector>

namespace tavrel {

class PresenceService : public Object {
public:
    static std::shared_ptr<PresenceService> create();
    void addNote(const std::shared_ptr<PresenceNote> &note);
    unsigned int getNbNotes() const { return unsigned(m_notes.size()); }
    // Null past the end.
    std::shared_ptr<PresenceNote> getNthNote(unsigned int index) const;

private:
    PresenceService() = default;
    std::vector<std::shared_ptr<PresenceNote>> m_notes;
};

} // namespace tavrel
