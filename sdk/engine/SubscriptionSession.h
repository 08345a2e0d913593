// One subscription dialog of a local user to an event package (RFC 6665) and its NOTIFY answers; SDK thread.
#pragma once

#include "sdk/engine/ChallengeAnswer.h"
#include "sdk/engine/OutOfDialogRequest.h"
#include "sdk/engine/SipMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

class Engine;

// The dialog: Call-ID, our tag and the notifier's, the CSeq, the remote target (the notifier's
// Contact) and the route set (Record-Route of the 2xx reversed, or of a record-routed NOTIFY that
// made the dialog, in order; until then the sender's routes). The SUBSCRIBE asks for an hour and is
// refreshed at 90 % of what the 2xx or a NOTIFY's Subscription-State grants; 401/407 are
// answered from the keyring (ChallengeAnswer). A NOTIFY of the dialog is answered 200 (489 for
// another event package), one of any other dialog 481 (section 4.1.3). A subscription the
// notifier terminates is made again after its retry-after (30 s when none), unless it was
// rejected, has no resource or cannot change (reason rejected, noresource, invariant). A
// refused or unanswered SUBSCRIBE ends the subscription: its owner decides when to try again.
// What a NOTIFY's body means is the owner's. Engines make it (Engine::createSubscription).
class SubscriptionSession {
public:
    // What a request of the session is sent with, taken fresh for each.
    struct Context {
        Engine &engine;
        OutOfDialogRequest::Sender sender;
        ChallengeAnswer::Keyring keyring;
        std::string userAgent;
        int64_t nowMs = 0;
    };

    static constexpr int kExpires = 3600;
    static constexpr int64_t kRetryAfterMs = 30000;

    // event: the package ("message-summary"); accept: the body type asked for.
    SubscriptionSession(std::string event, std::string accept);
    virtual ~SubscriptionSession() = default;

    // The URI subscribed to (kept while a new subscription waits); empty when none.
    const std::string &target() const { return m_target; }
    // Whether the notifier accepted the subscription and it is being refreshed.
    bool isAccepted() const { return m_refreshAtMs >= 0; }
    bool owns(const std::string &callId) const { return !m_callId.empty() && callId == m_callId; }

    // A new dialog subscribing to the URI (any other subscription is withdrawn first).
    virtual void subscribe(const Context &context, const std::string &targetUri);
    // Refreshes the subscription now, so that the notifier sends its whole state again (RFC
    // 6665 section 4.2.2): a SUBSCRIBE in the dialog once accepted; nothing while one waits for
    // its answer (its NOTIFY brings the state); a new dialog when the subscription has ended.
    virtual void refresh(const Context &context);
    // Withdraws an accepted subscription (Expires 0) and forgets it; a SUBSCRIBE still waiting
    // for its answer is left to expire with its dialog forgotten.
    virtual void unsubscribe(const Context &context);
    // Forgets the subscription without a word to the notifier (the network is gone).
    void forget();

    virtual void handleResponse(const Context &context, const SipMessage &response);
    virtual void handleRequestFailed(const SipMessage &request);
    // Answers a request addressed to the dialog's Call-ID. Returns the body of a NOTIFY of this
    // dialog (possibly empty); nullopt for anything else.
    virtual std::optional<std::string> handleRequest(Engine &engine, const SipMessage &request, int64_t nowMs);
    // Refreshes, and subscribes again after a termination, when due.
    virtual void tick(const Context &context);
    // When tick() next has something to do; -1 when nothing waits for time.
    int64_t nextTimerMs() const;

private:
    void send(const Context &context, int expires);
    void clear();
    // The route set from a message that establishes the dialog; reversed for a response.
    void fixRouteSet(const SipMessage &message, bool reversed);
    void refreshWithin(int64_t nowMs, int expiresSeconds);

    const std::string m_event;
    const std::string m_accept;
    std::string m_target;       // the URI subscribed to
    std::string m_remoteTarget; // where in-dialog requests go: the notifier's Contact, once known
    std::string m_callId, m_fromTag, m_remoteTag;
    std::vector<std::string> m_routeSet; // route URIs, first hop first
    bool m_routeSetFixed = false;
    unsigned int m_cseq = 0;
    unsigned int m_pendingCSeq = 0; // 0: no SUBSCRIBE waits for its final answer
    int m_pendingExpires = 0;
    int64_t m_refreshAtMs = -1;
    int64_t m_resubscribeAtMs = -1;
    ChallengeAnswer m_auth;
};

} // namespace tavrel
