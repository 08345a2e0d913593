// Watches the connection each of our requests went out on until the request hears an answer;
// libre's loop thread (under its lock).
#pragma once

#include "sdk/engine/libre/LibreHeaders.h"

#include <cstdint>
#include <functional>
#include <list>

namespace tavrel {

// libre 1.1.0 tells a client transaction of a closed connection only while its request still
// waits in the connection's queue (a TLS handshake): once the request was written, the
// connection closing (the peer ending an idle one as the request arrived) leaves the
// transaction waiting for Timer F, 32 s over TCP and TLS, where nothing is retransmitted. A
// request written on a connection that then closes before any answer came over it is reported
// here once, as soon as the connection is seen gone (within a tick).
class LibreConnectionWatch {
public:
    using Closed = std::function<void(const void *request)>;
    explicit LibreConnectionWatch(Closed closed);
    ~LibreConnectionWatch();
    LibreConnectionWatch(const LibreConnectionWatch &) = delete;
    LibreConnectionWatch &operator=(const LibreConnectionWatch &) = delete;

    // The request (any key) goes over a connection to the destination now: libre makes or
    // finds that connection in this step.
    void sent(const void *request, const struct sa *destination);
    // The request heard an answer, or is over: no longer watched.
    void forget(const void *request);

    static constexpr uint64_t kTickMs = 100;

private:
    struct Watched {
        const void *request = nullptr;
        struct sa destination {};
        uint64_t connection = 0; // the screened connection; 0 until found
    };
    static void onTick(void *arg);
    void tick();

    Closed m_closed;
    std::list<Watched> m_watched;
    struct tmr m_timer {};
};

} // namespace tavrel
