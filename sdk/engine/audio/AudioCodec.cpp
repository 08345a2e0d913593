/*
 * Matches codec names in lower case to make a codec, and picks the packet duration to send with.
 */
#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/AsciiText.h"

#include "sdk/engine/audio/G711Codec.h"
#include "sdk/engine/audio/OpusCodec.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
} // namespace

std::unique_ptr<AudioCodec> AudioCodec::create(const std::string &name) {
    const std::string wanted = lowerAscii(name);
    if (wanted == "pcmu/8000")
        return std::make_unique<G711Codec>(G711Codec::Law::Mu);
    if (wanted == "pcma/8000")
        return std::make_unique<G711Codec>(G711Codec::Law::A);
    if (wanted == "opus/48000" || wanted == "opus/48000/2")
        return OpusCodec::create();
    return nullptr;
}

int AudioCodec::packetMs(int wishedMs, int maxMs) const {
    const auto durations = packetDurationsMs();
    const int wanted = wishedMs > 0 ? wishedMs : kFrameMs;
    // The maximum can only lower the wish: 60 wished with 40 allowed gives 40.
    const int limit = maxMs > 0 ? std::min(maxMs, wanted) : wanted;
    // The list must not be empty. Starting from the shortest covers a limit below it; as the order
    // ascends, the last fit is the longest.
    int chosen = durations.front();
    for (const int ms : durations)
        if (ms <= limit)
            chosen = ms;
    return chosen;
}

bool AudioCodec::isSupported(const std::string &name) {
    const std::string wanted = lowerAscii(name);
    // Keep these names in step with create(), or the two would disagree.
    return wanted == "pcmu/8000" || wanted == "pcma/8000" || wanted == "opus/48000" || wanted == "opus/48000/2";
}

} // namespace tavrel
