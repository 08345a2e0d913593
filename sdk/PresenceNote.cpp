/*
 * Builds a note complete in one call; without setters, its text and language stay fixed.
 */
#include "sdk/PresenceNote.h"

namespace tavrel {

std::shared_ptr<PresenceNote> PresenceNote::create(const std::string &content, const std::string &lang) {
    std::shared_ptr<PresenceNote> note(new PresenceNote());
    note->m_content = content;
    note->m_lang = lang;
    return note;
}

} // namespace tavrel
