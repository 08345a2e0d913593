// How requests move from server to server of their next hop (RFC 3263 section 4.3) and what
// each server did is kept (TargetVerdicts); under libre's loop lock.
#include "sdk/engine/libre/LibreEngineClient.h"

#include "sdk/engine/libre/LibreConnectionWatch.h"
#include "sdk/engine/libre/LibreLog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace tavrel {

namespace {
// A server of a next hop: transport, address and port.
std::string targetName(enum sip_transp tp, const struct sa *destination) {
    char address[64] = {};
    sa_ntop(destination, address, sizeof address);
    return std::string(sip_transp_name(tp)) + ' ' + address + ':' + std::to_string(sa_port(destination));
}

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What onSendRequest returns for a server passed over: libre then tries the next one.
constexpr int kPassedOver = EHOSTUNREACH;

} // namespace

int LibreEngine::passOver(ClientTransaction &client, int transport, const struct sa *destination) {
    const auto tp = static_cast<enum sip_transp>(transport);
    const int64_t now = steadyMs();
    if (!client.target.empty()) {
        // libre moves on to the next server of the list: the last one failed the request
        // (refused the connection, timed out, or answered 503).
        if (!m_verdicts.isUnavailable(client.target, now))
            m_verdicts.failed(client.target, now);
        client.failedTargets.push_back(client.target);
        client.target.clear();
    }
    const std::string target = targetName(tp, destination);
    if (std::find(client.failedTargets.begin(), client.failedTargets.end(), target) != client.failedTargets.end())
        return kPassedOver;
    if (m_verdicts.isUnavailable(target, now)) {
        client.skippedUnavailable = true;
        return kPassedOver;
    }
    if (!client.lastResort && m_verdicts.hasFailed(target, now)) {
        client.skippedFailed = true;
        return kPassedOver;
    }
    client.target = target;
    client.connectionClosed = false;
    return 0;
}

void LibreEngine::failedAt(ClientTransaction &client) {
    if (!client.target.empty())
        m_verdicts.failed(client.target, steadyMs());
}

void LibreEngine::failOver(ClientTransaction &client, bool connectionClosed) {
    m_connections->forget(&client);
    if (!client.target.empty()) {
        m_verdicts.failed(client.target, steadyMs());
        client.failedTargets.push_back(client.target);
        client.target.clear();
    }
    client.connectionClosed = connectionClosed;
    // libre calls no handler of a request released before its end.
    if (client.request)
        mem_deref(client.request);
    client.request = nullptr;
    resend(client);
}

void LibreEngine::unsent(ClientTransaction &client) {
    if (client.skippedFailed && !client.lastResort) {
        // Every server left failed other requests lately: tried after all, rather than none.
        client.lastResort = true;
        resend(client);
        return;
    }
    client.done = true;
    if (client.skippedUnavailable) {
        // Each server left asked for no request until its Retry-After: the request is answered
        // here as they would answer it (RFC 3261 section 21.5.4).
        SipMessage unavailable = SipMessage::response(client.message, 503, "Service Unavailable");
        unavailable.addHeader("Retry-After", std::to_string(std::max(1, m_verdicts.secondsUntilAvailable(steadyMs()))));
        LibreLog::write(LogLevel::Warning, client.message.method() + " not sent: every server of " +
                                               client.hop.host + " asked to wait");
        queue(EngineEvent{MessageReceived{unavailable}});
        return;
    }
    LibreLog::write(LogLevel::Warning, client.message.method() + " failed: no server of " + client.hop.host +
                                           " left to try");
    queue(EngineEvent{RequestFailed{client.message, false, client.connectionClosed}});
}

void LibreEngine::serverUnavailable(const SipMessage &response) {
    const int seconds = std::atoi(response.header("Retry-After").c_str());
    if (seconds <= 0)
        return;
    for (const auto &client : m_clients)
        if (!client->done && !client->target.empty() && client->message.callId() == response.callId() &&
            client->message.cseqNumber() == response.cseqNumber() && client->message.method() == response.cseqMethod()) {
            LibreLog::write(LogLevel::Message, client->target + " asked for no request for " + std::to_string(seconds) + " s");
            m_verdicts.unavailable(client->target, steadyMs() + int64_t(seconds) * 1000);
        }
}

void LibreEngine::unreachable(const struct sa *destination) {
    const std::string target = targetName(SIP_TRANSP_UDP, destination);
    std::vector<ClientTransaction *> failed;
    for (const auto &client : m_clients)
        if (!client->done && client->target == target)
            failed.push_back(client.get());
    for (auto *client : failed) {
        // RFC 3261 section 18.4: an ICMP error is a transport failure, not something to wait
        // out until Timer B or F.
        LibreLog::write(LogLevel::Warning, client->message.method() + " " + std::to_string(client->message.cseqNumber()) +
                                               ": " + target + " is unreachable; trying the next server");
        failOver(*client, false);
    }
}

} // namespace tavrel
