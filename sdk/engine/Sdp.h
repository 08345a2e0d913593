// Session descriptions per RFC 4566 for the offer/answer exchange of RFC 3264; any thread.
#pragma once

#include "sdk/Enums.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavrel {

// One audio and optionally one video stream, each with a direction, the audio codecs as
// "name/clock rate" in preference order and whether telephone events (RFC 4733) are offered.
// Written as a real peer reads it: static payload types 0 (PCMU) and 8 (PCMA), dynamic ones
// from 96 with their rtpmap ("opus/48000/2"), telephone-event 101 with its fmtp, the profile
// RTP/AVP, RTP/SAVP with an a=crypto line for SRTP, UDP/TLS/RTP/SAVP with a fingerprint for
// DTLS, an a=zrtp-hash line for ZRTP.
struct Sdp {
    // One a=crypto line (RFC 4568 section 9.1): its tag, suite, base64 key and salt, and the
    // optional lifetime and MKI ("value:length") of its inline key parameter.
    struct Crypto {
        int tag = 1;
        std::string suite;
        std::string key;
        std::string lifetime;
        std::string mki;
    };
    // A telephone-event format (RFC 4733) and its clock rate.
    struct TelephoneEvent {
        int payloadType = 101;
        int rate = 8000;
    };
    // One m= line as offered: what an answer repeats, in the same order (RFC 3264 section 6).
    struct Section {
        std::string media; // "audio", "video" ...
        int port = 0;
        std::string profile;
        std::vector<std::string> formats;
        std::map<int, std::string> rtpmap; // payload type -> encoding as written
    };

    // Connection and origin address (IPv4 or IPv6) and the ports of the streams. On reading,
    // the audio stream's own c= line wins over the session's; empty when the description
    // gives the audio stream no address at all (an invalid description).
    std::string address = "192.0.2.10";
    // The origin's session id and version (RFC 4566 section 5.2).
    std::string sessionId = "1";
    uint64_t sessionVersion = 1;
    int audioPort = 7078;
    int videoPort = 9078;
    bool audio = true;
    MediaDirection audioDirection = MediaDirection::SendRecv;
    std::vector<std::string> audioCodecs;
    // The RTP payload type of each codec, parallel to audioCodecs: filled by parse(); when
    // empty, toString() numbers them (static types by RFC 3551, dynamic ones from 96).
    std::vector<int> audioPayloadTypes;
    bool telephoneEvent = false;
    int telephoneEventType = 101; // the first one read
    // Every telephone-event format with its clock. On writing, when empty and telephoneEvent
    // is set, one is written per clock rate of the audio codecs.
    std::vector<TelephoneEvent> telephoneEvents;
    // Packet times in ms (RFC 4566 section 6); 0: not given.
    int ptime = 0;
    int maxptime = 0;
    // The RTCP port an a=rtcp line names (RFC 3605; 0: RTP port + 1) and whether RTP and RTCP
    // share the RTP port (a=rtcp-mux, RFC 5761).
    int rtcpPort = 0;
    bool rtcpMux = false;
    // Every m= line in order; the audio fields above describe the first audio line with a
    // port (audioSection, -1 when none).
    std::vector<Section> sections;
    int audioSection = -1;
    bool video = false;
    MediaDirection videoDirection = MediaDirection::SendRecv;
    MediaEncryption encryption = MediaEncryption::None;
    // SDES (RFC 4568): the suite and the base64 key and salt of the first a=crypto line. On
    // writing, an empty key is replaced by a fresh random one.
    std::string cryptoSuite = "AES_CM_128_HMAC_SHA1_80";
    std::string cryptoKey;
    // Every a=crypto line of the audio stream as read; on writing, when set, written instead
    // of the one line above. A line without a suite or an inline key is not read: what it
    // offers cannot be run, and written back it would not read the same.
    std::vector<Crypto> cryptos;
    // DTLS (RFC 8122): the certificate's hash function and fingerprint ("sha-256 AB:CD:...");
    // ZRTP (RFC 6189 section 8): the version and hello hash ("1.10 <hex>"). Each is read from
    // the stream that decides the encryption, or from the session part, and written as held:
    // the same description written twice names the same certificate and hash. On writing, an
    // empty one is replaced by a fresh random one.
    std::string fingerprint;
    std::string zrtpHash;

    std::string toString() const;
    // Unknown lines are ignored; an empty text gives a description without streams. Codecs
    // come in the order of the m= line: static types without rtpmap by their number, names
    // spelled as this SDK spells them whatever their case, channels dropped ("opus/48000").
    // A stream on port 0 is refused: it counts as absent.
    static Sdp parse(const std::string &text);
    // The direction the other side answers with (send-only becomes receive-only ...).
    static MediaDirection reversed(MediaDirection direction);
    static const char *directionName(MediaDirection direction);
    // Whether a stream of that direction sends, and whether it receives.
    static bool sends(MediaDirection direction);
    static bool receives(MediaDirection direction);
    // A new random master key and salt for the suite (30 bytes for the AES_CM_128 suites),
    // base64 as the inline parameter carries it; empty for a suite of unknown size.
    static std::string newCryptoKey(const std::string &suite = "AES_CM_128_HMAC_SHA1_80");
    // A random SHA-256 fingerprint as a=fingerprint writes it: the hash's name, then 32
    // upper-case hex pairs joined by colons.
    static std::string newFingerprint();
    // The size of the suite's master key and salt in bytes; 0 for a suite of unknown size.
    static size_t cryptoKeyBytes(const std::string &suite);
    // Whether the key is the suite's master key and salt in standard base64, padded: only such
    // a key can key our SRTP (one of the right length that is no base64 would leave a call
    // agreed encrypted without audio).
    static bool isCryptoKeyOf(const std::string &suite, const std::string &key);
    // The clock rate of a codec named "name/rate" (8000 when it names none).
    static int clockRateOf(const std::string &codec);
};

} // namespace tavrel
