// A meeting address asked of a conference factory: an INVITE whose answer names the new
// conference in a Contact with isfocus (RFC 4579 section 5.4), then left; SDK thread.
#pragma once

#include "sdk/conference/FocusDialog.h"

#include <functional>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class Address;
class Core;
class InviteSession;

// The INVITE offers an audio stream at port 0 (RFC 3264 section 5.1: offered, never used), so no
// media is set up; it goes from the account over its routes, 401/407 answered from the
// keyring. A 2xx is acknowledged and the dialog ended at once with a BYE: the meeting is booked,
// not joined. The outcome is told once, from the core's iterate(): the conference's address, or
// none with the reason (a refusal, no answer, an answer without isfocus). cancel() withdraws an
// INVITE still waiting (CANCEL) and tells nothing more.
class FocusAllocation : public FocusDialog {
public:
    using Outcome = std::function<void(const std::shared_ptr<Address> &conference, const std::string &reason)>;

    FocusAllocation(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account, const Address &factory,
                    Outcome outcome);
    ~FocusAllocation() override;

    // Sends the INVITE; false when the account cannot send.
    bool send();
    void cancel();
    bool isOver() const { return m_over; }

    bool ownsCallId(const std::string &callId) const override;
    void handleResponse(const SipMessage &response, int64_t nowMs) override;
    void handleRequest(const SipMessage &request, int64_t nowMs) override;
    void handleRequestFailed(const SipMessage &request) override;

private:
    void tell(const std::shared_ptr<Address> &conference, const std::string &reason);
    std::string offer() const;

    std::weak_ptr<Core> m_core;
    std::weak_ptr<Account> m_account;
    Outcome m_outcome;
    std::unique_ptr<InviteSession> m_session;
    bool m_told = false;
    bool m_over = false;
};

} // namespace tavrel
