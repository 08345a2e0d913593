// The media side an engine may offer beside its SIP transport: one audio stream per call; SDK thread.
#pragma once

#include "sdk/Enums.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class PlayedFile;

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
        bool deviceAudio = false; // the stream plays and captures on a sound device
        float captureLevelDb = -120.0f;  // the microphone's last frame (dBFS)
        float playbackLevelDb = -120.0f; // the speaker's last frame (dBFS)
        float quality = -1.0f;           // the last report's mean opinion score; -1 before one
    };

    // A stream's figures over its last second, from its own counts and the peer's RTCP
    // reports (RFC 3550 section 6.4).
    struct Report {
        float uploadKbps = 0, downloadKbps = 0; // RTP with its UDP and IPv4 headers
        float senderLossPercent = 0;            // of our packets, as the peer last reported
        float receiverLossPercent = 0;          // of the peer's packets, over the second
        float jitterMs = 0;                     // interarrival jitter of what we receive
        float jitterBufferMs = 0;               // the playout delay the jitter buffer keeps
        float roundTripSeconds = 0;             // 0 until the peer's report tells it
        float quality = -1.0f;                  // mean opinion score, 1 to 4.5
        std::string codec;
    };

    // Where a call's audio comes from and goes to, and how loud.
    struct AudioRoute {
        std::string captureDevice;  // the device names users see; empty: the server's default
        std::string playbackDevice;
        bool muted = false;
        float microphoneGainDb = 0.0f; // at or below kSilenceGainDb the sound is silenced
        float speakerGainDb = 0.0f;
        bool echoCancellation = false;
        bool noiseSuppression = false;
        bool operator==(const AudioRoute &) const = default;
    };

    // The gain of a route that silences its sound.
    static constexpr float kSilenceGainDb = -120.0f;
    // A linear volume gain (1 as it is, 0 silent) as the route's decibels.
    static float linearGainToDb(float gain) {
        return gain > 0.0f ? float(20.0 * std::log10(double(gain))) : kSilenceGainDb;
    }

    virtual ~MediaEngine() = default;
    // Whether the stream can run the encryption: an engine never offers one it cannot run.
    virtual bool runsEncryption(MediaEncryption encryption) const { return encryption == MediaEncryption::None; }
    // The SDES suites (RFC 4568) its SRTP runs, in the order of our preference.
    virtual std::vector<std::string> srtpSuites() const { return {}; }
    // Whether the stream can encode and decode the codec ("PCMU/8000" ...).
    virtual bool runsCodec(const std::string &codec) const { return false; }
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
    // A report made since the last take; false when there is none new.
    virtual bool takeMediaReport(const std::string &callId, Report &out) { return false; }
    // Starts or pauses recording the call's sound (both directions mixed).
    virtual void setRecording(const std::string &callId, bool on) {}
    // Everything the call's recording holds, 16-bit mono at `rate`; false when the call was
    // never recorded here.
    virtual bool recordedAudio(const std::string &callId, std::vector<int16_t> &pcm, int &rate) const { return false; }
    // Called as often as the call likes: only a change reaches the stream.
    virtual void setAudioRoute(const std::string &callId, const AudioRoute &route) {}
    // Mixes the file's sound into what the call sends, from the file's position on (null
    // stops it); false when the call has no stream here or the engine carries no sound.
    virtual bool setPlayedFile(const std::string &callId, std::shared_ptr<PlayedFile> file) { return false; }

    // --- A conference hosted here: its calls' streams mixed on the media threads.
    struct MixMember {
        std::string callId;
        bool held = false; // neither heard nor fed
    };
    // The member calls (any other call keeps its own device) and whether our sound device
    // takes part (false once we left). Each member hears our microphone and the others, never
    // itself; our speaker plays every member. An empty list ends the mix and gives each call
    // its own device again. Engines without sound ignore it.
    virtual void setLocalMix(const std::vector<MixMember> &members, bool localIn) {}
    // The level (dBFS) of each member's sound by Call-ID, and of our microphone under "".
    virtual std::map<std::string, float> localMixLevels() const { return {}; }
};

} // namespace tavrel
