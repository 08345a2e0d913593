#include "sdk/engine/audio/G711Codec.h"

#include <cstdlib>

namespace tavrel {

namespace {
// The A-law segment of a 12-bit magnitude: how many times the first segment's limit doubles
// before it passes the magnitude.
int segmentOf(int magnitude, int base) {
    int segment = 0;
    for (int limit = base; segment < 7 && magnitude >= limit; limit <<= 1)
        ++segment;
    return segment;
}
} // namespace

uint8_t G711Codec::encodeMu(int16_t sample) {
    // 14-bit input as in the ITU-T G.191 reference: the low two bits do not count, negative
    // values are taken in one's complement, and the bias of 33 makes every segment a power of
    // two wide. Code words are sent inverted (G.711 section 4).
    const int linear = sample;
    int biased = (linear < 0 ? (~linear) >> 2 : linear >> 2) + 33;
    if (biased > 0x1FFF)
        biased = 0x1FFF;
    int segment = 1;
    for (int rest = biased >> 6; rest != 0; rest >>= 1)
        ++segment;
    int code = (8 - segment) << 4 | (0x0F - ((biased >> segment) & 0x0F));
    if (linear >= 0)
        code |= 0x80;
    return uint8_t(code);
}

int16_t G711Codec::decodeMu(uint8_t code) {
    const int inverted = ~code & 0xFF;
    const int segment = (inverted >> 4) & 0x07;
    const int mantissa = inverted & 0x0F;
    const int magnitude = ((mantissa << 3) + 0x84) << segment;
    return int16_t((inverted & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

uint8_t G711Codec::encodeA(int16_t sample) {
    // 13-bit input: the low three bits do not count. Even bits are inverted on the line.
    int value = sample >> 3;
    const int sign = value >= 0 ? 0x80 : 0x00;
    int magnitude = value >= 0 ? value : -value - 1;
    if (magnitude > 0x0FFF)
        magnitude = 0x0FFF;
    int code;
    if (magnitude < 32) {
        code = magnitude >> 1;
    } else {
        const int segment = segmentOf(magnitude, 32);
        code = segment << 4 | ((magnitude >> segment) & 0x0F);
    }
    return uint8_t((sign | code) ^ 0x55);
}

int16_t G711Codec::decodeA(uint8_t code) {
    const int value = code ^ 0x55;
    const int segment = (value >> 4) & 0x07;
    const int mantissa = value & 0x0F;
    // The decoder gives the middle of each quantisation interval.
    int magnitude = segment == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (segment - 1);
    return int16_t((value & 0x80) ? magnitude : -magnitude);
}

std::vector<uint8_t> G711Codec::encode(const int16_t *pcm, size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = m_law == Law::Mu ? encodeMu(pcm[i]) : encodeA(pcm[i]);
    return out;
}

std::vector<int16_t> G711Codec::decode(const uint8_t *payload, size_t size) {
    std::vector<int16_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = m_law == Law::Mu ? decodeMu(payload[i]) : decodeA(payload[i]);
    m_last = out;
    m_concealed = 0;
    return out;
}

std::vector<int16_t> G711Codec::conceal(const uint8_t *, size_t) {
    if (m_last.empty() || ++m_concealed > 3)
        return std::vector<int16_t>(size_t(frameSamples()), 0);
    for (auto &sample : m_last)
        sample = int16_t(sample / 2);
    return m_last;
}

} // namespace tavrel
