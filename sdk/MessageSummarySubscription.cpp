/*
 * Connects an account's message-waiting subscription to one SubscriptionSession, made on the first
 * subscribe and then reused. Calls, responses, timer ticks and NOTIFY requests are passed on to
 * it, with the account's current core, sender and keyring gathered again for each step that needs
 * them. A NOTIFY body that the session hands back is parsed into counts and reported to the
 * account. Until a session exists, the entry points other than subscribe() do nothing.
 */
#include "sdk/MessageSummarySubscription.h"

#include "sdk/Account.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/MessageWaitingIndication.h"
#include "sdk/engine/MessageSummary.h"
#include "sdk/engine/SipMessage.h"

namespace tavrel {

// Callers must test the result: an account whose params are not set gives nullopt too, even while
// its core is alive.
std::optional<SubscriptionSession::Context> MessageSummarySubscription::context(int64_t nowMs) const {
    auto core = m_account.getCore();
    if (!core || !m_account.m_params || !m_account.m_params->getIdentityAddress())
        return std::nullopt;
    return SubscriptionSession::Context{core->engine(), m_account.sender(), m_account.keyring(), core->getUserAgent(),
                                        nowMs};
}

// Null when there is no session yet and no core to make one. A session made earlier is returned
// even after forget(), which does not reset the pointer.
SubscriptionSession *MessageSummarySubscription::session() {
    if (!m_session)
        if (auto core = m_account.getCore())
            m_session = core->engine().createSubscription("message-summary", "application/simple-message-summary");
    return m_session.get();
}

void MessageSummarySubscription::subscribe(const std::string &targetUri) {
    auto core = m_account.getCore();
    const auto now = core ? core->nowMs() : 0;
    // The context is tested first, so an account without an identity does not get a session it
    // could not use.
    if (const auto ctx = context(now); ctx && session())
        m_session->subscribe(*ctx, targetUri);
}

void MessageSummarySubscription::unsubscribe() {
    if (!m_session)
        return;
    auto core = m_account.getCore();
    // The withdrawal needs a context to be sent with; without one the session is only dropped on
    // this side.
    if (const auto ctx = context(core ? core->nowMs() : 0))
        m_session->unsubscribe(*ctx);
    else
        m_session->forget();
}

void MessageSummarySubscription::forget() {
    if (m_session)
        m_session->forget();
}

void MessageSummarySubscription::handleResponse(const SipMessage &response, int64_t nowMs) {
    if (const auto ctx = context(nowMs); ctx && m_session)
        m_session->handleResponse(*ctx, response);
}

void MessageSummarySubscription::handleRequestFailed(const SipMessage &request) {
    if (m_session)
        m_session->handleRequestFailed(request);
}

void MessageSummarySubscription::handleRequest(const SipMessage &request, int64_t nowMs) {
    auto core = m_account.getCore();
    if (!core || !m_session)
        return;
    // A NOTIFY may carry no summary, for instance when it tells only the subscription's state;
    // then the listeners hear nothing.
    if (const auto body = m_session->handleRequest(core->engine(), request, nowMs); body && !body->empty())
        report(*body);
}

void MessageSummarySubscription::report(const std::string &body) {
    const auto summary = MessageSummary::parse(body);
    if (!summary) {
        LoggingService::get()->write("tavrel", LogLevel::Warning,
                                     "Message-waiting notification with an unreadable summary ignored");
        return;
    }
    std::list<std::shared_ptr<MessageWaitingIndicationSummary>> summaries;
    for (const auto &counts : summary->counts)
        summaries.push_back(MessageWaitingIndicationSummary::create(counts.contextClass, counts.newMessages,
                                                                    counts.newUrgent, counts.oldMessages,
                                                                    counts.oldUrgent));
    // The summary need not name a readable account; the account's own identity then stands in,
    // cloned so that the indication does not share the params' object. With neither, the address
    // stays null.
    auto address = Address::parse(summary->account);
    if (!address && m_account.m_params && m_account.m_params->getIdentityAddress())
        address = m_account.m_params->getIdentityAddress()->clone();
    m_account.reportMessageWaiting(MessageWaitingIndication::create(summary->waiting, summaries, address));
}

void MessageSummarySubscription::tick(int64_t nowMs) {
    if (!m_session)
        return;
    if (const auto ctx = context(nowMs))
        m_session->tick(*ctx);
}

} // namespace tavrel
