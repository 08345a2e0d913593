/*
 * Encrypts and decrypts one RTP stream's packets in place, through helpers on its UDP sockets.
 * attach() looks up the suite, decodes both keys to that suite's size, makes one context per
 * direction and only then hooks the sockets, so a callback never finds a context missing. Both
 * sockets share the two contexts and the failure count, and a packet's second byte selects SRTP or
 * SRTCP handling.
 */
#include "sdk/engine/libre/LibreSrtp.h"

#include <vector>

namespace tavrel {

namespace {
// Below RTP, above the socket: the layer baresip's own SRTP uses too.
constexpr int kLayer = 20;

// RTCP packet types 200-207 (RFC 5761 section 4): tells SRTCP from SRTP on one socket.
bool isRtcp(const struct mbuf *mb) {
    if (mbuf_get_left(mb) < 2)
        return false;
    const uint8_t type = mbuf_buf(mb)[1];
    // In RTP this byte holds the marker bit and payload type: a marked packet of payload type 0
    // gives 128 and stays RTP, while marked types 64 to 95 give 192 to 223 and are taken for RTCP.
    return type >= 192 && type <= 223;
}

bool suiteOf(const std::string &name, enum srtp_suite &suite, size_t &keyBytes) {
    // Master key and salt sizes: RFC 4568 section 6.2, RFC 6188 section 4, RFC 7714 section 12.
    static const struct {
        const char *name;
        enum srtp_suite suite;
        // Key plus salt: 16 + 14 = 30 and 32 + 14 = 46 for the counter-mode suites, 16 + 12 = 28
        // and 32 + 12 = 44 for GCM.
        size_t keyBytes;
    } suites[] = {{"AES_CM_128_HMAC_SHA1_80", SRTP_AES_CM_128_HMAC_SHA1_80, 30},
                  {"AES_CM_128_HMAC_SHA1_32", SRTP_AES_CM_128_HMAC_SHA1_32, 30},
                  {"AES_256_CM_HMAC_SHA1_80", SRTP_AES_256_CM_HMAC_SHA1_80, 46},
                  {"AES_256_CM_HMAC_SHA1_32", SRTP_AES_256_CM_HMAC_SHA1_32, 46},
                  {"AEAD_AES_128_GCM", SRTP_AES_128_GCM, 28},
                  {"AEAD_AES_256_GCM", SRTP_AES_256_GCM, 44}};
    for (const auto &entry : suites)
        if (name == entry.name) {
            suite = entry.suite;
            keyBytes = entry.keyBytes;
            return true;
        }
    return false;
}
} // namespace

// Must list the same names as suiteOf()'s table, or attach() refuses a suite offered here.
std::vector<std::string> LibreSrtp::suites() {
    return {"AES_CM_128_HMAC_SHA1_80", "AES_CM_128_HMAC_SHA1_32", "AES_256_CM_HMAC_SHA1_80",
            "AES_256_CM_HMAC_SHA1_32", "AEAD_AES_128_GCM",        "AEAD_AES_256_GCM"};
}

bool LibreSrtp::decodeKey(const std::string &text, size_t keyBytes, std::vector<uint8_t> &key) {
    // Spare room for base64 padding: 46 bytes take 64 characters, which stand for 48 bytes before
    // padding is taken off. The size test then insists on exactly keyBytes; after a failure the
    // content of key is not usable.
    key.assign(keyBytes + 8, 0);
    size_t size = key.size();
    if (base64_decode(text.c_str(), text.size(), key.data(), &size) != 0 || size != keyBytes)
        return false;
    key.resize(size);
    return true;
}

struct LibreSrtpCallbacks {
    static bool send(int *err, struct sa *, struct mbuf *mb, void *arg) {
        auto *self = static_cast<LibreSrtp *>(arg);
        const size_t start = mb->pos;
        const int e = isRtcp(mb) ? srtcp_encrypt(self->m_send.get(), mb) : srtp_encrypt(self->m_send.get(), mb);
        // The cipher call moves the position; the next layer must start at the packet's first
        // byte.
        mb->pos = start;
        if (e) {
            *err = e;
            return true; // not sent in the clear
        }
        return false;
    }
    static bool receive(struct sa *, struct mbuf *mb, void *arg) {
        auto *self = static_cast<LibreSrtp *>(arg);
        const size_t start = mb->pos;
        const int e = isRtcp(mb) ? srtcp_decrypt(self->m_receive.get(), mb) : srtp_decrypt(self->m_receive.get(), mb);
        mb->pos = start;
        if (e) {
            ++self->m_failures;
            return true; // dropped: forged, replayed or keyed otherwise
        }
        return false;
    }
};

std::unique_ptr<LibreSrtp> LibreSrtp::attach(struct rtp_sock *rtp, const std::string &suiteName,
                                             const std::string &localKey, const std::string &remoteKey,
                                             std::string &error) {
    enum srtp_suite suite;
    size_t keyBytes = 0;
    if (!suiteOf(suiteName, suite, keyBytes)) {
        error = "unsupported SRTP suite " + suiteName;
        return nullptr;
    }
    std::vector<uint8_t> ours, theirs;
    if (!decodeKey(localKey, keyBytes, ours) || !decodeKey(remoteKey, keyBytes, theirs)) {
        error = "bad SRTP key";
        return nullptr;
    }
    // From here an early return destroys the object, which releases the contexts and helpers
    // already made.
    std::unique_ptr<LibreSrtp> srtp(new LibreSrtp());
    if (srtp_alloc(srtp->m_send.out(), suite, ours.data(), ours.size(), 0) != 0 ||
        srtp_alloc(srtp->m_receive.out(), suite, theirs.data(), theirs.size(), 0) != 0) {
        error = "SRTP contexts not made";
        return nullptr;
    }
    std::fill(ours.begin(), ours.end(), 0);
    std::fill(theirs.begin(), theirs.end(), 0);
    auto *rtpSocket = static_cast<struct udp_sock *>(rtp_sock(rtp));
    auto *rtcpSocket = static_cast<struct udp_sock *>(rtcp_sock(rtp));
    // The helpers hold a bare pointer to the object, so it must outlive them. Without an RTCP
    // socket only the RTP one is hooked.
    if (udp_register_helper(srtp->m_rtpHelper.out(), rtpSocket, kLayer, &LibreSrtpCallbacks::send,
                            &LibreSrtpCallbacks::receive, srtp.get()) != 0 ||
        (rtcpSocket && udp_register_helper(srtp->m_rtcpHelper.out(), rtcpSocket, kLayer, &LibreSrtpCallbacks::send,
                                           &LibreSrtpCallbacks::receive, srtp.get()) != 0)) {
        error = "SRTP not hooked to the sockets";
        return nullptr;
    }
    return srtp;
}

LibreSrtp::~LibreSrtp() {
    // The helpers go first, so no packet reaches a freed context.
    m_rtpHelper.reset();
    m_rtcpHelper.reset();
}

} // namespace tavrel
