#include "sdk/engine/SubscriptionSession.h"

#include "sdk/Address.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/AsciiText.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/RandomToken.h"

#include <algorithm>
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

void logSubscription(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, text);
}

} // namespace

SubscriptionSession::SubscriptionSession(std::string event, std::string accept)
    : m_event(std::move(event)), m_accept(std::move(accept)) {}

void SubscriptionSession::subscribe(const Context &context, const std::string &targetUri) {
    if (!m_target.empty())
        unsubscribe(context);
    if (targetUri.empty())
        return;
    m_target = targetUri;
    m_remoteTarget = targetUri;
    m_callId = randomHex(20);
    m_fromTag = randomHex(10);
    m_remoteTag.clear();
    m_routeSet.clear();
    m_routeSetFixed = false;
    m_auth.reset();
    m_resubscribeAtMs = -1;
    send(context, kExpires);
}

void SubscriptionSession::refresh(const Context &context) {
    if (m_pendingCSeq != 0)
        return;
    if (isAccepted()) {
        m_refreshAtMs = -1;
        send(context, kExpires);
        return;
    }
    if (m_target.empty())
        return;
    const std::string target = m_target;
    m_target.clear();
    subscribe(context, target);
}

void SubscriptionSession::unsubscribe(const Context &context) {
    if (!m_callId.empty() && isAccepted() && m_pendingCSeq == 0)
        send(context, 0);
    clear();
}

void SubscriptionSession::forget() {
    clear();
}

void SubscriptionSession::clear() {
    m_target.clear();
    m_remoteTarget.clear();
    m_callId.clear();
    m_remoteTag.clear();
    m_routeSet.clear();
    m_routeSetFixed = false;
    m_pendingCSeq = 0;
    m_refreshAtMs = -1;
    m_resubscribeAtMs = -1;
    m_auth.reset();
}

void SubscriptionSession::fixRouteSet(const SipMessage &message, bool reversed) {
    if (m_routeSetFixed)
        return;
    m_routeSet.clear();
    for (const auto &header : message.headers("Record-Route"))
        for (const auto &value : SipMessage::listValues(header))
            if (const auto route = Address::parse(value))
                m_routeSet.push_back(route->asStringUriOnly());
    if (reversed)
        std::reverse(m_routeSet.begin(), m_routeSet.end());
    m_routeSetFixed = true;
}

void SubscriptionSession::refreshWithin(int64_t nowMs, int expiresSeconds) {
    // At 90 % of the time granted, and never more often than once a second.
    const int64_t at = nowMs + std::max<int64_t>(1000, int64_t(expiresSeconds) * 900);
    if (m_refreshAtMs < 0 || at < m_refreshAtMs)
        m_refreshAtMs = at;
}

void SubscriptionSession::send(const Context &context, int expires) {
    const std::string requestUri = m_remoteTarget.empty() ? m_target : m_remoteTarget;
    const auto to = Address::parse(m_target);
    std::string toText = '<' + (to ? to->asStringUriOnly() : m_target) + '>';
    if (!m_remoteTag.empty())
        toText += ";tag=" + m_remoteTag;
    OutOfDialogRequest::Sender sender = context.sender;
    if (m_routeSetFixed)
        sender.routes = m_routeSet;
    std::string contactUri;
    SipMessage request = OutOfDialogRequest::build(context.engine, sender, "SUBSCRIBE", requestUri, toText, m_callId,
                                                   m_fromTag, ++m_cseq, contactUri);
    request.addHeader("Contact", '<' + contactUri + '>');
    request.addHeader("Event", m_event);
    request.addHeader("Accept", m_accept);
    request.addHeader("Expires", std::to_string(expires));
    request.addHeader("User-Agent", context.userAgent);
    m_auth.authorize(request, context.keyring);
    if (expires > 0) {
        m_pendingCSeq = m_cseq;
        m_pendingExpires = expires;
    }
    context.engine.sendRequest(request);
}

void SubscriptionSession::handleResponse(const Context &context, const SipMessage &response) {
    const int code = response.statusCode();
    if (m_pendingCSeq == 0 || response.callId() != m_callId || response.cseqNumber() != int(m_pendingCSeq) ||
        code < 200)
        return;
    m_pendingCSeq = 0;
    if (code < 300) {
        m_auth.succeeded();
        if (m_remoteTag.empty())
            m_remoteTag = SipMessage::tagOf(response.header("To"));
        if (const auto contact = Address::parse(response.header("Contact")))
            m_remoteTarget = contact->asStringUriOnly();
        fixRouteSet(response, true);
        const std::string granted = response.header("Expires");
        const int expires = granted.empty() ? m_pendingExpires : std::atoi(granted.c_str());
        m_refreshAtMs = -1;
        refreshWithin(context.nowMs, expires);
        logSubscription(LogLevel::Message,
                        "Subscription to " + m_event + " accepted for " + std::to_string(expires) + " s");
        return;
    }
    if ((code == 401 || code == 407) &&
        m_auth.take(response, context.keyring) == ChallengeAnswer::Outcome::Answer) {
        send(context, m_pendingExpires);
        return;
    }
    logSubscription(LogLevel::Warning, "Subscription to " + m_event + " refused: " + std::to_string(code) + ' ' +
                               response.reasonPhrase());
    clear();
}

void SubscriptionSession::handleRequestFailed(const SipMessage &request) {
    if (m_pendingCSeq == 0 || request.callId() != m_callId || request.cseqNumber() != int(m_pendingCSeq))
        return;
    logSubscription(LogLevel::Warning, "Subscription to " + m_event + " got no answer");
    clear();
}

std::optional<std::string> SubscriptionSession::handleRequest(Engine &engine, const SipMessage &request,
                                                              int64_t nowMs) {
    // Only the notifier of our own dialog speaks for the resource (RFC 6665 section 4.1.3).
    const std::string fromTag = SipMessage::tagOf(request.header("From"));
    const bool ours = request.method() == "NOTIFY" && owns(request.callId()) &&
                      SipMessage::tagOf(request.header("To")) == m_fromTag &&
                      (m_remoteTag.empty() || fromTag == m_remoteTag);
    if (!ours) {
        engine.sendResponse(SipMessage::response(request, 481, "Subscription Does Not Exist"));
        return std::nullopt;
    }
    if (tokenOf(request.header("Event")) != lowerAscii(m_event)) {
        engine.sendResponse(SipMessage::response(request, 489, "Bad Event"));
        return std::nullopt;
    }
    // A NOTIFY may come before the 2xx (section 4.1.2.4): it makes the dialog then. Its route
    // set only when it was record-routed: proxies commonly record-route the SUBSCRIBE alone, so
    // a NOTIFY that overtook the 2xx without Record-Route leaves the route set to the 2xx
    // (else every refresh would bypass those proxies).
    if (m_remoteTag.empty())
        m_remoteTag = fromTag;
    if (!request.headers("Record-Route").empty())
        fixRouteSet(request, false);
    if (const auto contact = Address::parse(request.header("Contact")))
        m_remoteTarget = contact->asStringUriOnly();
    engine.sendResponse(SipMessage::response(request, 200, "OK"));

    const std::string state = request.header("Subscription-State");
    const std::string token = tokenOf(state);
    if (token == "terminated") {
        const std::string reason = lowerAscii(parameterOf(state, "reason"));
        const std::string retryAfter = parameterOf(state, "retry-after");
        const std::string target = m_target;
        clear();
        if (reason != "rejected" && reason != "noresource" && reason != "invariant") {
            m_target = target; // kept to subscribe again
            m_resubscribeAtMs =
                nowMs + (retryAfter.empty() ? kRetryAfterMs : int64_t(std::atoi(retryAfter.c_str())) * 1000);
        }
    } else if ((token == "active" || token == "pending") && m_pendingCSeq == 0) {
        // The notifier may shorten the subscription (section 4.1.2.3).
        const std::string expires = parameterOf(state, "expires");
        if (!expires.empty())
            refreshWithin(nowMs, std::atoi(expires.c_str()));
    }
    return request.body();
}

int64_t SubscriptionSession::nextTimerMs() const {
    const int64_t refresh = m_pendingCSeq == 0 ? m_refreshAtMs : -1;
    if (m_resubscribeAtMs < 0 || refresh < 0)
        return std::max(m_resubscribeAtMs, refresh);
    return std::min(m_resubscribeAtMs, refresh);
}

void SubscriptionSession::tick(const Context &context) {
    if (m_resubscribeAtMs >= 0 && context.nowMs >= m_resubscribeAtMs) {
        const std::string target = m_target;
        m_target.clear();
        subscribe(context, target);
        return;
    }
    if (m_refreshAtMs >= 0 && m_pendingCSeq == 0 && context.nowMs >= m_refreshAtMs) {
        m_refreshAtMs = -1;
        send(context, kExpires);
    }
}

} // namespace tavrel
