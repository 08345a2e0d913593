#include "sdk/engine/audio/OpusCodec.h"

#include <opus.h>

namespace tavrel {

namespace {
// The largest packet of a 20 ms frame libopus can make (RFC 6716 section 3.2.1 gives 1275
// bytes per frame).
constexpr int kMaxPacket = 1276;
// Encoder effort (0-10). libopus defaults to the top, which cost more than 2 % of a core per
// call; 5 keeps voice at these bit rates near the same quality (the round-trip and FEC
// bounds of the codec's tests hold) for about 40 % less encoding time.
constexpr int kComplexity = 5;
} // namespace

std::unique_ptr<OpusCodec> OpusCodec::create(int bitrate) {
    std::unique_ptr<OpusCodec> codec(new OpusCodec());
    int err = OPUS_OK;
    codec->m_encoder = opus_encoder_create(kPcmRate, 1, OPUS_APPLICATION_VOIP, &err);
    if (err != OPUS_OK || !codec->m_encoder)
        return nullptr;
    codec->m_decoder = opus_decoder_create(kPcmRate, 1, &err);
    if (err != OPUS_OK || !codec->m_decoder)
        return nullptr;
    opus_encoder_ctl(codec->m_encoder, OPUS_SET_BITRATE(bitrate));
    opus_encoder_ctl(codec->m_encoder, OPUS_SET_INBAND_FEC(1));
    opus_encoder_ctl(codec->m_encoder, OPUS_SET_PACKET_LOSS_PERC(kExpectedLossPercent));
    opus_encoder_ctl(codec->m_encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
    opus_encoder_ctl(codec->m_encoder, OPUS_SET_COMPLEXITY(kComplexity));
    return codec;
}

OpusCodec::~OpusCodec() {
    if (m_encoder)
        opus_encoder_destroy(m_encoder);
    if (m_decoder)
        opus_decoder_destroy(m_decoder);
}

int OpusCodec::delaySamples() const {
    opus_int32 lookahead = 0;
    opus_encoder_ctl(m_encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    return int(lookahead);
}

std::vector<uint8_t> OpusCodec::encode(const int16_t *pcm, size_t count) {
    std::vector<uint8_t> out(kMaxPacket);
    const int size = opus_encode(m_encoder, pcm, int(count), out.data(), kMaxPacket);
    if (size < 0)
        return {};
    out.resize(size_t(size));
    return out;
}

std::vector<int16_t> OpusCodec::decode(const uint8_t *payload, size_t size) {
    if (!payload || size == 0)
        return {};
    // A payload may hold up to 120 ms (RFC 6716 section 3.2.5).
    std::vector<int16_t> out(size_t(sampleRate() * 120 / 1000));
    const int samples = opus_decode(m_decoder, payload, opus_int32(size), out.data(), int(out.size()), 0);
    if (samples < 0)
        return {};
    out.resize(size_t(samples));
    return out;
}

std::vector<int16_t> OpusCodec::conceal(const uint8_t *next, size_t nextSize) {
    std::vector<int16_t> out(static_cast<size_t>(frameSamples()));
    // With the next packet at hand its redundant copy of this frame is decoded (decode_fec 1);
    // without, libopus extrapolates from what it has.
    const int samples = next && nextSize
                            ? opus_decode(m_decoder, next, opus_int32(nextSize), out.data(), frameSamples(), 1)
                            : opus_decode(m_decoder, nullptr, 0, out.data(), frameSamples(), 0);
    if (samples < 0)
        std::fill(out.begin(), out.end(), int16_t(0));
    return out;
}

} // namespace tavrel
