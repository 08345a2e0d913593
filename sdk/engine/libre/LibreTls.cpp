#include "sdk/engine/libre/LibreTls.h"

#include "sdk/LoggingService.h"
#include "sdk/TlsCertificateCheck.h"
#include "sdk/engine/libre/LibreHeaders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tavrel {

namespace {
int contextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void logError(const std::string &text) {
    LoggingService::get()->write("mirello", LogLevel::Error, text);
}

std::string spkiSha256(X509 *certificate) {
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

std::unique_ptr<LibreTls> LibreTls::create(const Options &options) {
    std::unique_ptr<LibreTls> self(new LibreTls());
    self->m_options = options;
    if (const int err = tls_alloc(&self->m_tls, TLS_METHOD_SSLV23, nullptr, nullptr)) {
        logError("TLS context refused: " + std::to_string(err));
        return nullptr;
    }
    SSL_CTX *context = tls_openssl_context(self->m_tls);
    const bool loaded = options.caFile.empty()
                            ? SSL_CTX_set_default_verify_paths(context) == 1
                            : SSL_CTX_load_verify_locations(context, options.caFile.c_str(), nullptr) == 1;
    if (!loaded)
        logError("TLS trust store not loaded" + (options.caFile.empty() ? std::string() : ": " + options.caFile));
    SSL_CTX_set_ex_data(context, contextIndex(), self.get());
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &LibreTls::verify);
    return self;
}

LibreTls::~LibreTls() {
    if (m_tls) {
        SSL_CTX_set_ex_data(tls_openssl_context(m_tls), contextIndex(), nullptr);
        mem_deref(m_tls);
    }
}

void LibreTls::addHost(const std::string &host, int port) {
    std::lock_guard lock(m_mutex);
    std::erase(m_hosts, std::make_pair(host, port));
    m_hosts.insert(m_hosts.begin(), {host, port});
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
    const int depth = X509_STORE_CTX_get_error_depth(store);
    const bool check = TlsCertificateCheck::isInstalled();
    if (depth > 0) {
        if (!preverifyOk) {
            std::lock_guard lock(m_mutex);
            m_brokenChains.insert(ssl);
        }
        // The installed check or the leaf's verdict decides for the whole chain.
        return true;
    }
    TlsPeer peer;
    {
        std::lock_guard lock(m_mutex);
        peer.chainVerified = preverifyOk && !m_brokenChains.count(ssl);
        m_brokenChains.erase(ssl);
    }
    X509 *leaf = X509_STORE_CTX_get_current_cert(store);
    {
        // The leaf names one of the hosts we connect to: by address (an IP SAN) or by name.
        std::lock_guard lock(m_mutex);
        for (const auto &[host, port] : m_hosts) {
            unsigned char address[sizeof(in6_addr)];
            const bool numeric = inet_pton(AF_INET, host.c_str(), address) == 1 ||
                                 inet_pton(AF_INET6, host.c_str(), address) == 1;
            const bool matches = numeric ? X509_check_ip_asc(leaf, host.c_str(), 0) == 1
                                         : X509_check_host(leaf, host.c_str(), host.size(), 0, nullptr) == 1;
            if (matches || peer.host.empty()) {
                peer.host = host;
                peer.port = port;
            }
            if (matches) {
                peer.hostNameMatches = true;
                break;
            }
        }
    }
    if (!m_options.verifyHostName)
        peer.hostNameMatches = true;
    peer.spkiSha256 = spkiSha256(leaf);
    if (!check && !m_options.verifyCertificates)
        return true;
    const bool accepted = TlsCertificateCheck::accept(peer);
    if (!accepted)
        logError("certificate refused for " + peer.host + ':' + std::to_string(peer.port) +
                 (peer.chainVerified ? "" : " (chain not verified)") + (peer.hostNameMatches ? "" : " (host name)"));
    return accepted;
}

} // namespace tavrel
