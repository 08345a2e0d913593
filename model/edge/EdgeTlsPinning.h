// The per-connection rule on the TLS certificates of the SIP stack: host name or edge pin; any thread.
// The pins are a placeholder input: the edge-server issue supplies the expected edge and its
// pins through setExpectedPeer; until then none is set and every server needs its host name.
#pragma once

#include "sdk/TlsCertificateCheck.h"

#include <string>
#include <vector>

// The rule, for one connection: the chain must verify. A connection to the expected edge (same
// host, case-insensitive, and port) is accepted only when it presents one of the edge's pins,
// and then its host name is not required. Any other connection needs its host name. So a pin
// never lowers the check of another server.
class EdgeTlsPinning {
public:
    // Installs the rule as the SIP stack's certificate check; once, before the core is created.
    static void install();
    // The edge the account's connection is expected to reach, with the SHA-256 digests (raw
    // bytes) of its SubjectPublicKeyInfo pins. An empty host or pin list clears it.
    static void setExpectedPeer(const std::string &host, int port, const std::vector<std::string> &spkiSha256Pins);
    static void clearExpectedPeer();
    // True while an expected pinned edge is set.
    static bool hasExpectedPeer();
    static bool accept(const tavrel::TlsPeer &peer);
};
