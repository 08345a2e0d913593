/*
 * Runs a two-timer cycle on one connection, known by the id LibrePreDecoder gives for the peer.
 * Each due ping notes how many line breaks have come in, sends the ping, then arms the pong check
 * and the next ping; the pong check compares the count again. Each failure ends in fail(), which
 * stops both timers.
 */
#include "sdk/engine/libre/LibreFlowPinger.h"

#include "sdk/engine/libre/LibrePreDecoder.h"

#include <algorithm>
#include <cerrno>

namespace tavrel {

namespace {
// RFC 5626 section 4.4.1: the pong is awaited 10 s at most.
constexpr uint64_t kPongWaitMs = 10000;

// 80 to 100 % of the interval, at random (section 4.4.1), as libre spreads its own.
uint64_t pingWaitMs(uint32_t intervalSeconds) {
    // Seconds times per mille gives milliseconds: 10 s becomes 8000 to 10000 ms, the 201 making
    // both ends reachable.
    return uint64_t(intervalSeconds) * (800 + rand_u16() % 201);
}
} // namespace

std::unique_ptr<LibreFlowPinger> LibreFlowPinger::start(const struct sa *peer, uint32_t intervalSeconds, Lost lost,
                                                        void *arg) {
    const uint64_t connection = LibrePreDecoder::connectionTo(peer);
    if (!connection || intervalSeconds == 0)
        return nullptr;
    std::unique_ptr<LibreFlowPinger> pinger(new LibreFlowPinger());
    pinger->m_connection = connection;
    pinger->m_intervalSeconds = intervalSeconds;
    pinger->m_lost = lost;
    pinger->m_arg = arg;
    tmr_init(&pinger->m_ping);
    tmr_init(&pinger->m_pong);
    tmr_start(&pinger->m_ping, pingWaitMs(intervalSeconds), &LibreFlowPinger::onPingDue, pinger.get());
    return pinger;
}

LibreFlowPinger::~LibreFlowPinger() {
    tmr_cancel(&m_ping);
    tmr_cancel(&m_pong);
}

void LibreFlowPinger::onPingDue(void *arg) {
    auto *self = static_cast<LibreFlowPinger *>(arg);
    if (!LibrePreDecoder::open(self->m_connection)) {
        self->fail(ECONNRESET);
        return;
    }
    // Read before the ping goes out, so that its answer counts as new.
    self->m_lineBreaksAtPing = LibrePreDecoder::lineBreaksReceived(self->m_connection);
    if (!LibrePreDecoder::ping(self->m_connection)) {
        self->fail(EPIPE);
        return;
    }
    // An interval of 5 s gives 4000 ms; from 13 s on the 10 s cap applies.
    const uint64_t pongWaitMs = std::min<uint64_t>(kPongWaitMs, self->m_intervalSeconds * 800ULL);
    tmr_start(&self->m_pong, pongWaitMs, &LibreFlowPinger::onPongDue, self);
    tmr_start(&self->m_ping, pingWaitMs(self->m_intervalSeconds), &LibreFlowPinger::onPingDue, self);
}

void LibreFlowPinger::onPongDue(void *arg) {
    auto *self = static_cast<LibreFlowPinger *>(arg);
    if (LibrePreDecoder::lineBreaksReceived(self->m_connection) > self->m_lineBreaksAtPing)
        return;
    LibrePreDecoder::shut(self->m_connection);
    self->fail(ETIMEDOUT);
}

void LibreFlowPinger::fail(int err) {
    if (m_failed)
        return;
    m_failed = true;
    tmr_cancel(&m_ping);
    tmr_cancel(&m_pong);
    // Comes last: neither this method nor its callers touch a member afterwards, so the callback
    // may destroy the pinger.
    m_lost(err, m_arg);
}

} // namespace tavrel
