// Reading and writing PCM WAV files through the file layer; SDK thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

// 16-bit little-endian PCM only, which is what the SDK records and plays.
class WavFile {
public:
    struct Info {
        int sampleRate = 8000;
        int channels = 1;
        int bitsPerSample = 16;
        int64_t dataBytes = 0;
        int64_t durationMs() const;
    };

    // The header of the file; nullopt when it cannot be read or is no PCM WAV.
    // With data, also the bytes of the data chunk (what a truncated file has of it).
    static std::optional<Info> read(const std::string &path, std::string *data = nullptr);
    // Writes durationMs of silence (or of the given samples when not empty).
    static bool writeSilence(const std::string &path, int64_t durationMs, int sampleRate = 8000, int channels = 1);
    static bool write(const std::string &path, const std::string &pcm, int sampleRate, int channels);
};

} // namespace tavrel
