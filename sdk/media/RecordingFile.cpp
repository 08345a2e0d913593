/*
 * Saves 16-bit mono samples to a file and loads recordings back as mono. Writing chooses the
 * format by the suffix, while reading tries WAV first and then checks the leading bytes for
 * Matroska. Silence takes the same path as real samples.
 */
#include "sdk/media/RecordingFile.h"

#include "sdk/WavFile.h"
#include "sdk/media/MatroskaAudio.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sys/stat.h>

namespace tavrel {

bool RecordingFile::isMatroskaName(const std::string &path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "/a.mkv/take" has no suffix, whereas
    // "/a/take.MKV" counts as Matroska.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string suffix = path.substr(dot + 1);
    // The unsigned char parameter matters, as tolower() is undefined for most negative values.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return suffix == "mka" || suffix == "mkv";
}

bool RecordingFile::write(const std::string &path, const std::vector<int16_t> &mono, int sampleRate) {
    if (isMatroskaName(path))
        return MatroskaAudio::write(path, mono, sampleRate);
    std::string bytes;
    bytes.reserve(mono.size() * 2);
    for (const int16_t sample : mono) {
        // Low byte first, as WAV stores samples: -2 is 0xFFFE and becomes FE FF.
        bytes.push_back(char(uint16_t(sample) & 0xFF));
        bytes.push_back(char(uint16_t(sample) >> 8));
    }
    if (!WavFile::write(path, bytes, sampleRate, 1))
        return false;
    return ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0;
}

bool RecordingFile::writeSilence(const std::string &path, int64_t durationMs, int sampleRate) {
    // Multiplies in 64 bits before dividing: 1500 ms at 8000 Hz gives 12000 samples. A negative
    // duration counts as zero.
    return write(path, std::vector<int16_t>(size_t(std::max<int64_t>(0, durationMs) * sampleRate / 1000), 0), sampleRate);
}

std::optional<RecordingFile::Audio> RecordingFile::read(const std::string &path) {
    std::string pcm;
    if (const auto info = WavFile::read(path, &pcm)) {
        if (info->bitsPerSample != 16)
            return std::nullopt;
        Audio audio;
        audio.sampleRate = info->sampleRate;
        const size_t channels = size_t(std::max(1, info->channels));
        // The division drops an incomplete last frame: 10 bytes of stereo hold two frames.
        const size_t frames = pcm.size() / (2 * channels);
        audio.mono.resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            int sum = 0;
            for (size_t c = 0; c < channels; ++c) {
                const size_t at = 2 * (i * channels + c);
                sum += int16_t(uint16_t(uint8_t(pcm[at])) | uint16_t(uint8_t(pcm[at + 1]) << 8));
            }
            // Averages the channels, truncating toward zero: 100 and -301 sum to -201 and give
            // -100.
            audio.mono[i] = int16_t(sum / int(channels));
        }
        return audio;
    }
    std::string head(4, '\0');
    std::ifstream file(path, std::ios::binary);
    // A file shorter than four bytes fails this read and is refused as well.
    if (!file.read(head.data(), 4) || !MatroskaAudio::looksLikeMatroska(head))
        return std::nullopt;
    const auto decoded = MatroskaAudio::read(path);
    if (!decoded)
        return std::nullopt;
    return Audio{decoded->mono, decoded->sampleRate, decoded->hasVideo};
}

} // namespace tavrel
