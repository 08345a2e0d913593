// G.711 mu-law (PCMU) and A-law (PCMA) per ITU-T G.711, 8 kHz; media thread.
#pragma once

#include "sdk/engine/audio/AudioCodec.h"

namespace tavrel {

// Sample-by-sample companding of 16-bit PCM (the 14-bit mu-law and 13-bit A-law input ranges
// of G.711 scaled to 16 bits). A lost frame repeats the last one at half its level, and fades
// to silence after three in a row.
class G711Codec : public AudioCodec {
public:
    enum class Law { Mu, A };
    explicit G711Codec(Law law) : m_law(law) {}

    static uint8_t encodeMu(int16_t sample);
    static int16_t decodeMu(uint8_t code);
    static uint8_t encodeA(int16_t sample);
    static int16_t decodeA(uint8_t code);

    std::string name() const override { return m_law == Law::Mu ? "PCMU/8000" : "PCMA/8000"; }
    int sampleRate() const override { return 8000; }
    int rtpClockRate() const override { return 8000; }
    using AudioCodec::encode;
    std::vector<uint8_t> encode(const int16_t *pcm, size_t count) override;
    std::vector<int16_t> decode(const uint8_t *payload, size_t size) override;
    std::vector<int16_t> conceal(const uint8_t *next, size_t nextSize) override;

protected:
    std::vector<int> packetDurationsMs() const override { return {10, 20, 30, 40, 50, 60}; }

private:
    Law m_law;
    std::vector<int16_t> m_last;
    int m_concealed = 0;
};

} // namespace tavrel
