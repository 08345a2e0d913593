/*
 * Checks WAV bytes and turns recordings into drop messages, all in memory. Both public checks run
 * the same chunk walk, wavWalk, and a WavRules value chooses between the strict drop rules and the
 * looser playback rules. dropMessageFromRecording repairs the header first, then converts, passes
 * through or trims the bytes. The converting and trimming helpers rely on the checks made before
 * them in that function, and both run the strict check on their result.
 */
#include "PcmWav.h"

#include <QtEndian>
#include <algorithm>

namespace Voicemail {

namespace {

constexpr qsizetype kCanonicalHeader = 44;
constexpr qsizetype kRecordingMax = 32 * 1024 * 1024;

uint16_t wavU16(const QByteArray &b, qsizetype at) {
    return qFromLittleEndian<uint16_t>(reinterpret_cast<const uchar *>(b.constData()) + at);
}
uint32_t wavU32(const QByteArray &b, qsizetype at) {
    return qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(b.constData()) + at);
}
void wavPutU32(QByteArray &b, qsizetype at, uint32_t value) {
    qToLittleEndian<uint32_t>(value, reinterpret_cast<uchar *>(b.data()) + at);
}
bool wavTagAt(const QByteArray &b, qsizetype at, const char *tag) {
    return b.size() >= at + 4 && b.mid(at, 4) == QByteArray(tag, 4);
}

struct WavRules {
    qsizetype maxBytes;
    bool dropMessage; // strict rules; otherwise the playback rules
};

struct WavWalk {
    bool ok = false;
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint32_t dataSize = 0;
};

// The size is tested first, so the 16 bytes read below lie inside a chunk that wavWalk has already
// found to fit.
bool wavFormatPasses(const QByteArray &b, qsizetype content, uint32_t size, const WavRules &rules, WavWalk &out) {
    if (rules.dropMessage ? size != 16 : size < 16)
        return false;
    const uint16_t tag = wavU16(b, content);
    const uint16_t channels = wavU16(b, content + 2);
    const uint32_t rate = wavU32(b, content + 4);
    const uint32_t byteRate = wavU32(b, content + 8);
    const uint16_t align = wavU16(b, content + 12);
    const uint16_t bits = wavU16(b, content + 14);
    if (tag != 1 || bits != 16)
        return false;
    if (rules.dropMessage) {
        if (channels != 1 || (rate != 8000 && rate != 16000 && rate != 48000))
            return false;
    } else if ((channels != 1 && channels != 2) || rate < 8000 || rate > 48000) {
        return false;
    }
    if (uint64_t(byteRate) != uint64_t(channels) * rate * 2 || align != 2 * channels)
        return false;
    out.sampleRate = rate;
    out.channels = channels;
    return true;
}

// The chunk walk shared by both checks; only the rules differ.
WavWalk wavWalk(const QByteArray &b, const WavRules &rules) {
    WavWalk walk;
    const qsizetype n = b.size();
    if (n < kCanonicalHeader || n > rules.maxBytes)
        return {};
    if (!wavTagAt(b, 0, "RIFF") || !wavTagAt(b, 8, "WAVE") || uint64_t(wavU32(b, 4)) + 8 != uint64_t(n))
        return {};
    bool seenFmt = false;
    bool seenData = false;
    qsizetype o = 12;
    // Invariant: at least 8 bytes remain at o, so its size field can be read. The 44-byte minimum
    // gives this at offset 12, and the test before o moves on keeps it.
    while (true) {
        const uint32_t s = wavU32(b, o + 4);
        if (uint64_t(s) > uint64_t(n - o - 8))
            return {};
        if (wavTagAt(b, o, "fmt ")) {
            if (seenFmt || !wavFormatPasses(b, o + 8, s, rules, walk))
                return {};
            seenFmt = true;
        } else if (wavTagAt(b, o, "data")) {
            if (s == 0 || seenData || s % 2 != 0)
                return {};
            seenData = true;
            walk.dataSize = s;
        }
        // Chunks start on even offsets: a 5-byte chunk at 12 ends at 25 and the next starts at 26.
        // A missing pad byte at the end makes next exceed n, and the bytes are refused.
        const qsizetype next = o + 8 + qsizetype(s) + (s % 2);
        if (next > n)
            return {};
        if (next == n)
            break;
        if (n - next < 8)
            return {};
        o = next;
    }
    if (!seenFmt || !seenData)
        return {};
    // The data rule needs the channel count, which a later "fmt " may give.
    if (walk.dataSize % (2u * walk.channels) != 0)
        return {};
    walk.ok = true;
    return walk;
}

// Rounds up, so that any sound lasts at least 1 ms: 4 bytes of mono at 8000 Hz give (4000 + 15999)
// / 16000 = 1. The channel count and rate must not be 0.
uint32_t wavDurationMs(uint32_t dataSize, uint32_t channels, uint32_t rate) {
    const uint64_t bytesPerSecond = uint64_t(channels) * rate * 2;
    return uint32_t((uint64_t(dataSize) * 1000 + bytesPerSecond - 1) / bytesPerSecond);
}

bool wavCanonicalLayout(const QByteArray &w) {
    return wavTagAt(w, 0, "RIFF") && wavTagAt(w, 8, "WAVE") && wavTagAt(w, 12, "fmt ") && wavU32(w, 16) == 16 &&
           wavTagAt(w, 36, "data");
}

// True for a plain recording with a 44-byte header that needs resampling or mixing down. Mono at
// 8000, 16000 or 48000 Hz is left out, since it already has a drop-message format.
bool wavConvertible(const QByteArray &w) {
    const qsizetype n = w.size();
    if (n < 48 || n > kRecordingMax || !wavCanonicalLayout(w))
        return false;
    const uint32_t dataSize = wavU32(w, 40);
    if (uint64_t(dataSize) + 44 != uint64_t(n) || uint64_t(wavU32(w, 4)) + 8 != uint64_t(n))
        return false;
    const uint16_t tag = wavU16(w, 20), channels = wavU16(w, 22), align = wavU16(w, 32), bits = wavU16(w, 34);
    const uint32_t rate = wavU32(w, 24), byteRate = wavU32(w, 28);
    if (tag != 1 || bits != 16 || (channels != 1 && channels != 2) || rate < 8000 || rate > 96000)
        return false;
    if (align != 2 * channels || uint64_t(byteRate) != uint64_t(rate) * channels * 2 || dataSize % align != 0)
        return false;
    const bool alreadyDropRate = channels == 1 && (rate == 8000 || rate == 16000 || rate == 48000);
    return !alreadyDropRate;
}

// Expects bytes that passed wavConvertible, which makes the fixed offsets and the frame count
// valid.
QByteArray wavTo16kMono(const QByteArray &w) {
    static const QByteArray header = QByteArray::fromHex(
        "524946460000000057415645666d74201000000001000100803e0000007d0000020010006461746100000000");
    const uint16_t channels = wavU16(w, 22);
    const uint64_t rate = wavU32(w, 24);
    const uint64_t frames = wavU32(w, 40) / (2u * channels);
    const uint64_t limit = 60 * rate;
    const uint64_t used = std::min(frames, limit);
    // Too short for one output sample: at 96000 Hz, 5 frames give 80000 < 96000 and are refused,
    // while 6 give exactly one.
    if (frames <= limit && frames * 16000 < rate)
        return {};
    const uint64_t m = used * 16000 / rate;
    const auto *samples = reinterpret_cast<const uchar *>(w.constData()) + kCanonicalHeader;
    auto frameValue = [&](uint64_t i) -> int64_t {
        const int64_t left = qFromLittleEndian<int16_t>(samples + i * 2 * channels);
        if (channels == 1)
            return left;
        const int64_t right = qFromLittleEndian<int16_t>(samples + i * 4 + 2);
        return (left + right) / 2;
    };
    QByteArray out = header;
    out.resize(kCanonicalHeader + qsizetype(2 * m));
    wavPutU32(out, 4, uint32_t(36 + 2 * m));
    wavPutU32(out, 40, uint32_t(2 * m));
    auto *dst = reinterpret_cast<uchar *>(out.data()) + kCanonicalHeader;
    // Linear interpolation in whole numbers: output k lies at source position k * rate / 16000. At
    // 44100 Hz, k = 1 gives i = 2 and f = 12100, so the value is (3900 * frame 2 + 12100 * frame
    // 3) / 16000.
    for (uint64_t k = 0; k < m; ++k) {
        const uint64_t p = k * rate;
        const uint64_t i = p / 16000;
        const int64_t f = int64_t(p % 16000);
        // The last source frame has no successor, so it stands in for its own.
        const uint64_t j = std::min(i + 1, used - 1);
        const int64_t value = ((16000 - f) * frameValue(i) + f * frameValue(j)) / 16000;
        qToLittleEndian<int16_t>(int16_t(value), dst + 2 * k);
    }
    return PcmWav::dropMessageDurationMs(out, true) > 0 ? out : QByteArray();
}

// Expects bytes that passed the strict check without the 60 s limit, since the walk relies on
// their chunk sizes. Chunks after the sound are kept.
QByteArray wavTrimTo60s(QByteArray w) {
    qsizetype o = 12;
    uint32_t rate = 0;
    qsizetype dataAt = -1;
    uint32_t dataSize = 0;
    while (o + 8 <= w.size()) {
        const uint32_t s = wavU32(w, o + 4);
        if (wavTagAt(w, o, "fmt "))
            rate = wavU32(w, o + 12);
        else if (wavTagAt(w, o, "data") && dataAt < 0) {
            dataAt = o;
            dataSize = s;
        }
        o += 8 + qsizetype(s) + (s % 2);
    }
    if (dataAt < 0)
        return {};
    // 60 s of mono 16-bit sound take 120 bytes per hertz, so 960000 bytes at 8000 Hz. The number
    // is even, so no sample is split and no pad byte is needed.
    const uint64_t keep = 120ull * rate;
    if (keep < dataSize) {
        w.remove(dataAt + 8 + qsizetype(keep), qsizetype(dataSize - keep));
        wavPutU32(w, dataAt + 4, uint32_t(keep));
        wavPutU32(w, 4, uint32_t(w.size() - 8));
    }
    return PcmWav::dropMessageDurationMs(w, true) == 60000 ? w : QByteArray();
}

} // namespace

namespace PcmWav {

Info inspect(const QByteArray &bytes) {
    const WavWalk walk = wavWalk(bytes, {16 * 1024 * 1024, false});
    if (!walk.ok)
        return {};
    return {true, walk.sampleRate, walk.channels, wavDurationMs(walk.dataSize, walk.channels, walk.sampleRate)};
}

int32_t dropMessageDurationMs(const QByteArray &bytes, bool limitTo60s) {
    const WavWalk walk = wavWalk(bytes, {8 * 1024 * 1024, true});
    if (!walk.ok)
        return 0;
    // Compares bytes, not rounded milliseconds, so exactly 60 s passes and one more sample is
    // refused.
    if (limitTo60s && uint64_t(walk.dataSize) > 120ull * walk.sampleRate)
        return 0;
    return int32_t(wavDurationMs(walk.dataSize, 1, walk.sampleRate));
}

QByteArray dropMessageFromRecording(const QByteArray &bytes) {
    QByteArray w = bytes;
    const qsizetype n = w.size();
    // Must come first, because the conversion test and the strict check both refuse a RIFF size
    // that disagrees with the length. A 1044-byte recording that says 1032 gets 1036.
    if (n >= 46 && n <= kRecordingMax && wavCanonicalLayout(w) && uint64_t(wavU32(w, 40)) + 44 == uint64_t(n) &&
        uint64_t(wavU32(w, 4)) == uint64_t(n) - 12)
        wavPutU32(w, 4, uint32_t(n - 8)); // the recorder's header leaves the RIFF size 4 short
    if (wavConvertible(w))
        return wavTo16kMono(w);
    if (dropMessageDurationMs(w, false) == 0)
        return {};
    if (dropMessageDurationMs(w, true) > 0)
        return w;
    return wavTrimTo60s(std::move(w));
}

} // namespace PcmWav

} // namespace Voicemail
