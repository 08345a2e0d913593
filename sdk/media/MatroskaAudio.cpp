#include "sdk/media/MatroskaAudio.h"

#include "sdk/FileLayer.h"
#include "sdk/media/MatroskaModule.h"

#include <cstdio>
#include <sys/stat.h>

namespace tavrel {

bool MatroskaAudio::looksLikeMatroska(const std::string &head) {
    return head.size() >= 4 && uint8_t(head[0]) == 0x1A && uint8_t(head[1]) == 0x45 && uint8_t(head[2]) == 0xDF &&
           uint8_t(head[3]) == 0xA3;
}

bool MatroskaAudio::write(const std::string &path, const std::vector<int16_t> &mono, int sampleRate) {
    const RuruMatroskaInterface *module = MatroskaModule::get();
    if (!module)
        return false;
    const std::string staging = FileLayer::temporaryPathFor(path);
    std::remove(staging.c_str());
    // Created owner-only before a byte is written: a recording may hold a customer's voice.
    std::FILE *created = std::fopen(staging.c_str(), "wb");
    if (!created)
        return false;
    std::fclose(created);
    if (::chmod(staging.c_str(), S_IRUSR | S_IWUSR) != 0 || !module->writeOpus(staging.c_str(), mono.data(), mono.size(), sampleRate) ||
        std::rename(staging.c_str(), path.c_str()) != 0) {
        std::remove(staging.c_str());
        return false;
    }
    return true;
}

std::optional<MatroskaAudio::Decoded> MatroskaAudio::read(const std::string &path) {
    const RuruMatroskaInterface *module = MatroskaModule::get();
    if (!module)
        return std::nullopt;
    Decoded decoded;
    int hasVideo = 0;
    const auto append = [](void *context, const int16_t *mono, size_t count) {
        auto &samples = static_cast<Decoded *>(context)->mono;
        samples.insert(samples.end(), mono, mono + count);
    };
    if (!module->readAudio(path.c_str(), &decoded, append, &decoded.sampleRate, &hasVideo) || decoded.sampleRate <= 0)
        return std::nullopt;
    decoded.hasVideo = hasVideo != 0;
    return decoded;
}

} // namespace tavrel
