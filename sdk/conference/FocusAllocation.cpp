/*
 * Runs one INVITE to a conference factory and reports the address it gives. The constructor
 * prepares the session and registers with the core, send() starts it, and the core then feeds
 * responses, requests and failures to the handlers. Two flags steer the ending: m_told guards the
 * single outcome, m_over marks the exchange as finished. Without a usable account there is no
 * session, and the methods that need one do nothing.
 */
#include "sdk/conference/FocusAllocation.h"

#include "sdk/Account.h"
#include "sdk/Address.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/InviteSession.h"
#include "sdk/engine/RandomToken.h"

namespace tavrel {

FocusAllocation::FocusAllocation(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account,
                                 const Address &factory, Outcome outcome)
    : m_core(core), m_account(account), m_outcome(std::move(outcome)) {
    if (!core || !account || !account->getParams() || !account->getParams()->getIdentityAddress())
        return;
    InviteSession::Setup setup;
    auto local = account->getParams()->getIdentityAddress()->clone();
    local->clean();
    setup.local = local;
    setup.remote = factory.clone();
    setup.contactUser = local->getUsername();
    for (const auto &route : account->getParams()->getRoutesAddresses())
        setup.routes.push_back(route->asStringUriOnly());
    m_session = core->engine().createInviteSession(setup);
    core->addFocusDialog(this);
}

FocusAllocation::~FocusAllocation() {
    // Runs before the dialog is unregistered, and silences the outcome so that the callback is not
    // called for an object being destroyed.
    cancel();
    if (auto core = m_core.lock())
        core->removeFocusDialog(this);
}

std::string FocusAllocation::offer() const {
    auto core = m_core.lock();
    std::string host = core && m_session ? core->engine().contactHost(m_session->transport()) : std::string();
    // Cuts the port, as SDP lines carry only a host: "host:5060" becomes "host".
    if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
        host.erase(colon);
    if (host.empty())
        host = "0.0.0.0";
    // Adding one keeps the session id above zero even when the random digits are all 0.
    const std::string session = std::to_string(1 + std::stoul(randomHex(6), nullptr, 16));
    return "v=0\r\no=- " + session + " 1 IN IP4 " + host + "\r\ns=-\r\nc=IN IP4 " + host +
           "\r\nt=0 0\r\nm=audio 0 RTP/AVP 0\r\n";
}

bool FocusAllocation::send() {
    auto core = m_core.lock();
    if (!core || !m_session)
        return false;
    m_session->invite(offer(), core->getUserAgent(), {}, {});
    return true;
}

void FocusAllocation::cancel() {
    if (!m_session || m_over)
        return;
    // Set even if no CANCEL is sent. A 2xx arriving later is still handled while this object
    // lives: handleResponse() does not look at m_over, so it ends the dialog with a BYE but tells
    // nothing.
    m_told = true; // withdrawn: nothing more is told
    if (m_session->awaitsAnswerTo("INVITE"))
        m_session->cancel();
    m_over = true;
}

bool FocusAllocation::ownsCallId(const std::string &callId) const {
    return m_session && callId == m_session->callId();
}

void FocusAllocation::tell(const std::shared_ptr<Address> &conference, const std::string &reason) {
    if (m_told)
        return;
    // Set before the callback runs, so a call back into this object from there cannot tell a
    // second time.
    m_told = true;
    if (m_outcome)
        m_outcome(conference, reason);
}

void FocusAllocation::handleResponse(const SipMessage &response, int64_t nowMs) {
    if (!m_session)
        return;
    const int code = response.statusCode();
    auto account = m_account.lock();
    const auto context = account ? contextOf(*account, nowMs) : std::nullopt;
    // A challenge that is answered leaves the allocation open for the next response. After
    // cancel(), without an account context, or when answerChallenge() declines, the 401 or 407
    // falls through and counts as a refusal.
    if ((code == 401 || code == 407) && !m_told && context && response.cseqMethod() == "INVITE" &&
        m_session->answerChallenge(response, context->keyring))
        return;
    const auto exchange = m_session->receiveResponse(response);
    // Responses to other requests, such as our BYE or CANCEL, stop here, as do provisional ones.
    if (exchange != InviteSession::Exchange::Invite || code < 200)
        return;
    // Redirects count as refusals and are not followed. The 487 that follows a CANCEL also lands
    // here, where m_told keeps it silent.
    if (code >= 300) {
        m_over = true;
        tell(nullptr, "the conference factory refused: " + std::to_string(code) + ' ' + response.reasonPhrase());
        return;
    }
    // Booked, not joined: the dialog ends at once, also when our CANCEL crossed the 2xx (the
    // BYE goes once; a retransmitted 2xx is acknowledged again by the session).
    m_session->bye();
    m_over = true;
    if (m_told)
        return;
    auto contact = Address::parse(response.header("Contact"));
    if (!contact || !contact->hasParam("isfocus")) {
        tell(nullptr, "the conference factory answered without a conference address");
        return;
    }
    // Parsed again from the bare URI, so the Contact's display name and header parameters such as
    // isfocus are not handed on.
    auto conference = Address::parse(contact->asStringUriOnly());
    tell(conference, {});
}

void FocusAllocation::handleRequest(const SipMessage &request, int64_t) {
    if (!m_session)
        return;
    const auto kind = m_session->receiveRequest(request);
    // SIP never answers an ACK, so it must not reach the reply below.
    if (kind == InviteSession::Request::Ack || kind == InviteSession::Request::OutOfOrder)
        return;
    // The focus may end the dialog first; nothing else is taken in it.
    m_session->reply(request, kind == InviteSession::Request::Bye ? 200 : 403);
    if (kind == InviteSession::Request::Bye)
        m_over = true;
}

void FocusAllocation::handleRequestFailed(const SipMessage &request) {
    if (!m_session)
        return;
    // Only a failed INVITE matters; a lost BYE or CANCEL changes nothing, since the outcome was
    // settled before either was sent.
    if (m_session->requestFailed(request) == InviteSession::Exchange::Invite) {
        m_over = true;
        tell(nullptr, "the conference factory did not answer");
    }
}

} // namespace tavrel
