// An account's subscription to its message-waiting state; SDK thread.
#pragma once

#include "sdk/engine/SubscriptionSession.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {

class Account;
class SipMessage;

// RFC 3842: the account subscribes to the "message-summary" event of its MWI server; the
// dialog (refresh, withdrawal, NOTIFY answers, Subscription-State) is the engine's
// SubscriptionSession. Here: when to subscribe, and each summary a NOTIFY carries reaching the
// account's listeners. A failed SUBSCRIBE is tried again at the next registration.
class MessageSummarySubscription {
public:
    explicit MessageSummarySubscription(Account &account) : m_account(account) {}

    // The URI subscribed to; empty when there is no subscription.
    std::string target() const { return m_session ? m_session->target() : std::string(); }
    // A new subscription to the URI (any other one is withdrawn first).
    void subscribe(const std::string &targetUri);
    // Withdraws the subscription, if any, and forgets it.
    void unsubscribe();
    // Forgets the subscription without a word to the server (the network is gone).
    void forget();

    bool ownsCallId(const std::string &callId) const { return m_session && m_session->owns(callId); }
    void handleResponse(const SipMessage &response, int64_t nowMs);
    void handleRequestFailed(const SipMessage &request);
    void handleRequest(const SipMessage &request, int64_t nowMs);
    void tick(int64_t nowMs);
    // When tick() next has something to do; -1 when nothing waits for time.
    int64_t nextTimerMs() const { return m_session ? m_session->nextTimerMs() : -1; }

private:
    // The session's context for a request now; null when the account has no core or identity.
    std::optional<SubscriptionSession::Context> context(int64_t nowMs) const;
    // Made by the core's engine on first use.
    SubscriptionSession *session();
    void report(const std::string &body);

    Account &m_account;
    std::unique_ptr<SubscriptionSession> m_session;
};

} // namespace tavrel
