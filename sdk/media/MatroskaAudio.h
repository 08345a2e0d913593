// Opus audio in a Matroska file, written and read through the Matroska module (MatroskaModule); SDK thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

class MatroskaAudio {
public:
    struct Decoded {
        std::vector<int16_t> mono; // samples at sampleRate, channels mixed down
        int sampleRate = 0;
        bool hasVideo = false;
        int64_t durationMs() const { return sampleRate > 0 ? int64_t(mono.size()) * 1000 / sampleRate : 0; }
    };

    // Whether the bytes start as a Matroska (EBML) file does: the content decides, not the name.
    static bool looksLikeMatroska(const std::string &head);
    // Encodes 16-bit mono samples at the rate (8, 12, 16, 24 or 48 kHz) as one Opus track and
    // writes them to path: a staging file beside it, owner-only, renamed over the target only
    // once complete. False (target unchanged) on any failure.
    static bool write(const std::string &path, const std::vector<int16_t> &mono, int sampleRate);
    // The decoded audio track of a Matroska file; nullopt when it is none or cannot be read.
    static std::optional<Decoded> read(const std::string &path);
};

} // namespace tavrel
