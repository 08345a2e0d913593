// Session descriptions per RFC 4566 for the offer/answer exchange of RFC 3264; any thread.
#pragma once

#include "sdk/Enums.h"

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
    // Connection and origin address (IPv4 or IPv6) and the ports of the streams.
    std::string address = "192.0.2.10";
    int audioPort = 7078;
    int videoPort = 9078;
    bool audio = true;
    MediaDirection audioDirection = MediaDirection::SendRecv;
    std::vector<std::string> audioCodecs;
    // The RTP payload type of each codec, parallel to audioCodecs: filled by parse(); when
    // empty, toString() numbers them (static types by RFC 3551, dynamic ones from 96).
    std::vector<int> audioPayloadTypes;
    bool telephoneEvent = false;
    int telephoneEventType = 101;
    bool video = false;
    MediaDirection videoDirection = MediaDirection::SendRecv;
    MediaEncryption encryption = MediaEncryption::None;
    // SDES (RFC 4568): the suite and the base64 key and salt of the first a=crypto line. On
    // writing, an empty key is replaced by a fresh random one.
    std::string cryptoSuite = "AES_CM_128_HMAC_SHA1_80";
    std::string cryptoKey;

    std::string toString() const;
    // Unknown lines are ignored; an empty text gives a description without streams. Codecs
    // come in the order of the m= line: static types without rtpmap by their number, names
    // spelled as this SDK spells them whatever their case, channels dropped ("opus/48000").
    // A stream on port 0 is refused: it counts as absent.
    static Sdp parse(const std::string &text);
    // The direction the other side answers with (send-only becomes receive-only ...).
    static MediaDirection reversed(MediaDirection direction);
    static const char *directionName(MediaDirection direction);
    // A new random master key and salt for AES_CM_128 suites (30 bytes), base64 as the
    // inline parameter carries it.
    static std::string newCryptoKey();
};

} // namespace tavrel
