// What the real engine keeps of each request it sends: its next hop and its transaction in
// libre's hands; libre's loop thread (under its lock). Shared by the engine's source files only.
#pragma once

#include "sdk/engine/libre/LibreEngine.h"
#include "sdk/engine/libre/LibreHeaders.h"

#include <chrono>
#include <string>
#include <vector>

namespace tavrel {

// The next hop of a request as its URI names it: the host a TLS connection opened to send it
// must prove (RFC 5922 section 7.2). Kept while libre may still resolve and send.
struct LibreEngine::Hop {
    LibreEngine *engine = nullptr;
    std::string host;
    int port = 0;
    bool tls = false;
    std::chrono::steady_clock::time_point until;
};

// A request in libre's hands. libre clears `request` when the transaction is over.
struct LibreEngine::ClientTransaction {
    LibreEngine *engine = nullptr;
    Hop hop;
    SipMessage message;
    std::string contact; // written at the wire, on the transport libre picked
    struct sip_request *request = nullptr;
    bool done = false;
    int finalCode = 0;
    // The servers of its next hop (RFC 3263 section 4.3), by TargetVerdicts' names: where it
    // went last (empty before, and once that one failed it), and which failed it.
    std::string target;
    std::vector<std::string> failedTargets;
    bool lastResort = false;         // sent again to servers that failed other requests
    bool skippedFailed = false;      // a server was passed over for failing other requests
    bool skippedUnavailable = false; // a server was passed over for its Retry-After
    bool connectionClosed = false;   // the last server tried closed the connection on it
};

} // namespace tavrel
