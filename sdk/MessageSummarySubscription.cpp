#include "sdk/MessageSummarySubscription.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/Account.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/MessageWaitingIndication.h"
#include "sdk/engine/MessageSummary.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/SipMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tavrel {

namespace {

// The value of a ";name=value" parameter of a header such as Subscription-State; empty when absent.
std::string parameterOf(const std::string &header, const std::string &name) {
    const std::string text = lowerAscii(header);
    size_t pos = 0;
    while ((pos = text.find(';', pos)) != std::string::npos) {
        ++pos;
        const size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string::npos)
            break;
        if (text.compare(start, name.size(), name) == 0) {
            size_t at = text.find_first_not_of(" \t", start + name.size());
            if (at != std::string::npos && text[at] == '=') {
                at = text.find_first_not_of(" \t", at + 1);
                const size_t end = at == std::string::npos ? text.size() : text.find_first_of("; \t", at);
                return at == std::string::npos ? std::string() : header.substr(at, end - at);
            }
        }
    }
    return {};
}

// The first token of a header value, before any parameter, in lower case.
std::string tokenOf(const std::string &header) {
    std::string token = header.substr(0, header.find(';'));
    token.erase(0, token.find_first_not_of(" \t"));
    token.erase(token.find_last_not_of(" \t") + 1);
    return lowerAscii(token);
}

void log(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, text);
}

} // namespace

void MessageSummarySubscription::subscribe(const std::string &targetUri) {
    if (!m_target.empty())
        unsubscribe();
    if (targetUri.empty())
        return;
    m_target = targetUri;
    m_remoteTarget = targetUri;
    m_callId = randomHex(20);
    m_fromTag = randomHex(10);
    m_remoteTag.clear();
    m_challenge.reset();
    m_resubscribeAtMs = -1;
    send(kExpires);
}

void MessageSummarySubscription::unsubscribe() {
    // Withdrawn only once the server has accepted it: a SUBSCRIBE in flight is simply left
    // to expire with its dialog forgotten.
    if (!m_callId.empty() && m_refreshAtMs >= 0 && m_pendingCSeq == 0)
        send(0);
    clear();
}

void MessageSummarySubscription::forget() {
    clear();
}

void MessageSummarySubscription::clear() {
    m_target.clear();
    m_remoteTarget.clear();
    m_callId.clear();
    m_remoteTag.clear();
    m_pendingCSeq = 0;
    m_refreshAtMs = -1;
    m_resubscribeAtMs = -1;
    m_challenge.reset();
}

void MessageSummarySubscription::send(int expires) {
    auto core = m_account.getCore();
    if (!core || !m_account.m_params || !m_account.m_params->getIdentityAddress())
        return;
    const std::string requestUri = m_remoteTarget.empty() ? m_target : m_remoteTarget;
    auto to = Address::parse(m_target);
    std::string toText = to ? '<' + to->asStringUriOnly() + '>' : '<' + m_target + '>';
    if (!m_remoteTag.empty())
        toText += ";tag=" + m_remoteTag;
    std::string contactUri;
    SipMessage request =
        m_account.newRequest("SUBSCRIBE", requestUri, toText, m_callId, m_fromTag, ++m_cseq, contactUri);
    request.addHeader("Contact", '<' + contactUri + '>');
    request.addHeader("Event", "message-summary");
    request.addHeader("Accept", "application/simple-message-summary");
    request.addHeader("Expires", std::to_string(expires));
    request.addHeader("User-Agent", core->getUserAgent());
    if (m_challenge) {
        if (const auto credential = m_account.credentialFor(*m_challenge))
            request.addHeader(m_proxyChallenge ? "Proxy-Authorization" : "Authorization",
                              Account::digestAnswer(*m_challenge, *credential, "SUBSCRIBE", requestUri, ++m_nc));
    }
    if (expires > 0) {
        m_pendingCSeq = m_cseq;
        m_pendingExpires = expires;
    }
    core->engine().sendRequest(request);
}

void MessageSummarySubscription::handleResponse(const SipMessage &response, int64_t nowMs) {
    const int code = response.statusCode();
    if (m_pendingCSeq == 0 || response.cseqNumber() != int(m_pendingCSeq) || code < 200)
        return;
    m_pendingCSeq = 0;
    if (code < 300) {
        m_challengeAnswered = false;
        if (m_remoteTag.empty())
            m_remoteTag = SipMessage::tagOf(response.header("To"));
        if (const auto contact = Address::parse(response.header("Contact")))
            m_remoteTarget = contact->asStringUriOnly();
        const std::string granted = response.header("Expires");
        const int expires = granted.empty() ? m_pendingExpires : std::atoi(granted.c_str());
        m_refreshAtMs = nowMs + std::max<int64_t>(1000, int64_t(expires) * 900);
        return;
    }
    if ((code == 401 || code == 407) && !m_challengeAnswered) {
        const bool proxy = code == 407;
        auto challenge = DigestAuth::parseChallenge(response.header(proxy ? "Proxy-Authenticate" : "WWW-Authenticate"));
        if (challenge && DigestAuth::supported(challenge->algorithm) && m_account.credentialFor(*challenge)) {
            m_challenge = challenge;
            m_proxyChallenge = proxy;
            m_nc = 0;
            m_challengeAnswered = true;
            send(m_pendingExpires);
            return;
        }
    }
    log(LogLevel::Warning, "Message-waiting subscription refused: " + std::to_string(code) + ' ' +
                               response.reasonPhrase());
    m_challengeAnswered = false;
    clear();
}

void MessageSummarySubscription::handleRequestFailed(const SipMessage &request) {
    if (m_pendingCSeq == 0 || request.cseqNumber() != int(m_pendingCSeq))
        return;
    log(LogLevel::Warning, "Message-waiting subscription got no answer");
    clear();
}

void MessageSummarySubscription::handleRequest(const SipMessage &request, int64_t nowMs) {
    auto core = m_account.getCore();
    if (!core)
        return;
    // Only the notifier of our own dialog speaks for the mailbox (RFC 6665 section 4.1.3).
    const std::string fromTag = SipMessage::tagOf(request.header("From"));
    const bool ours = request.method() == "NOTIFY" && SipMessage::tagOf(request.header("To")) == m_fromTag &&
                      (m_remoteTag.empty() || fromTag == m_remoteTag);
    if (!ours) {
        core->engine().sendResponse(SipMessage::response(request, 481, "Subscription Does Not Exist"));
        return;
    }
    if (tokenOf(request.header("Event")) != "message-summary") {
        core->engine().sendResponse(SipMessage::response(request, 489, "Bad Event"));
        return;
    }
    if (m_remoteTag.empty())
        m_remoteTag = fromTag;
    if (const auto contact = Address::parse(request.header("Contact")))
        m_remoteTarget = contact->asStringUriOnly();
    core->engine().sendResponse(SipMessage::response(request, 200, "OK"));

    if (!request.body().empty()) {
        if (const auto summary = MessageSummary::parse(request.body())) {
            std::list<std::shared_ptr<MessageWaitingIndicationSummary>> summaries;
            for (const auto &counts : summary->counts)
                summaries.push_back(MessageWaitingIndicationSummary::create(
                    counts.contextClass, counts.newMessages, counts.newUrgent, counts.oldMessages, counts.oldUrgent));
            auto address = Address::parse(summary->account);
            if (!address && m_account.m_params && m_account.m_params->getIdentityAddress())
                address = m_account.m_params->getIdentityAddress()->clone();
            m_account.reportMessageWaiting(MessageWaitingIndication::create(summary->waiting, summaries, address));
        } else {
            log(LogLevel::Warning, "Message-waiting notification with an unreadable summary ignored");
        }
    }

    const std::string state = request.header("Subscription-State");
    if (tokenOf(state) == "terminated") {
        const std::string reason = lowerAscii(parameterOf(state, "reason"));
        const std::string target = m_target;
        const std::string retryAfter = parameterOf(state, "retry-after");
        clear();
        if (reason != "rejected" && reason != "noresource") {
            m_target = target; // kept to subscribe again
            m_resubscribeAtMs = nowMs + (retryAfter.empty() ? 30000 : int64_t(std::atoi(retryAfter.c_str())) * 1000);
        }
    }
}

void MessageSummarySubscription::tick(int64_t nowMs) {
    if (m_resubscribeAtMs >= 0 && nowMs >= m_resubscribeAtMs) {
        const std::string target = m_target;
        m_target.clear();
        subscribe(target);
        return;
    }
    if (m_refreshAtMs >= 0 && m_pendingCSeq == 0 && nowMs >= m_refreshAtMs) {
        m_refreshAtMs = -1;
        m_challengeAnswered = false;
        send(kExpires);
    }
}

} // namespace tavrel
