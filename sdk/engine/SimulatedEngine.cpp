#include "sdk/engine/SimulatedEngine.h"

#include "sdk/Address.h"
#include "sdk/TlsCertificateCheck.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace tavrel {

namespace {

// SHA-256 of the DER SubjectPublicKeyInfo of a DER certificate, raw bytes; empty when the
// bytes are no certificate.
std::string derSpkiSha256(const std::string &der) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.data());
    X509 *certificate = d2i_X509(nullptr, &bytes, long(der.size()));
    if (!certificate)
        return {};
    std::string digest;
    unsigned char *spki = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &spki);
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int hashLength = 0;
    if (length > 0 && EVP_Digest(spki, size_t(length), hash, &hashLength, EVP_sha256(), nullptr) == 1)
        digest.assign(reinterpret_cast<const char *>(hash), hashLength);
    OPENSSL_free(spki);
    X509_free(certificate);
    return digest;
}

} // namespace

// The first hop of a request is its first Route, else its request URI. A TLS server of the
// network there must pass the certificate check, as a handshake of the real engine does.
bool SimulatedEngine::tlsRefused(const SipMessage &request) const {
    const auto routes = SipMessage::listValues(request.header("Route"));
    const auto hop = Address::parse(routes.empty() ? request.requestUri() : routes.front());
    if (!hop || hop->getTransport() != TransportType::Tls)
        return false;
    const int port = hop->getPort() ? hop->getPort() : 5061;
    const SimulatedNetwork::TlsServer *server = m_network->tlsServer(hop->getDomain(), port);
    if (!server || server->derChain.empty())
        return false;
    TlsPeer peer;
    peer.host = hop->getDomain();
    peer.port = port;
    peer.chainVerified = server->chainVerified;
    peer.hostNameMatches = server->hostNameMatches;
    peer.spkiSha256 = derSpkiSha256(server->derChain.front());
    return !TlsCertificateCheck::accept(peer);
}

SimulatedEngine::SimulatedEngine(std::shared_ptr<SimulatedNetwork> network)
    : m_network(std::move(network)), m_lastReachable(m_network->isReachable()) {
    m_network->setNudge([this] { wakeOwner(); });
}

SimulatedEngine::~SimulatedEngine() {
    // Tests keep the network after the core.
    m_network->setNudge(nullptr);
}

void SimulatedEngine::wakeOwner() {
    if (!m_wake || m_wakeAsked)
        return;
    m_wakeAsked = true;
    m_wake();
}

int64_t SimulatedEngine::msUntilDue() const {
    if (m_network->isReachable() != m_lastReachable)
        return 0;
    int64_t due = m_network->nextClientBoundMs();
    const auto consider = [&due](int64_t at) { due = due < 0 ? at : std::min(due, at); };
    for (const auto &pending : m_inbox)
        consider(pending.dueMs);
    for (const auto &out : m_outstanding)
        consider(out.deadlineMs);
    if (due < 0)
        return -1;
    return std::max<int64_t>(0, due - m_clock->nowMs());
}

void SimulatedEngine::sendRequest(const SipMessage &request) {
    logMessage(true, request);
    const int64_t now = m_clock->nowMs();
    if (!m_network->isReachable() || tlsRefused(request)) {
        m_inbox.push_back({now, RequestFailed{request, false}});
        wakeOwner();
        return;
    }
    const auto answers = m_network->deliver(request, now);
    if (m_network->lastLostWithConnection()) {
        m_inbox.push_back({now, RequestFailed{request, false, true}});
        wakeOwner();
        return;
    }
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
    if (!answers.empty())
        wakeOwner();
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

bool SimulatedEngine::sendTelephoneEvent(const std::string &callId, char digit) {
    if (!m_network->isReachable())
        return false;
    m_network->deliverDtmf(callId, digit, false);
    return true;
}

void SimulatedEngine::poll(std::vector<EngineEvent> &events) {
    m_wakeAsked = false;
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

namespace tavrel {
std::shared_ptr<VideoPattern> SimulatedEngine::videoSource(const std::string &name) {
    auto &source = m_videoSources[name];
    if (!source)
        source = std::make_shared<VideoPattern>(name);
    return source;
}
} // namespace tavrel
