/*
 * Keeps one presence subscription per SIP address and turns what the notifiers send into presence
 * models for the contacts of that address. follow() brings the map of presentities in line with
 * the wanted set, and the other entry points find the session concerned by its Call-ID or go
 * through all of them. A notification body passes from handleRequest() to report(), is parsed and
 * converted by modelOf(), and reaches the contacts in jobs posted to the core. Sending needs a
 * context built from the account; without a core or an identity address there is none and nothing
 * is sent.
 */
#include "sdk/FriendPresenceSubscriptions.h"

#include "sdk/Account.h"
#include "sdk/Core.h"
#include "sdk/Friend.h"
#include "sdk/LoggingService.h"
#include "sdk/PresenceModel.h"
#include "sdk/engine/PresenceDocument.h"
#include "sdk/engine/SipMessage.h"

#include <algorithm>
#include <array>

namespace tavrel {

namespace {
// RFC 4480 section 3.2, in the order of PresenceActivity::Type.
constexpr std::array<const char *, 27> kRpidActivityNames = {
    "appointment", "away",     "breakfast",    "busy",         "dinner",  "holiday",   "in-transit",
    "looking-for-work", "lunch", "meal",       "meeting",      "on-the-phone", "other", "performance",
    "permanent-absence", "playing", "presentation", "shopping", "sleeping", "spectator", "steering",
    "travel",      "tv",       "unknown",      "vacation",     "working", "worship"};

void logPresence(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, text);
}
} // namespace

std::shared_ptr<PresenceModel> FriendPresenceSubscriptions::modelOf(const PresenceDocument &document) {
    auto model = PresenceModel::create();
    model->setBasicStatus(document.open ? PresenceBasicStatus::Open : PresenceBasicStatus::Closed);
    if (!document.activity.empty()) {
        // The position in the name table is the enum value: "away" stands at index 1 and becomes
        // Type(1). The table and the enum must therefore keep the same order. A name that is not
        // in the table leaves Unknown, while its description is still kept.
        auto type = PresenceActivity::Type::Unknown;
        for (size_t i = 0; i < kRpidActivityNames.size(); ++i)
            if (document.activity == kRpidActivityNames[i])
                type = PresenceActivity::Type(i);
        model->setActivity(type, document.activityDescription);
    }
    // Notes hang on the first service of the model; if it has none, they are left out.
    if (auto service = model->getNthService(0))
        for (const auto &note : document.notes)
            service->addNote(PresenceNote::create(note.content, note.lang));
    return model;
}

std::optional<SubscriptionSession::Context> FriendPresenceSubscriptions::context(int64_t nowMs) const {
    auto core = m_account.getCore();
    if (!core || !m_account.m_params || !m_account.m_params->getIdentityAddress())
        return std::nullopt;
    return SubscriptionSession::Context{core->engine(), m_account.sender(), m_account.keyring(), core->getUserAgent(),
                                        nowMs};
}

void FriendPresenceSubscriptions::follow(const Wanted &wanted, bool retryEnded) {
    auto core = m_account.getCore();
    if (!core)
        return;
    const auto ctx = context(core->nowMs());
    // Unwanted entries go first so that their places count as free below. With 256 followed, ten
    // dropped and ten new, all ten new ones fit; in the opposite order they would be skipped.
    for (auto it = m_presentities.begin(); it != m_presentities.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        // Without a context the entry is still erased, but no withdrawal is sent for it.
        if (ctx)
            it->second.session->unsubscribe(*ctx);
        it = m_presentities.erase(it);
    }
    if (!ctx)
        return;
    size_t skipped = 0;
    for (const auto &[uri, contacts] : wanted) {
        auto found = m_presentities.find(uri);
        if (found == m_presentities.end()) {
            // The limit stops new presentities only; those already followed keep their place.
            // Since the wanted map is sorted, free places are given out in the order of the URIs.
            if (m_presentities.size() >= kMaxPresentities) {
                ++skipped;
                continue;
            }
            Presentity added;
            added.session = core->engine().createSubscription("presence", "application/pidf+xml");
            found = m_presentities.emplace(uri, std::move(added)).first;
        }
        // Replaced on every call, also for a running subscription, so a second contact with the
        // same address gets the next notification without a SUBSCRIBE of its own.
        found->second.contacts = contacts;
        const bool fresh = !found->second.subscribed;
        // A session that has a target is left alone. One without a target is subscribed if it
        // never was before; if it was, it has ended and waits for a call with retryEnded.
        if (found->second.session->target().empty() && (fresh || retryEnded)) {
            found->second.subscribed = true;
            found->second.session->subscribe(*ctx, uri);
        }
    }
    if (skipped)
        logPresence(LogLevel::Warning, "Presence not followed for " + std::to_string(skipped) +
                                           " contacts: at most " + std::to_string(kMaxPresentities) + " are");
}

void FriendPresenceSubscriptions::unsubscribeAll() {
    auto core = m_account.getCore();
    // The 0 is never used as a time: without a core, context() returns nothing and the sessions
    // are only told to forget.
    const auto ctx = context(core ? core->nowMs() : 0);
    for (auto &[uri, presentity] : m_presentities) {
        if (ctx)
            presentity.session->unsubscribe(*ctx);
        else
            presentity.session->forget();
    }
    m_presentities.clear();
}

// The subscribed flags stay true, so follow() has to be called with retryEnded to subscribe these
// presentities again.
void FriendPresenceSubscriptions::forget() {
    for (auto &[uri, presentity] : m_presentities)
        presentity.session->forget();
}

std::vector<std::string> FriendPresenceSubscriptions::presentities() const {
    std::vector<std::string> out;
    for (const auto &[uri, presentity] : m_presentities)
        out.push_back(uri);
    return out;
}

// The pointer refers into the map and stays valid until follow() or unsubscribeAll() erases that
// entry; adding others does not move it.
FriendPresenceSubscriptions::Presentity *FriendPresenceSubscriptions::owner(const std::string &callId) {
    for (auto &[uri, presentity] : m_presentities)
        if (presentity.session->owns(callId))
            return &presentity;
    return nullptr;
}

bool FriendPresenceSubscriptions::ownsCallId(const std::string &callId) const {
    for (const auto &[uri, presentity] : m_presentities)
        if (presentity.session->owns(callId))
            return true;
    return false;
}

void FriendPresenceSubscriptions::handleResponse(const SipMessage &response, int64_t nowMs) {
    auto *presentity = owner(response.callId());
    if (const auto ctx = context(nowMs); ctx && presentity)
        presentity->session->handleResponse(*ctx, response);
}

void FriendPresenceSubscriptions::handleRequestFailed(const SipMessage &request) {
    if (auto *presentity = owner(request.callId()))
        presentity->session->handleRequestFailed(request);
}

void FriendPresenceSubscriptions::handleRequest(const SipMessage &request, int64_t nowMs) {
    auto core = m_account.getCore();
    auto *presentity = owner(request.callId());
    // A request with a Call-ID that no session owns is dropped here, so ownsCallId() should be
    // asked before one is handed over.
    if (!core || !presentity)
        return;
    // An empty body says the notifier has no state to give yet (RFC 6665 section 4.2.2).
    if (const auto body = presentity->session->handleRequest(core->engine(), request, nowMs); body && !body->empty())
        report(*presentity, *body);
}

void FriendPresenceSubscriptions::report(const Presentity &presentity, const std::string &body) {
    const auto document = PresenceDocument::parse(body);
    if (!document) {
        logPresence(LogLevel::Warning, "Presence notification with an unreadable document ignored");
        return;
    }
    auto core = m_account.getCore();
    if (!core)
        return;
    std::shared_ptr<const PresenceModel> model = modelOf(*document);
    // The contacts share one constant model. Each job holds its contact weakly, so a contact
    // deleted before the job runs is passed over and the others still get theirs.
    for (const auto &weak : presentity.contacts) {
        core->post([weak, model]() {
            if (const auto contact = weak.lock())
                contact->receivePresence(model);
        });
    }
}

int64_t FriendPresenceSubscriptions::nextTimerMs() const {
    int64_t due = -1;
    for (const auto &[uri, presentity] : m_presentities)
        if (const int64_t at = presentity.session->nextTimerMs(); at >= 0)
            due = due < 0 ? at : std::min(due, at);
    return due;
}

void FriendPresenceSubscriptions::tick(int64_t nowMs) {
    if (m_presentities.empty())
        return;
    const auto ctx = context(nowMs);
    if (!ctx)
        return;
    for (auto &[uri, presentity] : m_presentities)
        presentity.session->tick(*ctx);
}

} // namespace tavrel
