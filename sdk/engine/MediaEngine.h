// The media side an engine may offer beside its SIP transport: one audio stream per call; SDK thread.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// A call hands over each session description it sends or receives; once both sides have
// given one, the stream follows the outcome of the exchange: started, changed (direction,
// codec, address, keys) or paused. Engines without media do not offer this face.
class MediaEngine {
public:
    // What a stream has counted so far.
    struct Counters {
        uint64_t packetsSent = 0;
        uint64_t packetsReceived = 0;
        uint64_t telephoneEventsSent = 0; // digits, not packets
        uint64_t framesPlayed = 0;
        uint64_t framesConcealed = 0;
        uint64_t packetsLate = 0;
        uint64_t decryptFailures = 0;
        std::string sendCodec;
        bool sending = false;
        bool receiving = false;
        bool secure = false;
    };

    virtual ~MediaEngine() = default;
    // The local RTP port of the call's audio stream, opened on first use; 0 when no port
    // could be opened.
    virtual int openMedia(const std::string &callId) = 0;
    // Our description as sent, and the remote party's as received (SDP texts).
    virtual void setLocalDescription(const std::string &callId, const std::string &sdp) = 0;
    virtual void setRemoteDescription(const std::string &callId, const std::string &sdp) = 0;
    // Our last description; empty when none.
    virtual std::string localDescription(const std::string &callId) const = 0;
    // Stops the stream, closes its sockets and forgets the call's descriptions.
    virtual void closeMedia(const std::string &callId) = 0;
    // False when the call has no stream here.
    virtual bool mediaCounters(const std::string &callId, Counters &out) const = 0;
};

} // namespace tavrel
