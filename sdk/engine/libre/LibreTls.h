// The TLS client context of the real engine with its certificate decision; SDK thread to build, loop thread to verify.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct tls;
struct x509_store_ctx_st;

namespace tavrel {

// libre leaves its SIP connections unverified: this context asks OpenSSL to verify the peer
// against the system store (or a configured CA file) and hands each server certificate to
// TlsCertificateCheck, which refuses or accepts it. The host names the engine opens
// connections to are recorded so that the leaf can be matched against them.
class LibreTls {
public:
    struct Options {
        std::string caFile;         // empty: the system's trust store
        bool verifyCertificates = true;
        bool verifyHostName = true;
    };

    // Under the loop lock. Null (and a log line) when OpenSSL refuses the settings.
    static std::unique_ptr<LibreTls> create(const Options &options);
    ~LibreTls();

    struct tls *tls() const { return m_tls; }
    // A host (name or address) and port a TLS request goes to; any thread.
    void addHost(const std::string &host, int port);

private:
    LibreTls() = default;
    static int verify(int preverifyOk, x509_store_ctx_st *store);
    bool decide(int preverifyOk, x509_store_ctx_st *store);

    struct tls *m_tls = nullptr;
    Options m_options;
    std::mutex m_mutex;
    // Most recent first. libre's connections carry no host name of their own.
    std::vector<std::pair<std::string, int>> m_hosts;
    std::set<const void *> m_brokenChains; // connections with a refused certificate above the leaf
};

} // namespace tavrel
