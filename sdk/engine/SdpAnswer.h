// The answer to a remote offer (RFC 3264 section 6), built from the offer and what we want; any thread.
#pragma once

#include "sdk/engine/Sdp.h"

#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// Every offered m= line is answered, in the offer's order: the first audio stream with a port
// is taken when it has a codec we run (under the offer's payload numbers, in the offer's
// order, with the telephone events of the same clocks) and a profile we can run (RTP/SAVP
// only with an a=crypto line of a suite we run: its tag and suite with a key of our own, RFC
// 4568 section 7.1.2); every other line is declined with port 0. The direction is the
// offer's reversed and narrowed to ours (RFC 3264 section 6.1, RFC 6337 section 5.3); an
// offer sending to 0.0.0.0 counts as not receiving. An offer of which nothing can be taken,
// whose audio has no address, or with an m= line lacking its media, port or profile (which
// no answer could repeat), is refused: 488 with a Warning.
struct SdpAnswer {
    struct Wish {
        std::string address = "192.0.2.10";
        int audioPort = 7078;
        bool audio = true;
        MediaDirection audioDirection = MediaDirection::SendRecv;
        std::vector<std::string> audioCodecs; // "name/rate", the codecs enabled here
        bool telephoneEvent = false;
        bool video = false;
        int videoPort = 9078;
        MediaDirection videoDirection = MediaDirection::SendRecv;
        MediaEncryption encryption = MediaEncryption::None; // what the call asks for
        bool encryptionMandatory = false;
        // The encryptions the engine really runs, and the SDES suites among them.
        std::vector<MediaEncryption> runnable{MediaEncryption::None, MediaEncryption::SRTP, MediaEncryption::ZRTP,
                                              MediaEncryption::DTLS};
        std::vector<std::string> srtpSuites{"AES_CM_128_HMAC_SHA1_80", "AES_CM_128_HMAC_SHA1_32"};
        // Our key of an earlier description, kept when the same suite is chosen again.
        std::string cryptoSuite, cryptoKey;
        // Whether the engine runs the codec; null: every codec.
        std::function<bool(const std::string &codec)> supported;
        // The packet time we like to receive (a=ptime) and the longest we take (a=maxptime), ms.
        int ptime = 20;
        int maxptime = 60;
    };

    int code = 200;       // 200, or 488 when the offer is refused
    std::string warning;  // the Warning header value of a refusal (RFC 3261 section 20.43)
    std::string text;     // the answer, when code is 200
    MediaEncryption encryption = MediaEncryption::None; // what the audio stream was answered with

    static SdpAnswer build(const std::string &offer, const Wish &wish);
    // The direction both wishes allow: what both send and both receive.
    static MediaDirection narrowed(MediaDirection a, MediaDirection b);
};

} // namespace tavrel
