// SRTP and SRTCP (RFC 3711) on the sockets of one audio stream, keyed by SDES (RFC 4568); libre's loop thread.
#pragma once

#include "sdk/engine/libre/LibreRef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

// Hooks into the stream's RTP and RTCP sockets below RTP: every packet going out is
// encrypted with our key, every packet coming in is checked and decrypted with the remote
// party's key, and one that fails is dropped and counted. Keys live only in libre's SRTP
// contexts and are never logged. Made and destroyed under the loop lock.
class LibreSrtp {
public:
    // Null, with the reason in `error`, for an unknown suite or a key of the wrong size.
    static std::unique_ptr<LibreSrtp> attach(struct rtp_sock *rtp, const std::string &suite,
                                             const std::string &localKey, const std::string &remoteKey,
                                             std::string &error);
    // The SDES suites attach() takes (RFC 4568, RFC 6188, RFC 7714).
    static std::vector<std::string> suites();
    // The master key and salt of an inline SDES key parameter (a peer's text): base64 of
    // exactly keyBytes bytes; false otherwise.
    static bool decodeKey(const std::string &text, size_t keyBytes, std::vector<uint8_t> &key);
    ~LibreSrtp();
    LibreSrtp(const LibreSrtp &) = delete;
    LibreSrtp &operator=(const LibreSrtp &) = delete;

    uint64_t failures() const { return m_failures; }

private:
    LibreSrtp() = default;
    friend struct LibreSrtpCallbacks;

    LibreRef<struct srtp> m_send, m_receive;
    LibreRef<struct udp_helper> m_rtpHelper, m_rtcpHelper;
    uint64_t m_failures = 0;
};

} // namespace tavrel
