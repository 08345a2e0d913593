// How a real engine binds and verifies, and the factory that makes one; any thread.
#pragma once

#include <memory>
#include <string>

namespace tavrel {

class Engine;

// Free of libre's headers, so that the factory and tests can choose the options.
struct LibreEngineOptions {
    std::string bindAddress;             // empty: the host's default source address
    int udpPort = 0, tcpPort = 0, tlsPort = 0; // 0 off, -1 any free port
    std::string caFile;                  // empty: the system's trust store
    bool verifyCertificates = true;
    bool verifyHostName = true;
    std::string userAgent = "rururarezov";
    // RFC 3261's T1 (the round-trip estimate) for our 2xx retransmissions and the wait for
    // their ACK (64*T1); T2 stays 4 s. Only a network with a known short round trip lowers it.
    int t1Ms = 500;
    // Seconds between keep-alives on the flow a registration went over (RFC 5626 section 4.4:
    // CRLF pings on TCP and TLS, STUN on UDP where the registrar supports outbound); 0: the
    // registrar's Flow-Timer, else 120 s (TCP, TLS) or 25 s (UDP). A flow whose keep-alive goes
    // unanswered or whose connection closes is reported, and the account registers again at once.
    int keepAliveSeconds = 0;
};

// A real engine with the options (LibreEngine::create); null, with a log line, when the stack
// or no transport can start.
std::unique_ptr<Engine> createLibreEngine(const LibreEngineOptions &options);

} // namespace tavrel
