// The client side of a conference a focus hosts (RFC 4579): the focus's view of it (the
// conference event package, RFC 4575) mirrored into the conference's participants; SDK thread.
#pragma once

#include "sdk/conference/ConferenceEventState.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavrel {

class Address;
class Call;
class Conference;
class Participant;

// Owned by its conference. Every notification body is read (ConferenceEventState) and the
// result mirrored into the conference: participants and devices added, changed and removed,
// admin flags, the subject, who speaks, the active speaker and the shared screen, each change
// reported by the conference. A body that does not read, or whose version goes backwards,
// changes nothing and is logged without its body; one that skips a version asks for the
// full state again (the subscription's business, counted by fullStateRequests()).
class FocusSession {
public:
    explicit FocusSession(Conference &conference);
    ~FocusSession();

    std::shared_ptr<Call> call() const { return m_call.lock(); }
    void setCall(const std::shared_ptr<Call> &call) { m_call = call; }

    // --- For the conference. The operations a focus is asked over the wire (REFER, admin,
    // subject) are refused with onOperationFailed: this client sends none of them yet.
    int refer(const std::shared_ptr<const Address> &address, bool remove);
    int setAdmin(const std::shared_ptr<Participant> &participant, bool admin);
    int setSubject(const std::string &subject);
    void hold(bool held);
    void leave();
    void callStateChanged(const std::shared_ptr<Call> &call);
    void callEnded(const std::shared_ptr<Call> &call);

    // A notification body of the focus.
    ConferenceEventState::Outcome applyNotification(const std::string &body);
    int fullStateRequests() const { return m_fullStateRequests; }

private:
    void mirror(bool full);

    Conference &m_conference;
    std::weak_ptr<Call> m_call;
    ConferenceEventState m_state;
    int m_fullStateRequests = 0;
};

} // namespace tavrel
