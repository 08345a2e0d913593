/*
 * Duplicates a meeting description, cloning its non-null participant infos.
 */
#include "sdk/ConferenceInfo.h"

namespace tavrel {

std::shared_ptr<ConferenceInfo> ConferenceInfo::clone() const {
    auto copy = std::shared_ptr<ConferenceInfo>(new ConferenceInfo(*this));
    // The copied list still shares the original's infos; uncleared, they would precede their
    // clones.
    copy->m_participants.clear();
    for (const auto &participant : m_participants)
        if (participant)
            copy->m_participants.push_back(participant->clone());
    return copy;
}

} // namespace tavrel
