// The SPKI pin check of the TLS peers of the SIP stack; SDK thread.
// Minimal placeholder: no edge is pinned. The edge-server issue replaces it.
#pragma once

class EdgeTlsPinning {
public:
    // Registers the pin check with the SIP stack; once, before the core is created.
    static void install();
    // True while an expected pinned peer is set for the endpoint in use. Only then may the
    // host-name check of the TLS certificate be left off.
    static bool hasExpectedPeer();
};
