#include "sdk/engine/SimulatedEngine.h"

namespace tavrel {

SimulatedEngine::SimulatedEngine(std::shared_ptr<SimulatedNetwork> network)
    : m_network(std::move(network)), m_lastReachable(m_network->isReachable()) {}

void SimulatedEngine::sendRequest(const SipMessage &request) {
    logMessage(true, request);
    const int64_t now = m_clock->nowMs();
    if (!m_network->isReachable()) {
        m_inbox.push_back({now, RequestFailed{request, false}});
        return;
    }
    const auto answers = m_network->deliver(request, now);
    // ACK is answered by nothing and has no transaction of its own.
    if (request.method() == "ACK")
        return;
    // An INVITE transaction times out only before any answer: a provisional one moves it to
    // Proceeding, where the caller waits for the callee as long as it rings (RFC 3261
    // section 17.1.1.2).
    const bool invite = request.method() == "INVITE";
    bool final = false;
    for (const auto &answer : answers) {
        m_inbox.push_back({now, MessageReceived{answer}});
        final = final || answer.statusCode() >= 200 || (invite && answer.statusCode() >= 100);
    }
    if (!final)
        m_outstanding.push_back({request, now + kTransactionTimeoutMs});
}

void SimulatedEngine::sendResponse(const SipMessage &response) {
    logMessage(true, response);
    if (m_network->isReachable())
        m_network->deliverResponse(response, m_clock->nowMs());
}

void SimulatedEngine::sendDtmf(const std::string &callId, char digit, bool inBand) {
    if (m_network->isReachable())
        m_network->deliverDtmf(callId, digit, inBand);
}

void SimulatedEngine::poll(std::vector<EngineEvent> &events) {
    const int64_t now = m_clock->nowMs();
    const bool reachable = m_network->isReachable();
    if (reachable != m_lastReachable) {
        m_lastReachable = reachable;
        m_inbox.push_back({now, ReachabilityChanged{reachable}});
        if (!reachable) {
            // Transactions in flight die with the network.
            for (const auto &out : m_outstanding)
                m_inbox.push_back({now, RequestFailed{out.request, false}});
            m_outstanding.clear();
        }
    }
    for (auto it = m_outstanding.begin(); it != m_outstanding.end();) {
        if (it->deadlineMs <= now) {
            m_inbox.push_back({now, RequestFailed{it->request, true}});
            it = m_outstanding.erase(it);
        } else {
            ++it;
        }
    }
    // What the parties of the network sent by now, in the order they sent it.
    for (auto &item : m_network->takeClientBound(now)) {
        if (item.message)
            m_inbox.push_back({now, MessageReceived{*item.message}});
        else
            m_inbox.push_back({now, DtmfReceived{item.callId, item.digit}});
    }
    while (!m_inbox.empty() && m_inbox.front().dueMs <= now) {
        EngineEvent event = std::move(m_inbox.front().event);
        m_inbox.pop_front();
        if (const auto *received = std::get_if<MessageReceived>(&event))
            logMessage(false, received->message);
        events.push_back(std::move(event));
    }
}

} // namespace tavrel
