/*
 * Keeps a contact's presence as a list of services with notes plus at most one activity, and finds
 * the note that fits a language. Services are held by shared pointer, so a change made through
 * getNthService() shows in the model; clone() is the way to get separate notes.
 */
#include "sdk/PresenceModel.h"

#include <cctype>

namespace tavrel {

// Starts with one service, so index 0 can be used right away.
std::shared_ptr<PresenceModel> PresenceModel::create() {
    std::shared_ptr<PresenceModel> model(new PresenceModel());
    model->m_services.push_back(PresenceService::create());
    return model;
}

std::shared_ptr<PresenceModel> PresenceModel::clone() const {
    // Built by the constructor and not by create(), whose ready-made service would come on top of
    // the copied ones.
    std::shared_ptr<PresenceModel> model(new PresenceModel());
    model->m_basicStatus = m_basicStatus;
    if (m_activity)
        model->m_activity = PresenceActivity::create(m_activity->getType(), m_activity->getDescription());
    for (const auto &service : m_services) {
        auto copy = PresenceService::create();
        for (unsigned int i = 0; i < service->getNbNotes(); ++i) {
            auto note = service->getNthNote(i);
            copy->addNote(PresenceNote::create(note->getContent(), note->getLang()));
        }
        model->m_services.push_back(copy);
    }
    return model;
}

// Replaces the earlier activity, as a model holds one at a time.
int PresenceModel::setActivity(PresenceActivity::Type type, const std::string &description) {
    m_activity = PresenceActivity::create(type, description);
    return 0;
}

std::shared_ptr<PresenceService> PresenceModel::getNthService(unsigned int index) const {
    return index < m_services.size() ? m_services[index] : nullptr;
}

// Null is dropped here, which lets clone() use each entry without a check.
void PresenceModel::addService(const std::shared_ptr<PresenceService> &service) {
    if (service)
        m_services.push_back(service);
}

namespace {
// Whether a note's language tag (RFC 5646) is the language asked for or one of its variants.
bool presenceLanguageMatches(const std::string &tag, const std::string &lang) {
    // An empty request matches no tag here; getNote() handles it by plain equality, which finds
    // notes without a language.
    if (lang.empty() || tag.size() < lang.size())
        return false;
    for (size_t i = 0; i < lang.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tag[i])) != std::tolower(static_cast<unsigned char>(lang[i])))
            return false;
    // The character after the prefix must be a hyphen: "en" matches "en-US" but not "eng". It does
    // not work the other way: "en-US" does not match a note tagged "en".
    return tag.size() == lang.size() || tag[lang.size()] == '-';
}
} // namespace

// The first match in service and note order wins. With none, the first note without a language is
// returned, and null if there is no such note either.
std::shared_ptr<PresenceNote> PresenceModel::getNote(const std::string &lang) const {
    std::shared_ptr<PresenceNote> withoutLanguage;
    for (const auto &service : m_services) {
        for (unsigned int i = 0; service && i < service->getNbNotes(); ++i) {
            auto note = service->getNthNote(i);
            if (!note)
                continue;
            if (note->getLang() == lang || presenceLanguageMatches(note->getLang(), lang))
                return note;
            if (note->getLang().empty() && !withoutLanguage)
                withoutLanguage = note;
        }
    }
    return withoutLanguage;
}

} // namespace tavrel
