// An audio codec of one RTP stream: 20 ms frames of 16-bit mono PCM in, payloads out; media thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

// One encoder and one decoder for one direction pair of a stream; not shared between streams,
// since the decoder keeps the state that concealment needs. Frames are 20 ms of mono PCM at
// sampleRate(); a packet sent may hold another duration the codec allows (packetMs()).
class AudioCodec {
public:
    static constexpr int kFrameMs = 20;

    virtual ~AudioCodec() = default;

    // "PCMU/8000", "PCMA/8000" or "opus/48000" as the SDP names them; null for others.
    static std::unique_ptr<AudioCodec> create(const std::string &name);
    // Whether create() knows the codec.
    static bool isSupported(const std::string &name);

    // The name as create() takes it.
    virtual std::string name() const = 0;
    // PCM samples per second on both sides of the codec.
    virtual int sampleRate() const = 0;
    // The RTP timestamp rate (RFC 3551; Opus always counts at 48 kHz, RFC 7587).
    virtual int rtpClockRate() const = 0;
    int frameSamples() const { return sampleRate() * kFrameMs / 1000; }
    int frameTimestampStep() const { return rtpClockRate() * kFrameMs / 1000; }

    // One frame of frameSamples() samples; an empty result when the codec failed.
    std::vector<uint8_t> encode(const int16_t *pcm) { return encode(pcm, size_t(frameSamples())); }
    // One packet of count samples, a duration packetMs() allows; empty when the codec failed.
    virtual std::vector<uint8_t> encode(const int16_t *pcm, size_t count) = 0;
    // The packet time to send with (ms) when the peer wants wishedMs (a=ptime, 0: not said)
    // and takes at most maxMs (a=maxptime, 0: not said): the longest one the codec can make
    // within both, else its shortest.
    int packetMs(int wishedMs, int maxMs) const;
    // The PCM of one payload; empty when the payload is broken.
    virtual std::vector<int16_t> decode(const uint8_t *payload, size_t size) = 0;
    // One frame in place of a packet that never came. `next` is the packet after the lost one
    // when it is already there (Opus rebuilds the lost frame from the redundancy it carries),
    // else null.
    virtual std::vector<int16_t> conceal(const uint8_t *next, size_t nextSize) = 0;

protected:
    // The packet durations the codec can make, shortest first.
    virtual std::vector<int> packetDurationsMs() const = 0;
};

} // namespace tavrel
