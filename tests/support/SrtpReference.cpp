/*
 * Derives six session keys from one master key and salt, then uses them to decrypt and check SRTP
 * and SRTCP packets or to protect RTP ones. Both RTP directions go the same way: find the header's
 * length, work out the 48-bit packet index from the rollover counter and sequence number, build
 * the counter block from it, and run AES over the payload alone. Receiving and sending share the
 * keys but keep separate rollover state, so packets must pass through one object in roughly their
 * stream order. SRTCP carries its index in the packet and needs no such state.
 */
#include "SrtpReference.h"

#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {
// HMAC-SHA1 yields 20 bytes, of which the first 10 (80 bits) travel as the tag.
constexpr int kTagBytes = 10;

uint32_t be32(const QByteArray &data, int at) { return qFromBigEndian<quint32>(data.constData() + at); }
uint16_t be16(const QByteArray &data, int at) { return qFromBigEndian<quint16>(data.constData() + at); }

QByteArray rocBytes(uint32_t roc) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(roc, out.data());
    return out;
}
} // namespace

// The last 14 bytes are the salt, so 30 bytes leave a 16-byte key and 46 leave a 32-byte one. With
// another size m_valid stays false, and the protect and unprotect methods return nothing.
SrtpReference::SrtpReference(const QByteArray &master) {
    // AES-128 (30 bytes of key and salt) or AES-256 (46 bytes, RFC 6188): the session cipher
    // keys are as long as the master key.
    if (master.size() != 30 && master.size() != 46)
        return;
    const int keySize = master.size() - 14;
    const QByteArray key = master.left(keySize), salt = master.mid(keySize);
    m_rtpKey = deriveKey(key, salt, RtpCipher, keySize);
    m_rtpAuth = deriveKey(key, salt, RtpAuth, 20);
    m_rtpSalt = deriveKey(key, salt, RtpSalt, 14);
    m_rtcpKey = deriveKey(key, salt, RtcpCipher, keySize);
    m_rtcpAuth = deriveKey(key, salt, RtcpAuth, 20);
    m_rtcpSalt = deriveKey(key, salt, RtcpSalt, 14);
    m_valid = m_rtpKey.size() == keySize && m_rtcpSalt.size() == 14;
}

// Counter mode XORs a key stream over the data, so this one function both encrypts and decrypts,
// and the output is as long as the input. A wrong key or counter size, or an OpenSSL failure,
// gives an empty array.
QByteArray SrtpReference::aesCounterMode(const QByteArray &key, const QByteArray &iv, const QByteArray &data) {
    if ((key.size() != 16 && key.size() != 32) || iv.size() != 16)
        return {};
    QByteArray out(data.size(), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    const bool ok = ctx && EVP_EncryptInit_ex(ctx, key.size() == 32 ? EVP_aes_256_ctr() : EVP_aes_128_ctr(), nullptr,
                                              reinterpret_cast<const unsigned char *>(key.constData()),
                                              reinterpret_cast<const unsigned char *>(iv.constData())) == 1 &&
                    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &written,
                                      reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + written, &last) == 1;
    // Reached on success and on failure; OpenSSL accepts a null context here.
    EVP_CIPHER_CTX_free(ctx);
    return ok ? out : QByteArray();
}

QByteArray SrtpReference::hmacSha1(const QByteArray &key, const QByteArray &data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha1(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
              size_t(data.size()), digest, &size))
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(size));
}

QByteArray SrtpReference::deriveKey(const QByteArray &masterKey, const QByteArray &masterSalt, uint8_t label, int length) {
    // x = key_id XOR master_salt, key_id = label || r with r = 0 (no key derivation rate):
    // the label lands on the eighth byte of the 14-byte salt. The counter is x * 2^16.
    if (masterSalt.size() != 14)
        return {};
    QByteArray iv = masterSalt + QByteArray(2, '\0');
    iv[7] = char(uchar(iv[7]) ^ label);
    // Encrypting zeros returns the bare key stream, which is the derived key. A 20-byte
    // authentication key takes one whole AES block and the first 4 bytes of the next.
    return aesCounterMode(masterKey, iv, QByteArray(length, '\0'));
}

// Expects a 14-byte salt. The SSRC goes into bytes 4 to 7 and the index into bytes 8 to 13, while
// the last two stay zero for AES to count blocks in. Index 65541 (rollover 1, sequence number 5)
// is XORed in as 00 00 00 01 00 05.
QByteArray SrtpReference::counterIv(const QByteArray &salt, uint32_t ssrc, uint64_t index) {
    // IV = (k_s * 2^16) XOR (SSRC * 2^64) XOR (i * 2^16).
    QByteArray iv = salt + QByteArray(2, '\0');
    for (int i = 0; i < 4; ++i)
        iv[4 + i] = char(uchar(iv[4 + i]) ^ uchar(ssrc >> (24 - 8 * i)));
    for (int i = 0; i < 6; ++i)
        iv[8 + i] = char(uchar(iv[8 + i]) ^ uchar(index >> (40 - 8 * i)));
    return iv;
}

// Gives the length of the part that stays in clear, or -1 for a version other than 2 or a packet
// cut short. A first byte of 0x91 means one CSRC and an extension: 12 + 4 = 16 bytes, then with an
// extension length of 3 words 16 + 4 + 12 = 32.
int SrtpReference::rtpHeaderSize(const QByteArray &packet) {
    if (packet.size() < 12 || (uchar(packet[0]) >> 6) != 2)
        return -1;
    int size = 12 + 4 * (uchar(packet[0]) & 0x0F);
    if (uchar(packet[0]) & 0x10) { // header extension: 4 bytes plus its length in words
        if (packet.size() < size + 4)
            return -1;
        size += 4 + 4 * be16(packet, size + 2);
    }
    return packet.size() >= size ? size : -1;
}

std::optional<QByteArray> SrtpReference::unprotectRtp(const QByteArray &packet) {
    if (!m_valid)
        return std::nullopt;
    const int header = rtpHeaderSize(packet);
    if (header < 0 || packet.size() < header + kTagBytes)
        return std::nullopt;
    const uint16_t seq = be16(packet, 2);
    // Appendix A: the rollover counter that puts this sequence number nearest the highest seen.
    uint32_t roc = m_roc;
    // With 65530 as the highest seen and counter 0, sequence number 5 is taken as the next round,
    // so counter 1 is tried. If 65530 then arrives late, after 5, the difference of 65525 takes
    // the guess back to 0. The first packet is tried with the counter's starting value.
    if (m_seenAny) {
        if (m_highest < 32768) {
            if (int(seq) - int(m_highest) > 32768 && roc > 0)
                --roc;
        } else if (int(m_highest) - 32768 > int(seq)) {
            ++roc;
        }
    }
    const QByteArray authenticated = packet.left(packet.size() - kTagBytes);
    const QByteArray tag = packet.right(kTagBytes);
    // The rollover counter is part of what the tag covers but is not in the packet, so a wrong
    // guess fails here, before anything is decrypted or remembered.
    if (hmacSha1(m_rtpAuth, authenticated + rocBytes(roc)).left(kTagBytes) != tag)
        return std::nullopt;
    const uint64_t index = (uint64_t(roc) << 16) | seq;
    const QByteArray clear = aesCounterMode(m_rtpKey, counterIv(m_rtpSalt, be32(packet, 8), index),
                                            authenticated.mid(header));
    // Only an authenticated packet that is newer moves the state; a late one is decrypted without
    // pulling the highest number back.
    if (!m_seenAny || roc > m_roc || (roc == m_roc && seq > m_highest)) {
        m_roc = roc;
        m_highest = seq;
        m_seenAny = true;
    }
    return authenticated.left(header) + clear;
}

std::optional<QByteArray> SrtpReference::unprotectRtcp(const QByteArray &packet, bool *encrypted) {
    // Header (8 bytes), payload, E bit with the 31-bit SRTCP index, then the tag.
    if (!m_valid || packet.size() < 8 + 4 + kTagBytes)
        return std::nullopt;
    // The smallest packet accepted has 22 bytes: its trailer starts at 22 - 10 - 4 = 8, right
    // after the header, and the body is empty.
    const int trailer = int(packet.size()) - kTagBytes - 4;
    const QByteArray authenticated = packet.left(trailer + 4);
    if (hmacSha1(m_rtcpAuth, authenticated).left(kTagBytes) != packet.right(kTagBytes))
        return std::nullopt;
    const uint32_t word = be32(packet, trailer);
    const bool e = word & 0x80000000u;
    // Written only once the tag has matched; on an earlier return the caller's variable is left as
    // it was.
    if (encrypted)
        *encrypted = e;
    const QByteArray body = packet.mid(8, trailer - 8);
    // Without the E bit the body was sent in clear, though the tag still covers it. With it, a
    // word of 0x80000001 means index 1.
    const QByteArray clear =
        e ? aesCounterMode(m_rtcpKey, counterIv(m_rtcpSalt, be32(packet, 4), word & 0x7FFFFFFFu), body) : body;
    return packet.left(8) + clear;
}

QByteArray SrtpReference::protectRtp(const QByteArray &packet) {
    const int header = rtpHeaderSize(packet);
    if (!m_valid || header < 0)
        return {};
    const uint16_t seq = be16(packet, 2);
    // A large step back is a wrap: 0 after 65535 raises the counter, while 99 after 100 leaves it.
    // The counter never goes down, so packets are to be given in sending order.
    if (m_sentAny && seq < m_lastSent && m_lastSent - seq > 32768)
        ++m_sendRoc;
    m_lastSent = seq;
    m_sentAny = true;
    const uint64_t index = (uint64_t(m_sendRoc) << 16) | seq;
    const QByteArray out =
        packet.left(header) + aesCounterMode(m_rtpKey, counterIv(m_rtpSalt, be32(packet, 8), index), packet.mid(header));
    // The tag is computed over the encrypted packet plus the counter, but only the packet and the
    // tag are returned; the receiver has to supply the counter itself.
    return out + hmacSha1(m_rtpAuth, out + rocBytes(m_sendRoc)).left(kTagBytes);
}
