// An account's subscriptions to the presence of contacts (RFC 3856) and what their
// notifications tell the contacts; SDK thread.
#pragma once

#include "sdk/engine/SubscriptionSession.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

class Account;
class Friend;
class PresenceModel;
class SipMessage;
struct PresenceDocument;

// One subscription to the "presence" event package per presentity (a contact's primary SIP
// address, URI only), shared by the contacts of that address; the dialog (refresh, withdrawal,
// NOTIFY answers) is the engine's SubscriptionSession. Each NOTIFY's PIDF body is read by the
// bounded reader of PresenceDocument and becomes the contacts' presence model, told to their
// listeners from the core's iterate(); an unreadable body is logged and changes nothing. A
// refused subscription is tried again at the account's next registration.
class FriendPresenceSubscriptions {
public:
    // More presentities than this are not followed (one SUBSCRIBE each); the rest are logged.
    static constexpr size_t kMaxPresentities = 256;

    using Wanted = std::map<std::string, std::vector<std::weak_ptr<Friend>>>;

    explicit FriendPresenceSubscriptions(Account &account) : m_account(account) {}

    // Follows exactly these presentities: a new one is subscribed, one no longer wanted is
    // withdrawn (Expires 0); one whose subscription ended (refused, unanswered, forgotten) is
    // subscribed again only when retryEnded (at a registration), so that list edits do not
    // repeat refused requests.
    void follow(const Wanted &wanted, bool retryEnded);
    // Withdraws every subscription and forgets the presentities.
    void unsubscribeAll();
    // Forgets the dialogs without a word to the notifiers (the network is gone); the presentities
    // are kept and subscribed again at the next follow().
    void forget();
    // The presentities followed, sorted.
    std::vector<std::string> presentities() const;

    bool ownsCallId(const std::string &callId) const;
    void handleResponse(const SipMessage &response, int64_t nowMs);
    void handleRequestFailed(const SipMessage &request);
    void handleRequest(const SipMessage &request, int64_t nowMs);
    void tick(int64_t nowMs);
    // When tick() next has something to do; -1 when nothing waits for time.
    int64_t nextTimerMs() const;

    // The presence model a document stands for: basic status, the activity (RFC 4480 names; an
    // unknown name is Unknown) and the notes, in one service.
    static std::shared_ptr<PresenceModel> modelOf(const PresenceDocument &document);

private:
    struct Presentity {
        std::vector<std::weak_ptr<Friend>> contacts;
        std::unique_ptr<SubscriptionSession> session;
        bool subscribed = false; // a SUBSCRIBE went out once
    };
    std::optional<SubscriptionSession::Context> context(int64_t nowMs) const;
    Presentity *owner(const std::string &callId);
    void report(const Presentity &presentity, const std::string &body);

    Account &m_account;
    std::map<std::string, Presentity> m_presentities;
};

} // namespace tavrel
