/*
 * Asks a conference focus, by one REFER sent outside a dialog, to bring a participant in or send
 * it away, and follows the notifications that report the result. send() checks that a request can
 * be built, sendRequest() writes it, and the handlers go on with what the network returns; a
 * challenge leads back into sendRequest(). The Call-ID and From tag are made once and kept for
 * every attempt while the CSeq rises, so a late answer to an earlier attempt can be told apart.
 * m_over marks the end of the exchange, and m_told keeps the outcome from being told twice.
 */
#include "sdk/conference/FocusReferral.h"

#include "sdk/Account.h"
#include "sdk/Address.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/AsciiText.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/InviteSession.h"
#include "sdk/engine/OutOfDialogRequest.h"
#include "sdk/engine/RandomToken.h"

namespace tavrel {

namespace {
void logReferral(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, "Conference focus: " + text);
}

// Cuts a header value at its first parameter, trims blanks and lowers the case: "Terminated
// ;reason=noresource" gives "terminated". Without a ';' the whole value is kept, and a blank value
// gives an empty string.
std::string firstToken(const std::string &header) {
    std::string token = header.substr(0, header.find(';'));
    token.erase(0, token.find_first_not_of(" \t"));
    token.erase(token.find_last_not_of(" \t") + 1);
    return lowerAscii(token);
}
} // namespace

FocusReferral::FocusReferral(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account,
                             const std::string &conferenceUri, const Address &participant, bool remove,
                             Outcome outcome)
    : m_core(core), m_account(account), m_conferenceUri(conferenceUri), m_referTo(referTo(participant, remove)),
      m_outcome(std::move(outcome)), m_callId(randomHex(20)), m_fromTag(randomHex(10)) {
    // The core is handed this object's own address, so the object must stay in place until the
    // destructor withdraws it.
    if (core)
        core->addFocusDialog(this);
}

FocusReferral::~FocusReferral() {
    if (auto core = m_core.lock())
        core->removeFocusDialog(this);
}

// Works on a parsed copy, so the caller's address keeps its URI. An address that does not parse
// gives an empty string, on which send() refuses.
std::string FocusReferral::referTo(const Address &participant, bool remove) {
    auto uri = Address::parse(participant.asStringUriOnly());
    if (!uri)
        return {};
    if (remove)
        uri->setUriParam("method", "BYE");
    return '<' + uri->asStringUriOnly() + '>';
}

bool FocusReferral::send() {
    auto core = m_core.lock();
    auto account = m_account.lock();
    // Tested here because sendRequest() returns nothing: it would give up silently and the caller
    // would wait for an outcome.
    if (!core || !account || m_referTo.empty() || !contextOf(*account, core->nowMs()))
        return false;
    sendRequest();
    return true;
}

void FocusReferral::sendRequest() {
    auto core = m_core.lock();
    auto account = m_account.lock();
    if (!core || !account)
        return;
    const auto context = contextOf(*account, core->nowMs());
    if (!context)
        return;
    std::string contactUri;
    // The CSeq rises with each attempt: the first REFER carries 1, the one repeated with
    // credentials 2. contactUri is filled in by this call, so the Contact header can only be added
    // after it.
    SipMessage request = OutOfDialogRequest::build(context->engine, context->sender, "REFER", m_conferenceUri,
                                                   '<' + m_conferenceUri + '>', m_callId, m_fromTag, ++m_cseq,
                                                   contactUri);
    request.addHeader("Contact", '<' + contactUri + '>');
    request.addHeader("Refer-To", m_referTo);
    if (const auto identity = account->getParams()->getIdentityAddress())
        request.addHeader("Referred-By", '<' + identity->asStringUriOnly() + '>');
    request.addHeader("User-Agent", context->userAgent);
    m_auth.authorize(request, context->keyring);
    context->engine.sendRequest(request);
}

// Closes the exchange and tells the outcome at most once. The callback must not destroy this
// object, because handleRequest() still reads m_over after finish() returns.
void FocusReferral::finish(bool succeeded, const std::string &reason) {
    m_over = true;
    m_notifyDueMs = -1;
    if (m_told)
        return;
    m_told = true;
    if (m_outcome)
        m_outcome(succeeded, reason);
}

void FocusReferral::handleResponse(const SipMessage &response, int64_t nowMs) {
    const int code = response.statusCode();
    // Provisional answers, answers to an earlier CSeq and anything after acceptance are dropped.
    // Acceptance may have come from an early NOTIFY, in which case the 202 that follows changes
    // nothing here.
    if (m_over || response.cseqMethod() != "REFER" || response.cseqNumber() != int(m_cseq) || code < 200 ||
        m_accepted)
        return;
    if (code < 300) {
        m_accepted = true;
        m_auth.succeeded();
        m_notifyDueMs = nowMs + kNotifyTimeoutMs;
        return;
    }
    auto account = m_account.lock();
    const auto context = account ? contextOf(*account, nowMs) : std::nullopt;
    // A challenge is answered only while the account can still send and m_auth finds an answer to
    // give; otherwise the 401 or 407 is reported as a refusal like any other code.
    if ((code == 401 || code == 407) && context &&
        m_auth.take(response, context->keyring) == ChallengeAnswer::Outcome::Answer) {
        sendRequest();
        return;
    }
    finish(false, "the focus refused the request: " + std::to_string(code) + ' ' + response.reasonPhrase());
}

void FocusReferral::handleRequestFailed(const SipMessage &request) {
    if (!m_over && !m_accepted && request.cseqNumber() == int(m_cseq))
        finish(false, "the focus did not answer the request");
}

void FocusReferral::handleRequest(const SipMessage &request, int64_t nowMs) {
    auto core = m_core.lock();
    if (!core)
        return;
    Engine &engine = core->engine();
    // Only the notifications of this REFER, to our tag, while its subscription lasts (RFC 3515
    // section 2.4.4; RFC 6665 section 4.1.3).
    const bool ours = request.method() == "NOTIFY" && SipMessage::tagOf(request.header("To")) == m_fromTag &&
                      firstToken(request.header("Event")) == "refer" &&
                      (m_remoteTag.empty() || SipMessage::tagOf(request.header("From")) == m_remoteTag);
    if (!ours) {
        engine.sendResponse(SipMessage::response(request, 481, "Subscription Does Not Exist"));
        return;
    }
    // The first matching NOTIFY fixes the focus's tag; from then on a NOTIFY with another From tag
    // gets the 481 above.
    if (m_remoteTag.empty())
        m_remoteTag = SipMessage::tagOf(request.header("From"));
    engine.sendResponse(SipMessage::response(request, 200, "OK"));
    // A NOTIFY may come before the 202 (RFC 6665 section 4.1.2.4): the REFER was accepted.
    m_accepted = true;
    // The progress is judged before the subscription state. With a 486 and "terminated" in one
    // NOTIFY, the failure is told first and the later finish(true) finds m_told set. A 180 matches
    // neither branch and only extends the wait.
    const int progress = InviteSession::referProgress(request);
    if (progress >= 200 && progress < 300)
        finish(true, {});
    else if (progress >= 300)
        finish(false, "the participant's session failed: " + std::to_string(progress));
    if (firstToken(request.header("Subscription-State")) == "terminated")
        finish(true, {}); // ended without a failure told
    else if (!m_over)
        m_notifyDueMs = nowMs + kNotifyTimeoutMs;
}

void FocusReferral::tick(int64_t nowMs) {
    // Ends the wait without calling m_outcome; setting m_told keeps a later notification from
    // telling one. With a 202 taken at 10000 ms the deadline is 42000, and each NOTIFY that leaves
    // the exchange open moves it to 32000 ms after itself.
    if (!m_over && m_notifyDueMs >= 0 && nowMs >= m_notifyDueMs) {
        logReferral(LogLevel::Message, "no final notification of a request to the focus: it is over");
        m_over = true;
        m_told = true;
        m_notifyDueMs = -1;
    }
}

} // namespace tavrel
