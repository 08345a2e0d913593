#include "sdk/engine/libre/LibreTls.h"

#include "sdk/TlsCertificateCheck.h"
#include "sdk/engine/libre/LibreHeaders.h"
#include "sdk/engine/libre/LibreLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tavrel {

struct LibreTls::Timer {
    struct tmr tmr {};
};

namespace {
// What one connection of our context is bound to, kept in the connection itself.
struct Bound {
    std::string host; // empty: bound to no host
    int port = 0;
    bool brokenChain = false; // a certificate above the leaf was refused
};

int contextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

bool isAddress(const std::string &host) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

void logError(const std::string &text) {
    LibreLog::write(LogLevel::Error, text);
}

std::string certificateSpkiSha256(X509 *certificate) {
    unsigned char *der = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    if (length <= 0)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(der, size_t(length), digest, &digestLength, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    return std::string(reinterpret_cast<const char *>(digest), digestLength);
}
} // namespace

// OpenSSL calls the new and free functions of an index for every connection it makes or frees,
// ours and others' (Qt's sockets too): a connection of another context is left alone.
int LibreTls::connectionIndex() {
    static const int index =
        SSL_get_ex_new_index(0, nullptr, &LibreTls::onNewConnection, nullptr, &LibreTls::onFreeConnection);
    return index;
}

std::unique_ptr<LibreTls> LibreTls::create(const Options &options) {
    std::unique_ptr<LibreTls> self(new LibreTls());
    self->m_options = options;
    self->m_stepOver = std::make_unique<Timer>();
    tmr_init(&self->m_stepOver->tmr);
    if (const int err = tls_alloc(&self->m_tls, TLS_METHOD_SSLV23, nullptr, nullptr)) {
        logError("TLS context refused: " + std::to_string(err));
        return nullptr;
    }
    connectionIndex();
    SSL_CTX *context = tls_openssl_context(self->m_tls);
    SSL_CTX_set_ex_data(context, contextIndex(), self.get());
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &LibreTls::verify);
    SSL_CTX_set_info_callback(context, &LibreTls::onInfo);
    return self;
}

// Reading the system's trust store parses every certificate in it, the largest step of the
// engine's start: it waits for the first connection of ours that verifies a peer.
void LibreTls::loadTrustStore() {
    if (m_trustStoreLoaded)
        return;
    m_trustStoreLoaded = true;
    SSL_CTX *context = tls_openssl_context(m_tls);
    const bool loaded = m_options.caFile.empty()
                            ? SSL_CTX_set_default_verify_paths(context) == 1
                            : SSL_CTX_load_verify_locations(context, m_options.caFile.c_str(), nullptr) == 1;
    if (!loaded)
        logError("TLS trust store not loaded" + (m_options.caFile.empty() ? std::string() : ": " + m_options.caFile));
}

// Made at the first connection a peer opens to us, not at the engine's start: the key's
// generation and signature (about 2 ms) were on the way to every start's first window, and most
// runs never take a connection.
void LibreTls::ensureServerIdentity() {
    if (m_serverIdentityTried)
        return;
    m_serverIdentityTried = true;
    if (!makeServerIdentity())
        logError("No certificate for incoming TLS connections: peers cannot connect to us over TLS");
}

bool LibreTls::makeServerIdentity() {
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = key ? X509_new() : nullptr;
    bool ok = certificate && X509_set_version(certificate, 2) == 1;
    if (ok) {
        unsigned char serial[16];
        ok = RAND_bytes(serial, sizeof serial) == 1;
        serial[0] &= 0x7f; // a positive serial number
        BIGNUM *number = ok ? BN_bin2bn(serial, sizeof serial, nullptr) : nullptr;
        ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate)) != nullptr;
        BN_free(number);
    }
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) &&
         X509_gmtime_adj(X509_getm_notAfter(certificate), 10L * 365 * 24 * 3600);
    X509_NAME *name = ok ? X509_get_subject_name(certificate) : nullptr;
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                          reinterpret_cast<const unsigned char *>("rururarezov"), -1, -1, 0) == 1;
    ok = ok && X509_set_issuer_name(certificate, name) == 1 && X509_set_pubkey(certificate, key) == 1 &&
         X509_sign(certificate, key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(certificate);
        EVP_PKEY_free(key);
        return false;
    }
    m_serverCertificate = certificate;
    m_serverKey = key;
    return true;
}

LibreTls::~LibreTls() {
    if (m_stepOver)
        tmr_cancel(&m_stepOver->tmr);
    if (m_tls) {
        SSL_CTX_set_ex_data(tls_openssl_context(m_tls), contextIndex(), nullptr);
        mem_deref(m_tls);
    }
    X509_free(m_serverCertificate);
    EVP_PKEY_free(m_serverKey);
}

void LibreTls::connecting(const std::string &host, int port) {
    m_connecting = std::make_pair(host, port);
    // Timers run between the loop's steps: by then libre has made the connection or not.
    tmr_start(&m_stepOver->tmr, 0, &LibreTls::onStepOver, this);
}

void LibreTls::onStepOver(void *arg) {
    static_cast<LibreTls *>(arg)->m_connecting.reset();
}

void LibreTls::onNewConnection(void *parent, void *, ::crypto_ex_data_st *, int, long, void *) {
    auto *ssl = static_cast<SSL *>(parent);
    SSL_CTX *context = ssl ? SSL_get_SSL_CTX(ssl) : nullptr;
    auto *self = context ? static_cast<LibreTls *>(SSL_CTX_get_ex_data(context, contextIndex())) : nullptr;
    if (!self)
        return;
    // Our context's connections are made on the loop thread only, as is m_connecting.
    auto *bound = new Bound();
    if (self->m_connecting) {
        bound->host = self->m_connecting->first;
        bound->port = self->m_connecting->second;
        // One connection per send: a second one in the same step has no host of its own.
        self->m_connecting.reset();
    }
    SSL_set_ex_data(ssl, connectionIndex(), bound);
}

void LibreTls::onFreeConnection(void *, void *bound, ::crypto_ex_data_st *, int, long, void *) {
    delete static_cast<Bound *>(bound);
}

void LibreTls::onInfo(const SSL *ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START))
        return;
    if (SSL_is_server(ssl)) {
        // The peer's connection to us: our certificate, none asked of the peer. Set before its
        // ClientHello is read.
        auto *self = static_cast<LibreTls *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
        auto *own = const_cast<SSL *>(ssl);
        SSL_set_verify(own, SSL_VERIFY_NONE, nullptr);
        if (self)
            self->ensureServerIdentity();
        if (self && self->m_serverCertificate && !SSL_get_certificate(own)) {
            SSL_use_certificate(own, self->m_serverCertificate);
            SSL_use_PrivateKey(own, self->m_serverKey);
        }
        return;
    }
    // The peer's certificate is verified against the store later in this handshake.
    if (auto *self = static_cast<LibreTls *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex())))
        self->loadTrustStore();
    // The ClientHello is written after this: it names the host (RFC 6066 section 3; never an
    // address).
    const auto *bound = static_cast<const Bound *>(SSL_get_ex_data(ssl, connectionIndex()));
    if (bound && !bound->host.empty() && !isAddress(bound->host) &&
        !SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name))
        SSL_set_tlsext_host_name(const_cast<SSL *>(ssl), bound->host.c_str());
}

int LibreTls::verify(int preverifyOk, x509_store_ctx_st *store) {
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *self = ssl ? static_cast<LibreTls *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex())) : nullptr;
    return self && self->decide(preverifyOk, store) ? 1 : 0;
}

// OpenSSL calls this once or more per certificate of the chain, the leaf (depth 0) last; no
// decision depends on how often it was called.
bool LibreTls::decide(int preverifyOk, x509_store_ctx_st *store) {
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    Bound unbound; // a connection made before this context knew of connections: no host
    auto *bound = static_cast<Bound *>(SSL_get_ex_data(ssl, connectionIndex()));
    if (!bound)
        bound = &unbound;
    const int depth = X509_STORE_CTX_get_error_depth(store);
    if (depth > 0) {
        if (!preverifyOk)
            bound->brokenChain = true;
        // The installed check or the leaf's verdict decides for the whole chain.
        return true;
    }
    TlsPeer peer;
    peer.chainVerified = preverifyOk && !bound->brokenChain;
    peer.host = bound->host;
    peer.port = bound->port;
    X509 *leaf = X509_STORE_CTX_get_current_cert(store);
    // The leaf names the host this connection was opened to: by address (an IP SAN) or by name.
    if (!bound->host.empty())
        peer.hostNameMatches =
            isAddress(bound->host)
                ? X509_check_ip_asc(leaf, bound->host.c_str(), 0) == 1
                : X509_check_host(leaf, bound->host.c_str(), bound->host.size(), 0, nullptr) == 1;
    if (!m_options.verifyHostName)
        peer.hostNameMatches = true;
    peer.spkiSha256 = certificateSpkiSha256(leaf);
    if (!TlsCertificateCheck::isInstalled() && !m_options.verifyCertificates)
        return true;
    const bool accepted = TlsCertificateCheck::accept(peer);
    if (!accepted)
        logError("certificate refused for " + (peer.host.empty() ? std::string("a connection of no host") : peer.host) +
                 ':' + std::to_string(peer.port) + (peer.chainVerified ? "" : " (chain not verified)") +
                 (peer.hostNameMatches ? "" : " (host name)"));
    return accepted;
}

} // namespace tavrel
