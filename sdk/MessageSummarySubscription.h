// An account's subscription to its message-waiting state; SDK thread.
#pragma once

#include "sdk/engine/DigestAuth.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

class Account;
class SipMessage;

// RFC 3842 over RFC 6665: a SUBSCRIBE to the account's MWI server for the "message-summary"
// event, refreshed at 90 % of the granted expiry, withdrawn (Expires 0) when the account stops
// registering. Only NOTIFYs of the subscription's own dialog are taken (others are answered
// 481); each summary they carry reaches the account's listeners. A subscription the server
// ends is made again after its retry-after (30 s when none), unless it was rejected or the
// resource does not exist; a failed SUBSCRIBE is tried again at the next registration.
class MessageSummarySubscription {
public:
    explicit MessageSummarySubscription(Account &account) : m_account(account) {}

    // The URI subscribed to; empty when there is no subscription.
    const std::string &target() const { return m_target; }
    // A new subscription to the URI (any other one is withdrawn first).
    void subscribe(const std::string &targetUri);
    // Withdraws the subscription, if any, and forgets it.
    void unsubscribe();
    // Forgets the subscription without a word to the server (the network is gone).
    void forget();

    bool ownsCallId(const std::string &callId) const { return !m_callId.empty() && callId == m_callId; }
    void handleResponse(const SipMessage &response, int64_t nowMs);
    void handleRequestFailed(const SipMessage &request);
    void handleRequest(const SipMessage &request, int64_t nowMs);
    void tick(int64_t nowMs);

private:
    static constexpr int kExpires = 3600;
    void send(int expires);
    void clear();

    Account &m_account;
    std::string m_target;      // the MWI server's URI
    std::string m_remoteTarget; // where in-dialog requests go: the notifier's Contact, once known
    std::string m_callId, m_fromTag, m_remoteTag;
    unsigned int m_cseq = 0;
    unsigned int m_pendingCSeq = 0;
    int m_pendingExpires = 0;
    int64_t m_refreshAtMs = -1;
    int64_t m_resubscribeAtMs = -1;
    std::optional<DigestAuth::Challenge> m_challenge;
    bool m_proxyChallenge = false;
    bool m_challengeAnswered = false; // the pending SUBSCRIBE already answered a challenge
    unsigned int m_nc = 0;
};

} // namespace tavrel
