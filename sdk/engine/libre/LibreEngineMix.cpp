// The conference hosted here on the real engine: the member calls' streams feed and take the
// mix on their own media threads; our sound device joins it through a pump of its own.
#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/audio/ConferenceMix.h"
#include "sdk/engine/audio/FramePump.h"
#include "sdk/engine/libre/LibreEngine.h"
#include "sdk/engine/libre/LibreLoop.h"
#include "sdk/engine/libre/LibreMediaStream.h"
#include "sdk/engine/audio/MediaCounterBoard.h"
#include "sdk/engine/pulse/PulseCallAudio.h"
#include "sdk/engine/pulse/PulseDeviceMonitor.h"

#include <algorithm>

namespace tavrel {

void LibreEngine::setLocalMix(const std::vector<MixMember> &members, bool localIn) {
    m_loop->run([&] {
        if (members.empty()) {
            endMix();
            return;
        }
        if (!m_mix)
            m_mix = std::make_shared<ConferenceMix>();
        m_mix->setLocalIn(localIn);
        for (auto &entry : m_media) {
            const std::string &callId = entry.first;
            const bool listed = std::any_of(members.begin(), members.end(),
                                            [&callId](const MixMember &m) { return m.callId == callId; });
            if (entry.second.mixed && !listed)
                mixOut(callId, entry.second);
        }
        for (const auto &member : members) {
            auto it = m_media.find(member.callId);
            if (it == m_media.end() || !it->second.stream)
                continue;
            if (!it->second.mixed)
                mixIn(member.callId, it->second);
            m_mix->setHeld(member.callId, member.held);
        }
    });
}

std::map<std::string, float> LibreEngine::localMixLevels() const {
    std::shared_ptr<ConferenceMix> mix;
    m_loop->run([&] { mix = m_mix; });
    return mix ? mix->levels() : std::map<std::string, float>{};
}

void LibreEngine::mixIn(const std::string &callId, CallMedia &media) {
    // Our device joins with the first member, on that member's devices; a route given to any
    // member later moves it (routeAudio).
    if (!m_mixAudio && m_sound) {
        if (auto device = PulseCallAudio::open(m_userAgent, media.route.captureDevice, media.route.playbackDevice)) {
            m_mixAudio = std::make_shared<AudioDeviceBridge>(std::move(device));
            applyRoute(*m_mixAudio, media.route);
            std::shared_ptr<ConferenceMix> mix = m_mix;
            std::shared_ptr<AudioDeviceBridge> audio = m_mixAudio;
            m_mixPump = std::make_unique<FramePump>(20, [mix, audio]() {
                int16_t captured[ConferenceMix::kFrame];
                audio->capture(captured, ConferenceMix::kFrame, ConferenceMix::kRate);
                mix->localCaptured(captured, ConferenceMix::kFrame, ConferenceMix::kRate);
                int16_t toPlay[ConferenceMix::kFrame];
                mix->localPlays(toPlay, ConferenceMix::kFrame, ConferenceMix::kRate);
                audio->play(toPlay, ConferenceMix::kFrame, ConferenceMix::kRate);
            });
        }
    }
    media.mixed = true;
    m_mix->addMember(callId);
    std::shared_ptr<ConferenceMix> mix = m_mix;
    media.stream->setSource([mix, callId](int16_t *pcm, size_t count, int rate) {
        mix->memberSends(callId, pcm, count, rate);
    });
    media.stream->setSink([mix, callId](const int16_t *pcm, size_t count, int rate) {
        mix->memberHeard(callId, pcm, count, rate);
    });
    if (m_mixAudio)
        media.stream->board()->setAudio(m_mixAudio);
    // The call's own device closes: the stream no longer holds it.
    media.audio.reset();
}

void LibreEngine::mixOut(const std::string &callId, CallMedia &media) {
    media.mixed = false;
    if (m_mix)
        m_mix->removeMember(callId);
    if (!media.stream)
        return;
    media.stream->setSource(nullptr);
    media.stream->setSink(nullptr);
    // Back on a device of its own.
    routeAudio(media);
}

void LibreEngine::endMix() {
    for (auto &[callId, media] : m_media)
        if (media.mixed)
            mixOut(callId, media);
    m_mixPump.reset();
    m_mixAudio.reset();
    m_mix.reset();
}

} // namespace tavrel
