// What the audio stream of a call does after an offer/answer exchange, from both descriptions; any thread.
#pragma once

#include "sdk/engine/Sdp.h"

#include <string>
#include <vector>

namespace tavrel {

// Derived from our last description and the remote party's: where to send (no stream when the
// remote party gave no address), whether to send and receive (a hold offer or answer, or the
// address 0.0.0.0, switches either off), SRTP when both sides have a=crypto lines of one tag
// and suite and no stream at all when we asked for SRTP and got no usable key, the codec we send with and its
// payload type as the remote party numbered it (RFC 3264 section 6.1), the payload types we
// may receive, and telephone events when both sides offered them: sent with the format whose
// clock is the send codec's when there is one (RFC 4733 section 2.1).
struct MediaPlan {
    struct Format {
        int payloadType = 0;
        std::string codec; // "PCMU/8000" ...
    };

    bool active = false; // an audio stream on both sides and a codec both know
    bool send = false;
    bool receive = false;
    std::string remoteAddress;
    int remotePort = 0;
    Format sendFormat;
    std::vector<Format> receiveFormats;
    int sendTelephoneEventType = -1; // -1: no telephone events
    int sendTelephoneEventRate = 8000; // its clock, in which event durations are counted
    std::vector<int> receiveTelephoneEventTypes;
    int remotePtime = 0;             // the packet time the peer wants in ms (a=ptime); 0: not given
    int remoteMaxptime = 0;          // the longest it takes (a=maxptime); 0: not given
    int remoteRtcpPort = 0;          // where our RTCP goes: a=rtcp, else the RTP port + 1
    bool rtcpMux = false;            // RTCP on the RTP ports (both sides said a=rtcp-mux)
    bool secure = false;             // SRTP with SDES keys on both sides
    std::string localKey, remoteKey; // base64 key and salt; never logged
    std::string cryptoSuite;

    // supported: whether the engine can run the codec ("PCMU/8000" ...).
    static MediaPlan derive(const Sdp &local, const Sdp &remote, bool (*supported)(const std::string &codec));
};

} // namespace tavrel
