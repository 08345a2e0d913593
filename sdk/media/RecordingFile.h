// Writes a recording in the format its name asks for and reads one by its content; SDK thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

class RecordingFile {
public:
    struct Audio {
        std::vector<int16_t> mono;
        int sampleRate = 0;
        bool hasVideo = false;
        int64_t durationMs() const { return sampleRate > 0 ? int64_t(mono.size()) * 1000 / sampleRate : 0; }
    };

    // Matroska (Opus) for ".mka" and ".mkv" names in any case, WAV for every other name. The
    // file is owner-only: it may hold a customer's voice.
    static bool isMatroskaName(const std::string &path);
    static bool write(const std::string &path, const std::vector<int16_t> &mono, int sampleRate);
    static bool writeSilence(const std::string &path, int64_t durationMs, int sampleRate);
    // WAV or Matroska as the bytes say, whatever the name: WAV written under a ".mkv" name
    // by earlier versions still plays. nullopt when it is neither or cannot be read.
    static std::optional<Audio> read(const std::string &path);
};

} // namespace tavrel
