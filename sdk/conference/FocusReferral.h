// One REFER asking a focus to bring a participant in or to send one away (RFC 4579 sections
// 5.5 and 5.8, RFC 3515), and the notifications of its outcome; SDK thread.
#pragma once

#include "sdk/conference/FocusDialog.h"
#include "sdk/engine/ChallengeAnswer.h"

#include <functional>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class Address;
class Core;

// Sent outside the call, from the account to the conference URI, Refer-To the participant
// (with method=BYE to remove it) and Referred-By our identity; 401/407 answered from the
// keyring. The outcome is told once: a refusal of the REFER, no answer, or a final sipfrag of
// 300 or more in a NOTIFY is a failure with its reason; a 2xx sipfrag is a success. What the
// conference becomes is told by the focus's conference notifications, not here. The REFER's
// own subscription is answered 200 until it ends, or 481 once it is over; past 32 s after the
// 202 (RFC 6665 Timer N) without a final notification it is over, without a verdict.
class FocusReferral : public FocusDialog {
public:
    static constexpr int64_t kNotifyTimeoutMs = 32000;
    using Outcome = std::function<void(bool succeeded, const std::string &reason)>;

    FocusReferral(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account,
                  const std::string &conferenceUri, const Address &participant, bool remove, Outcome outcome);
    ~FocusReferral() override;

    // Sends the REFER; false when the account cannot send (no core, no identity).
    bool send();
    bool isOver() const { return m_over; }

    bool ownsCallId(const std::string &callId) const override { return callId == m_callId; }
    void handleResponse(const SipMessage &response, int64_t nowMs) override;
    void handleRequest(const SipMessage &request, int64_t nowMs) override;
    void handleRequestFailed(const SipMessage &request) override;
    void tick(int64_t nowMs) override;

    // The Refer-To of a participant: its URI, with method=BYE to send it away.
    static std::string referTo(const Address &participant, bool remove);

private:
    void sendRequest();
    void finish(bool succeeded, const std::string &reason);

    std::weak_ptr<Core> m_core;
    std::weak_ptr<Account> m_account;
    const std::string m_conferenceUri;
    const std::string m_referTo;
    Outcome m_outcome;
    std::string m_callId, m_fromTag, m_remoteTag;
    unsigned int m_cseq = 0;
    ChallengeAnswer m_auth;
    bool m_accepted = false; // 2xx to the REFER
    bool m_told = false;     // the outcome was told
    bool m_over = false;
    int64_t m_notifyDueMs = -1;
};

} // namespace tavrel
