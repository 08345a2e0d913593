// Keeps a registration's TCP or TLS flow alive with CRLF pings at an interval libre refuses;
// libre's loop thread (under its lock).
#pragma once

#include "sdk/engine/libre/LibreHeaders.h"

#include <cstdint>
#include <memory>

namespace tavrel {

// RFC 5626 section 4.4.1: a ping every 80 to 100 % of the registrar's Flow-Timer, the flow
// failed when no pong comes. libre's own keep-alive raises any interval below 20 s to 20 s and
// waits 10 s for the pong; for a shorter Flow-Timer this one pings on the screened connection
// (LibrePreDecoder) and waits for the pong no longer than 80 % of the interval, so that a
// ping's wait ends before the next ping is due. A connection that closes, or a pong that does
// not come (the connection is then shut), is reported once through lost.
class LibreFlowPinger {
public:
    using Lost = void (*)(int err, void *arg);
    // Null when no screened connection goes to the peer.
    static std::unique_ptr<LibreFlowPinger> start(const struct sa *peer, uint32_t intervalSeconds, Lost lost,
                                                  void *arg);
    ~LibreFlowPinger();
    LibreFlowPinger(const LibreFlowPinger &) = delete;
    LibreFlowPinger &operator=(const LibreFlowPinger &) = delete;

    // libre's keep-alive leaves intervals from this one on as they are.
    static constexpr uint32_t kLibreShortest = 20;

private:
    LibreFlowPinger() = default;
    static void onPingDue(void *arg);
    static void onPongDue(void *arg);
    void fail(int err);

    uint64_t m_connection = 0;
    uint32_t m_intervalSeconds = 0;
    uint64_t m_lineBreaksAtPing = 0;
    Lost m_lost = nullptr;
    void *m_arg = nullptr;
    bool m_failed = false;
    struct tmr m_ping {};
    struct tmr m_pong {};
};

} // namespace tavrel
