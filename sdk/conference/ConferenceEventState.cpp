/*
 * Keeps one conference's state up to date from a sequence of versioned documents. apply() first
 * decides from the version and the full or partial mark whether a document may be used, then
 * clears the old state for a full one and patches users, their endpoints and their media through
 * the two merge() overloads. A refused document is turned away before any member is touched, so
 * the state stays whole.
 */
#include "sdk/conference/ConferenceEventState.h"

#include <algorithm>

namespace tavrel {

void ConferenceEventState::reset() {
    m_hasState = false;
    m_version = 0;
    m_subject.clear();
    m_chatRoom.clear();
    m_users.clear();
}

ConferenceEventState::Outcome ConferenceEventState::apply(const std::string &body) {
    const auto doc = Doc::parse(body);
    if (!doc)
        return Outcome::Unreadable;
    return apply(*doc);
}

ConferenceEventState::Outcome ConferenceEventState::apply(const Doc &doc) {
    // The flag matters beside the version: after reset() the version is 0, and a first document
    // numbered 0 would otherwise count as stale. This holds for full documents too.
    if (m_hasState && doc.version <= m_version)
        return Outcome::Stale;
    // With version 5 held, a partial 6 applies and a partial 7 is a gap, while a full 7 may skip
    // ahead. A partial document can never be the first.
    if (doc.part == Doc::Part::Partial && (!m_hasState || doc.version != m_version + 1))
        return Outcome::Gap;
    if (doc.part == Doc::Part::Full) {
        m_users.clear();
        m_subject.clear();
        m_chatRoom.clear();
    }
    if (doc.subject)
        m_subject = *doc.subject;
    if (doc.chatRoom)
        m_chatRoom = *doc.chatRoom;
    for (const auto &user : doc.users) {
        auto it = std::find_if(m_users.begin(), m_users.end(), [&](const Doc::User &u) { return u.entity == user.entity; });
        if (user.part == Doc::Part::Deleted) {
            if (it != m_users.end())
                m_users.erase(it);
            continue;
        }
        // A new or full user is built from an empty record through merge(), so nothing of the old
        // one survives and the endpoint limits still apply. Replacing in place keeps the user's
        // position in the list.
        if (it == m_users.end() || user.part == Doc::Part::Full) {
            Doc::User fresh;
            fresh.entity = user.entity;
            merge(fresh, user);
            if (it == m_users.end())
                m_users.push_back(std::move(fresh));
            else
                *it = std::move(fresh);
        } else {
            merge(*it, user);
        }
    }
    m_hasState = true;
    m_version = doc.version;
    return Outcome::Applied;
}

// Only fields present in the patch overwrite; an absent one keeps its value. The entity is not
// copied, so callers creating a record set it first.
void ConferenceEventState::merge(Doc::User &into, const Doc::User &patch) {
    if (patch.displayText)
        into.displayText = patch.displayText;
    if (patch.roles)
        into.roles = patch.roles;
    for (const auto &endpoint : patch.endpoints) {
        auto it = std::find_if(into.endpoints.begin(), into.endpoints.end(),
                               [&](const Doc::Endpoint &e) { return e.entity == endpoint.entity; });
        if (endpoint.part == Doc::Part::Deleted) {
            if (it != into.endpoints.end())
                into.endpoints.erase(it);
            continue;
        }
        if (it == into.endpoints.end() || endpoint.part == Doc::Part::Full) {
            Doc::Endpoint fresh;
            fresh.entity = endpoint.entity;
            merge(fresh, endpoint);
            if (it == into.endpoints.end()) {
                // The limit stops additions only: an endpoint over it is dropped silently, while
                // known ones can still be replaced, patched or deleted.
                if (into.endpoints.size() < Doc::kMaxEndpoints)
                    into.endpoints.push_back(std::move(fresh));
            } else {
                *it = std::move(fresh);
            }
        } else {
            merge(*it, endpoint);
        }
    }
}

void ConferenceEventState::merge(Doc::Endpoint &into, const Doc::Endpoint &patch) {
    if (patch.displayText)
        into.displayText = patch.displayText;
    if (patch.status)
        into.status = patch.status;
    if (patch.speaking)
        into.speaking = patch.speaking;
    if (patch.mediaGiven) {
        // Media are patched by id: a partial endpoint lists the media that changed.
        for (const auto &media : patch.media) {
            auto it = std::find_if(into.media.begin(), into.media.end(),
                                   [&](const Doc::Media &m) { return m.id == media.id; });
            // A known medium is replaced whole, not field by field. Media missing from the patch
            // stay; they go only when their endpoint or user is replaced or deleted.
            if (it == into.media.end()) {
                if (into.media.size() < Doc::kMaxMedia)
                    into.media.push_back(media);
            } else {
                *it = media;
            }
        }
        into.mediaGiven = true;
    }
}

} // namespace tavrel
