// The client side of a conference a focus hosts (RFC 4579): the focus's view of it (the
// conference event package, RFC 4575) mirrored into the conference's participants; SDK thread.
#pragma once

#include "sdk/conference/ConferenceEventState.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class Address;
class Call;
class Conference;
class FocusReferral;
class FocusSubscription;
class Participant;

// Owned by its conference. Every notification body is read (ConferenceEventState) and the
// result mirrored into the conference: participants and devices added, changed and removed,
// admin flags, the subject, who speaks, the active speaker and the shared screen, each change
// reported by the conference. A body that does not read, or whose version goes backwards,
// changes nothing and is logged without its body; one that skips a version asks for the
// full state again (counted by fullStateRequests()).
//
// Over the wire (once start() named the conference URI, the focus's Contact with isfocus):
// a subscription to the focus's "conference" event package (FocusSubscription), whose
// notifications are read here and a missed version answered by a SUBSCRIBE in the dialog; adding
// and removing participants by a REFER to the conference URI each (FocusReferral), a refusal
// reported by onOperationFailed. RFC 4579 gives a focus no way to change admin rights or the
// subject: both are refused. Without start() (a conference handed notifications by the
// application) REFERs are refused too.
class FocusSession {
public:
    explicit FocusSession(Conference &conference);
    ~FocusSession();

    std::shared_ptr<Call> call() const { return m_call.lock(); }
    void setCall(const std::shared_ptr<Call> &call) { m_call = call; }

    // Subscribes the account to the conference at the URI.
    void start(const std::shared_ptr<Account> &account, const std::string &conferenceUri);
    const std::string &conferenceUri() const { return m_conferenceUri; }

    // --- For the conference.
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
    // Drops the REFERs that are over, from the next iterate (never inside their own handlers).
    void pruneLater();

    Conference &m_conference;
    std::weak_ptr<Call> m_call;
    ConferenceEventState m_state;
    int m_fullStateRequests = 0;
    std::weak_ptr<Account> m_account;
    std::string m_conferenceUri;
    std::unique_ptr<FocusSubscription> m_subscription;
    std::list<std::unique_ptr<FocusReferral>> m_referrals;
};

} // namespace tavrel
