// Test-side SRTP and SRTCP (AES-128 or AES-256 counter mode, HMAC-SHA1 80-bit tags) written from RFC 3711 over OpenSSL's primitives.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// One direction's crypto context: the session keys derived from a 30-byte master key and salt
// (key derivation rate 0), the rollover counter guessed from the sequence numbers seen, and
// the SRTCP index of what this side protects. Independent of the engine's SRTP code, so the
// media tests can read what the engine sends and forge what it must accept.
class SrtpReference {
public:
    // Session key labels (RFC 3711 section 4.3.1).
    enum Label : uint8_t { RtpCipher = 0, RtpAuth = 1, RtpSalt = 2, RtcpCipher = 3, RtcpAuth = 4, RtcpSalt = 5 };

    // master: 16 (AES-128) or 32 (AES-256, RFC 6188) bytes of key followed by 14 bytes of
    // salt, as an SDES inline parameter carries.
    explicit SrtpReference(const QByteArray &master);
    bool isValid() const { return m_valid; }

    // The AES-CM pseudo-random function of section 4.3.3: `length` bytes for a label.
    static QByteArray deriveKey(const QByteArray &masterKey, const QByteArray &masterSalt, uint8_t label, int length);
    // AES-128 or AES-256 (by the key's size) in counter mode from a 16-byte initial counter,
    // XORed over data (section 4.1.1).
    static QByteArray aesCounterMode(const QByteArray &key, const QByteArray &iv, const QByteArray &data);
    static QByteArray hmacSha1(const QByteArray &key, const QByteArray &data);

    // The clear RTP packet, or nothing when the tag does not match (then the rollover guess stays).
    std::optional<QByteArray> unprotectRtp(const QByteArray &packet);
    // The clear RTCP compound and the E bit, or nothing when the tag does not match.
    std::optional<QByteArray> unprotectRtcp(const QByteArray &packet, bool *encrypted = nullptr);
    // Encrypts and tags a clear RTP packet; the rollover counter follows the sequence numbers given.
    QByteArray protectRtp(const QByteArray &packet);

    // The counter's start for one packet: (salt * 2^16) XOR (SSRC * 2^64) XOR (index * 2^16).
    static QByteArray counterIv(const QByteArray &salt, uint32_t ssrc, uint64_t index);

private:
    static int rtpHeaderSize(const QByteArray &packet);

    bool m_valid = false;
    QByteArray m_rtpKey, m_rtpAuth, m_rtpSalt, m_rtcpKey, m_rtcpAuth, m_rtcpSalt;
    // Receiving side: highest sequence number and its rollover counter (Appendix A's estimate).
    bool m_seenAny = false;
    uint16_t m_highest = 0;
    uint32_t m_roc = 0;
    // Sending side.
    bool m_sentAny = false;
    uint16_t m_lastSent = 0;
    uint32_t m_sendRoc = 0;
};
