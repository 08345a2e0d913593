/*
 * Reads and writes PCM WAV content as whole strings through the file layer. The reader walks the
 * RIFF chunks until the data chunk, taking the sample format from the fmt chunk on the way; the
 * writer puts a fixed 44-byte header before the samples, and silence is written through it as zero
 * bytes.
 */
#include "sdk/WavFile.h"

#include "sdk/FileLayer.h"

#include <cstring>

namespace tavrel {

namespace {
// The caller makes sure that four bytes exist at the offset; nothing is checked here.
uint32_t le32(const std::string &s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t le16(const std::string &s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}
void put32(std::string &s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xff);
}
void put16(std::string &s, uint16_t v) {
    s += char(v & 0xff);
    s += char(v >> 8);
}
} // namespace

int64_t WavFile::Info::durationMs() const {
    // Bytes per second at 8000 Hz, mono, 16 bits are 16000, so 32000 data bytes last 2000 ms.
    // Fewer than 8 bits per sample give 0 here, and the duration is then 0 rather than a division
    // by zero.
    const int64_t bytesPerSecond = int64_t(sampleRate) * channels * (bitsPerSample / 8);
    return bytesPerSecond > 0 ? dataBytes * 1000 / bytesPerSecond : 0;
}

std::optional<WavFile::Info> WavFile::read(const std::string &path, std::string *data) {
    const auto content = FileLayer::instance()->read(path);
    if (!content || content->size() < 12 || content->compare(0, 4, "RIFF") != 0 || content->compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    const std::string &s = *content;
    Info info;
    bool format = false;
    size_t at = 12;
    // A chunk needs its full 8-byte header (id and size) to be looked at, which also keeps le32
    // inside the string.
    while (at + 8 <= s.size()) {
        const std::string id = s.substr(at, 4);
        const uint32_t size = le32(s, at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= s.size()) {
            if (le16(s, body) != 1) // PCM
                return std::nullopt;
            info.channels = le16(s, body + 2);
            info.sampleRate = int(le32(s, body + 4));
            info.bitsPerSample = le16(s, body + 14);
            format = true;
        } else if (id == "data") {
            // The data chunk counts only after a usable fmt chunk, since its bytes have no meaning
            // without the format. The caller's data string stays untouched on every failure.
            if (!format || info.channels <= 0 || info.sampleRate <= 0 || info.bitsPerSample <= 0)
                return std::nullopt;
            // A truncated file plays what it has.
            info.dataBytes = int64_t(std::min<size_t>(size, s.size() - body));
            if (data)
                *data = s.substr(body, size_t(info.dataBytes));
            return info;
        }
        // Chunks start on even offsets: a chunk of 5 bytes is followed by one pad byte that its
        // size leaves out.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

bool WavFile::write(const std::string &path, const std::string &pcm, int sampleRate, int channels) {
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, plus the samples.
    put32(out, uint32_t(36 + pcm.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, uint16_t(channels));
    put32(out, uint32_t(sampleRate));
    put32(out, uint32_t(sampleRate * channels * 2));
    put16(out, uint16_t(channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, uint32_t(pcm.size()));
    out += pcm;
    return FileLayer::instance()->write(path, out);
}

bool WavFile::writeSilence(const std::string &path, int64_t durationMs, int sampleRate, int channels) {
    // 20 ms at 8000 Hz are 160 samples, 320 bytes in mono; a negative duration writes a file with
    // no samples.
    const int64_t samples = durationMs * sampleRate / 1000;
    return write(path, std::string(size_t(std::max<int64_t>(samples, 0) * channels * 2), '\0'), sampleRate, channels);
}

} // namespace tavrel
