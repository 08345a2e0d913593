// A presence document: basic status, at most one activity and services with notes; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Object.h"
#include "sdk/PresenceActivity.h"
#include "sdk/PresenceService.h"

#include <memory>
#include <vector>

namespace tavrel {

class PresenceModel : public Object {
public:
    // Open, no activity, one service without notes.
    static std::shared_ptr<PresenceModel> create();
    std::shared_ptr<PresenceModel> clone() const;

    PresenceBasicStatus getBasicStatus() const { return m_basicStatus; }
    void setBasicStatus(PresenceBasicStatus status) { m_basicStatus = status; }
    // Null without activity.
    std::shared_ptr<PresenceActivity> getActivity() const { return m_activity; }
    // Replaces the activity; 0 on success.
    int setActivity(PresenceActivity::Type type, const std::string &description);
    void clearActivities() { m_activity.reset(); }
    unsigned int getNbActivities() const { return m_activity ? 1u : 0u; }
    unsigned int getNbServices() const { return unsigned(m_services.size()); }
    // Null past the end.
    std::shared_ptr<PresenceService> getNthService(unsigned int index) const;
    // Appends a service (a received document's notes); null is ignored.
    void addService(const std::shared_ptr<PresenceService> &service);
    // The first note, over all services, in that language ("en", which also matches "en-GB",
    // ignoring case); else the first note that names no language, which speaks for every
    // language; null when none.
    std::shared_ptr<PresenceNote> getNote(const std::string &lang) const;

private:
    PresenceModel() = default;
    PresenceBasicStatus m_basicStatus = PresenceBasicStatus::Open;
    std::shared_ptr<PresenceActivity> m_activity;
    std::vector<std::shared_ptr<PresenceService>> m_services;
};

} // namespace tavrel
