// The per-connection decision on a TLS server certificate that the SIP stack asks for; any thread.
#pragma once

#include <functional>
#include <string>

namespace tavrel {

// What one TLS connection presents, as the stack found it.
struct TlsPeer {
    std::string host;             // the host name the connection was opened to
    int port = 0;
    bool chainVerified = false;   // the chain leads to a root of the configured CA file
    bool hostNameMatches = false; // the leaf certificate names the host
    std::string spkiSha256;       // SHA-256 of the leaf's SubjectPublicKeyInfo, raw bytes
};

// Process-wide. With a check installed the stack accepts a server certificate only when the
// check answers true for it, whatever the core-wide verify switches say; without one the stack
// needs a verified chain and, when [sip] verify_server_cn is on, a matching host name.
//
// The check runs on the SIP stack's own thread, in the middle of a handshake, while the stack's
// lock is held: it decides from the peer alone (and what it captured when installed) and must
// not call the SDK, nor wait for a thread that does. A call into the SDK that reaches the stack
// would wait for that lock for ever. A check that wants to tell the application posts to it.
class TlsCertificateCheck {
public:
    using Check = std::function<bool(const TlsPeer &)>;

    // Replaces the installed check; an empty one removes it.
    static void install(Check check);
    static bool isInstalled();
    // The installed check's answer; without one, the verified chain and the host name.
    static bool accept(const TlsPeer &peer);
};

} // namespace tavrel
