// The small session description the simulated engine and its parties exchange; any thread.
#pragma once

#include "sdk/Enums.h"

#include <string>
#include <vector>

namespace tavrel {

// One audio and optionally one video stream, each with a direction, the audio codecs by MIME
// name in preference order and whether telephone events (RFC 4733) are offered.
struct Sdp {
    bool audio = true;
    MediaDirection audioDirection = MediaDirection::SendRecv;
    std::vector<std::string> audioCodecs;
    bool telephoneEvent = false;
    bool video = false;
    MediaDirection videoDirection = MediaDirection::SendRecv;
    MediaEncryption encryption = MediaEncryption::None;

    std::string toString() const;
    // Unknown lines are ignored; an empty text gives a description without streams.
    static Sdp parse(const std::string &text);
    // The direction the other side answers with (send-only becomes receive-only ...).
    static MediaDirection reversed(MediaDirection direction);
    static const char *directionName(MediaDirection direction);
};

} // namespace tavrel
