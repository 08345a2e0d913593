// A conference's subscription to its focus's "conference" event package (RFC 4575): the dialog
// and the bodies of its notifications; SDK thread.
#pragma once

#include "sdk/conference/FocusDialog.h"

#include <functional>
#include <memory>
#include <string>

namespace tavrel {

class Account;
class Core;

// The dialog (refresh, NOTIFY answers, termination, subscribing again) is the engine's
// SubscriptionSession; here: whose account sends it, where it goes (the conference URI, RFC
// 4579 section 5.1) and the non-empty bodies handed on. Registered with the core while it lives;
// withdrawn (Expires 0) when it goes.
class FocusSubscription : public FocusDialog {
public:
    static constexpr const char *kEvent = "conference";
    static constexpr const char *kBodyType = "application/conference-info+xml";
    // newDialog: the first body of another dialog than the last body's (a subscription made
    // again), whose versions start afresh (RFC 4575 section 4.6).
    using Body = std::function<void(const std::string &body, bool newDialog)>;

    FocusSubscription(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account, Body onBody);
    ~FocusSubscription() override;

    void subscribe(const std::string &conferenceUri);
    // Asks for the whole state again (RFC 4575 section 4.6, a version missed): a SUBSCRIBE in
    // the dialog, which the focus answers with a full notification; a new subscription when
    // the old one has ended.
    void askFullState();
    void unsubscribe();
    std::string target() const { return m_session ? m_session->target() : std::string(); }

    bool ownsCallId(const std::string &callId) const override;
    void handleResponse(const SipMessage &response, int64_t nowMs) override;
    void handleRequest(const SipMessage &request, int64_t nowMs) override;
    void handleRequestFailed(const SipMessage &request) override;
    void tick(int64_t nowMs) override;

private:
    std::weak_ptr<Core> m_core;
    std::weak_ptr<Account> m_account;
    Body m_onBody;
    std::unique_ptr<SubscriptionSession> m_session;
    std::string m_lastBodyCallId;
};

} // namespace tavrel
