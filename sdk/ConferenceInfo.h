// The description of a scheduled conference (a stored meeting): its address and subject; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// Only what placing a call to a meeting needs; the scheduling issue adds the rest (organizer,
// participants, times) and the store.
class ConferenceInfo : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class State { New = 0, Updated = 1, Cancelled = 2 };

    static std::shared_ptr<ConferenceInfo> create() { return std::shared_ptr<ConferenceInfo>(new ConferenceInfo()); }

    std::shared_ptr<const Address> getUri() const { return m_uri; }
    void setUri(const std::shared_ptr<const Address> &uri) { m_uri = uri ? uri->clone() : nullptr; }
    std::string getSubject() const { return m_subject; }
    void setSubject(const std::string &subject) { m_subject = subject; }
    // What the invitation it came from announced (New for a meeting made here).
    State getState() const { return m_state; }
    void setState(State state) { m_state = state; }

private:
    ConferenceInfo() = default;
    std::shared_ptr<const Address> m_uri;
    std::string m_subject;
    State m_state = State::New;
};

} // namespace tavrel
