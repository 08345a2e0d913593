/*
 * Fills a new activity with its type and free text, both stored as given without a check.
 */
#include "sdk/PresenceActivity.h"

namespace tavrel {

std::shared_ptr<PresenceActivity> PresenceActivity::create(Type type, const std::string &description) {
    std::shared_ptr<PresenceActivity> activity(new PresenceActivity());
    activity->m_type = type;
    activity->m_description = description;
    return activity;
}

} // namespace tavrel
