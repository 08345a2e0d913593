/*
 * Ties a conference's event subscription to the engine's session object and passes the bodies of
 * its notifications on. The core delivers messages and ticks to this object, which looks up the
 * account's sending context afresh for each step that needs it and forwards the work to m_session.
 * Core and account are held weakly, so each step checks that they still exist and otherwise does
 * nothing.
 */
#include "sdk/conference/FocusSubscription.h"

#include "sdk/Account.h"
#include "sdk/Core.h"

namespace tavrel {

FocusSubscription::FocusSubscription(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account,
                                     Body onBody)
    : m_core(core), m_account(account), m_onBody(std::move(onBody)) {
    // Without a core m_session stays null, which is why the other methods test it.
    if (core) {
        m_session = core->engine().createSubscription(kEvent, kBodyType);
        core->addFocusDialog(this);
    }
}

FocusSubscription::~FocusSubscription() {
    // Comes first, while m_session can still send the withdrawal.
    unsubscribe();
    if (auto core = m_core.lock())
        core->removeFocusDialog(this);
}

void FocusSubscription::subscribe(const std::string &conferenceUri) {
    auto core = m_core.lock();
    auto account = m_account.lock();
    if (!core || !account || !m_session)
        return;
    if (const auto context = contextOf(*account, core->nowMs()))
        m_session->subscribe(*context, conferenceUri);
}

void FocusSubscription::askFullState() {
    auto core = m_core.lock();
    auto account = m_account.lock();
    // An empty target means that there is no subscription to refresh.
    if (!core || !account || !m_session || m_session->target().empty())
        return;
    if (const auto context = contextOf(*account, core->nowMs()))
        m_session->refresh(*context);
}

void FocusSubscription::unsubscribe() {
    if (!m_session || m_session->target().empty())
        return;
    auto core = m_core.lock();
    auto account = m_account.lock();
    // With the core, the account or its context gone, no withdrawal can be sent; the session then
    // just forgets the subscription.
    const auto context = core && account ? contextOf(*account, core->nowMs()) : std::nullopt;
    if (context)
        m_session->unsubscribe(*context);
    else
        m_session->forget();
}

bool FocusSubscription::ownsCallId(const std::string &callId) const {
    return m_session && m_session->owns(callId);
}

void FocusSubscription::handleResponse(const SipMessage &response, int64_t nowMs) {
    auto account = m_account.lock();
    if (!account || !m_session)
        return;
    if (const auto context = contextOf(*account, nowMs))
        m_session->handleResponse(*context, response);
}

void FocusSubscription::handleRequest(const SipMessage &request, int64_t nowMs) {
    auto core = m_core.lock();
    // No account is needed here, unlike for responses and ticks, so a NOTIFY is still handled
    // after the account has gone.
    if (!core || !m_session)
        return;
    // A NOTIFY without a body (a pending subscription, its end) tells nothing of the conference.
    const auto body = m_session->handleRequest(core->engine(), request, nowMs);
    if (!body || body->empty() || !m_onBody)
        return;
    // False for the very first body, true once the Call-ID differs from that of the last body.
    // Only notifications with a body are remembered, so an empty NOTIFY opening a new dialog does
    // not use the flag up.
    const bool newDialog = !m_lastBodyCallId.empty() && m_lastBodyCallId != request.callId();
    m_lastBodyCallId = request.callId();
    m_onBody(*body, newDialog);
}

void FocusSubscription::handleRequestFailed(const SipMessage &request) {
    if (m_session)
        m_session->handleRequestFailed(request);
}

void FocusSubscription::tick(int64_t nowMs) {
    auto account = m_account.lock();
    if (!account || !m_session)
        return;
    if (const auto context = contextOf(*account, nowMs))
        m_session->tick(*context);
}

} // namespace tavrel
