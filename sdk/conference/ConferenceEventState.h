// The state of a conference as its focus's notifications tell it (RFC 4575 sections 4.4-4.6):
// full documents replace it, partial ones patch it in version order; any thread.
#pragma once

#include "sdk/engine/ConferenceEventDocument.h"

#include <string>
#include <vector>

namespace tavrel {

class ConferenceEventState {
public:
    using Doc = ConferenceEventDocument;

    enum class Outcome {
        Applied,
        Unreadable, // the body did not parse: nothing changed
        Stale,      // a version not above the one held: nothing changed
        Gap         // a partial document that does not follow the one held: nothing changed,
                    // the subscriber asks for the full state again (section 4.6)
    };

    Outcome apply(const std::string &body);
    Outcome apply(const Doc &doc);

    bool hasState() const { return m_hasState; }
    unsigned long version() const { return m_version; }
    const std::string &subject() const { return m_subject; }
    // The chat room the focus offers; empty: none.
    const std::string &chatRoom() const { return m_chatRoom; }
    // Users in the order they first appeared.
    const std::vector<Doc::User> &users() const { return m_users; }
    // Forgets everything (a new subscription starts from a full document again).
    void reset();

private:
    static void merge(Doc::User &into, const Doc::User &patch);
    static void merge(Doc::Endpoint &into, const Doc::Endpoint &patch);

    bool m_hasState = false;
    unsigned long m_version = 0;
    std::string m_subject;
    std::string m_chatRoom;
    std::vector<Doc::User> m_users;
};

} // namespace tavrel
