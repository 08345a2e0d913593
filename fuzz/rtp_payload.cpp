// RTP payloads from any peer through the audio decoders: no read past the packet (the fuzzer
// hands each one over in a buffer of its exact size), output bounded by what the packet can
// carry. The first byte of the input chooses the codec (PCMU, PCMA or Opus), the rest is a run
// of payloads, each led by its length byte.
#include "fuzz/FuzzCheck.h"
#include "sdk/engine/audio/G711Codec.h"
#include "sdk/engine/audio/OpusCodec.h"

#include <memory>
#include <vector>

using tavrel::G711Codec;
using tavrel::OpusCodec;

namespace {

// The duration of an Opus packet in samples at 48 kHz read from its table-of-contents byte
// (RFC 6716 section 3.1); -1 for a packet the RFC calls malformed by its framing alone.
int opusSamples(const std::vector<uint8_t> &packet) {
    if (packet.empty())
        return -1;
    const int config = packet[0] >> 3;
    static const int silkSamples[] = {480, 960, 1920, 2880};
    static const int celtSamples[] = {120, 240, 480, 960};
    const int frame = config < 12   ? silkSamples[config % 4]
                      : config < 16 ? (config % 2 == 0 ? 480 : 960)
                                    : celtSamples[config % 4];
    int frames = 0;
    switch (packet[0] & 3) {
    case 0:
        frames = 1;
        break;
    case 1:
    case 2:
        frames = 2;
        break;
    default:
        if (packet.size() < 2)
            return -1;
        frames = packet[1] & 0x3f;
        if (frames == 0)
            return -1;
    }
    return frames * frame > 5760 ? -1 : frames * frame;
}

void checkG711(G711Codec &codec, const std::vector<uint8_t> &packet, bool mu) {
    // An exact-size copy on the heap, so that a read past the packet is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(packet.size(), 1)]);
    std::copy(packet.begin(), packet.end(), exact.get());
    const std::vector<int16_t> pcm = codec.decode(packet.empty() ? nullptr : exact.get(), packet.size());
    FUZZ_CHECK(pcm.size() == packet.size(), "G.711 gives one sample a byte");
    for (size_t i = 0; i < pcm.size(); ++i) {
        const uint8_t again = mu ? G711Codec::encodeMu(pcm[i]) : G711Codec::encodeA(pcm[i]);
        FUZZ_CHECK((mu ? G711Codec::decodeMu(again) : G711Codec::decodeA(again)) == pcm[i],
                   "a decoded sample is encoded to a code of the same level");
    }
    const std::vector<int16_t> concealed = codec.conceal(nullptr, 0);
    FUZZ_CHECK(concealed.size() == packet.size() || concealed.size() == size_t(codec.frameSamples()),
               "a lost packet is replaced by the last one or a frame");
}

void checkOpus(OpusCodec &codec, const std::vector<uint8_t> &packet, const std::vector<uint8_t> &next) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(packet.size(), 1)]);
    std::copy(packet.begin(), packet.end(), exact.get());
    const std::vector<int16_t> pcm = codec.decode(packet.empty() ? nullptr : exact.get(), packet.size());
    // The header counts 48 kHz samples; the codec gives PCM at its own rate.
    FUZZ_CHECK(pcm.size() <= size_t(codec.sampleRate() * 120 / 1000), "a payload gives at most 120 ms");
    if (!pcm.empty())
        FUZZ_CHECK(int(pcm.size()) == opusSamples(packet) / (48000 / codec.sampleRate()),
                   "a payload gives the duration its header says");
    std::unique_ptr<uint8_t[]> exactNext(new uint8_t[std::max<size_t>(next.size(), 1)]);
    std::copy(next.begin(), next.end(), exactNext.get());
    const std::vector<int16_t> concealed = codec.conceal(next.empty() ? nullptr : exactNext.get(), next.size());
    FUZZ_CHECK(concealed.size() == size_t(codec.frameSamples()), "a lost packet is replaced by one frame");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::vector<std::vector<uint8_t>> packets;
    for (size_t i = 1; i < size;) {
        const size_t length = std::min<size_t>(data[i], size - i - 1);
        packets.emplace_back(data + i + 1, data + i + 1 + length);
        i += 1 + length;
    }
    switch (data[0] % 3) {
    case 0:
    case 1: {
        const bool mu = data[0] % 3 == 0;
        G711Codec codec(mu ? G711Codec::Law::Mu : G711Codec::Law::A);
        for (const auto &packet : packets)
            checkG711(codec, packet, mu);
        break;
    }
    default: {
        // A decoder of its own for each run: it keeps state from packet to packet.
        const std::unique_ptr<OpusCodec> codec = OpusCodec::create();
        FUZZ_CHECK(codec != nullptr, "libopus starts");
        for (size_t i = 0; i < packets.size(); ++i)
            checkOpus(*codec, packets[i], i + 1 < packets.size() ? packets[i + 1] : std::vector<uint8_t>());
    }
    }
    return 0;
}
