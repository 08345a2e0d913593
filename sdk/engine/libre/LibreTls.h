// The TLS client context of the real engine with its certificate decision; SDK thread to build, loop thread to verify.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

struct tls;
struct crypto_ex_data_st;
struct evp_pkey_st;
struct ssl_st;
struct x509_st;
struct x509_store_ctx_st;

namespace tavrel {

// libre leaves its SIP connections unverified: this context asks OpenSSL to verify the peer
// against the system store (or a configured CA file) and hands each server certificate to
// TlsCertificateCheck, which refuses or accepts it.
//
// The host a certificate must name is the one of the connection being made (RFC 5922 section
// 7.2), never another host contacted before: libre opens a TLS connection inside the send of a
// request, so the engine names the request's next hop (connecting()) right before libre sends
// it, and the connection libre creates in that same step is bound to that host for its life.
// The host goes out as SNI when it is a name. A connection bound to no host (the peer's own,
// or one libre opened for a response) never passes the host check.
//
// Connections a peer opens to our TLS transport (a registrar reaching a binding whose flow is
// gone) are served with a certificate made at start (P-256, self-signed: peers authenticate us
// by digest, not by it) and ask no certificate of the peer.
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
    // Under the loop lock, right before libre sends a request to its next hop: a connection
    // opened in this step of the loop belongs to that host (name or address) and port.
    void connecting(const std::string &host, int port);
    // Under the loop lock, once the send that named a hop returned: no later connection of
    // this step belongs to it.
    void sent() { m_connecting.reset(); }

private:
    LibreTls() = default;
    static int connectionIndex();
    static int verify(int preverifyOk, x509_store_ctx_st *store);
    static void onInfo(const ssl_st *ssl, int where, int ret);
    static void onNewConnection(void *parent, void *, ::crypto_ex_data_st *, int, long, void *);
    static void onFreeConnection(void *, void *bound, ::crypto_ex_data_st *, int, long, void *);
    static void onStepOver(void *arg);
    bool decide(int preverifyOk, x509_store_ctx_st *store);

    // Makes the certificate our side of an incoming connection shows; false when OpenSSL cannot.
    bool makeServerIdentity();
    // Loop thread, at the start of a peer's handshake with us; tries once.
    void ensureServerIdentity();
    // Loop thread, at the start of our first handshake as a client; once.
    void loadTrustStore();

    struct tls *m_tls = nullptr;
    Options m_options;
    struct x509_st *m_serverCertificate = nullptr;
    struct evp_pkey_st *m_serverKey = nullptr;
    bool m_trustStoreLoaded = false;
    bool m_serverIdentityTried = false;
    // The next hop of the request libre is sending in this step of the loop; loop thread only.
    std::optional<std::pair<std::string, int>> m_connecting;
    struct Timer;
    std::unique_ptr<Timer> m_stepOver; // forgets m_connecting once the step is over
};

} // namespace tavrel
