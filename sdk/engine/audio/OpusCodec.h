// Opus (RFC 6716, RTP payload per RFC 7587) through libopus: mono, 16 kHz PCM, 20 ms; media thread.
#pragma once

#include "sdk/engine/audio/AudioCodec.h"

struct OpusEncoder;
struct OpusDecoder;

namespace tavrel {

// Voice mode with in-band forward error correction: each packet carries a coarse copy of the
// frame before it, which conceal() uses when the next packet is already there; otherwise the
// decoder's own loss concealment fills the gap. The PCM on both sides is wideband, 16 kHz (a
// voice call's band, 50 Hz to 8 kHz, and the rate the echo canceller and the noise
// suppression are made for); the RTP clock stays at 48 kHz, as RFC 7587 fixes it, and a
// peer's fullband stream decodes to the same 16 kHz.
class OpusCodec : public AudioCodec {
public:
    static constexpr int kPcmRate = 16000;
    static constexpr int kDefaultBitrate = 32000;
    // The share of lost packets the encoder plans its redundancy for.
    static constexpr int kExpectedLossPercent = 10;

    // Null when libopus refuses to start.
    static std::unique_ptr<OpusCodec> create(int bitrate = kDefaultBitrate);
    ~OpusCodec() override;

    std::string name() const override { return "opus/48000"; }
    int sampleRate() const override { return kPcmRate; }
    int rtpClockRate() const override { return 48000; }
    using AudioCodec::encode;
    std::vector<uint8_t> encode(const int16_t *pcm, size_t count) override;
    std::vector<int16_t> decode(const uint8_t *payload, size_t size) override;
    std::vector<int16_t> conceal(const uint8_t *next, size_t nextSize) override;
    // Samples the encoder delays its input by (its look-ahead).
    int delaySamples() const;

protected:
    std::vector<int> packetDurationsMs() const override { return {10, 20, 40, 60}; }

private:
    OpusCodec() = default;

    OpusEncoder *m_encoder = nullptr;
    OpusDecoder *m_decoder = nullptr;
};

} // namespace tavrel
