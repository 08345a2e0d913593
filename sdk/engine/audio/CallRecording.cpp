#include "sdk/engine/audio/CallRecording.h"

#include "sdk/engine/audio/Resampler.h"

#include <algorithm>

namespace tavrel {

namespace {
constexpr size_t kFrame = CallRecording::kRate / 50; // 20 ms
} // namespace

CallRecording::CallRecording() = default;
CallRecording::~CallRecording() = default;

std::vector<int16_t> CallRecording::convert(std::unique_ptr<Resampler> &resampler, const std::vector<int16_t> &pcm,
                                            int rate) {
    if (pcm.empty())
        return {};
    if (!resampler || resampler->inputRate() != rate)
        resampler = std::make_unique<Resampler>(rate, kRate);
    return resampler->process(pcm.data(), pcm.size());
}

void CallRecording::addFrame(const std::vector<int16_t> &sent, int sentRate, const std::vector<int16_t> &played,
                             int playedRate) {
    if (!isRunning())
        return;
    // The resamplers' carry makes a frame a few samples longer or shorter; each direction
    // waits in its queue until a whole frame is there, and a silent direction counts as zeros.
    auto a = convert(m_sentResampler, sent, sentRate);
    auto b = convert(m_playedResampler, played, playedRate);
    m_sentCarry.insert(m_sentCarry.end(), a.begin(), a.end());
    m_playedCarry.insert(m_playedCarry.end(), b.begin(), b.end());
    std::vector<int16_t> frame(kFrame, 0);
    for (auto *queue : {&m_sentCarry, &m_playedCarry}) {
        const size_t take = std::min(kFrame, queue->size());
        for (size_t i = 0; i < take; ++i)
            frame[i] = int16_t(std::clamp(int(frame[i]) + int((*queue)[i]), -32768, 32767));
        queue->erase(queue->begin(), queue->begin() + ptrdiff_t(take));
        // A direction that came back after a pause does not lag behind for good.
        if (queue->size() > 2 * kFrame)
            queue->erase(queue->begin(), queue->end() - ptrdiff_t(kFrame));
    }
    std::lock_guard lock(m_mutex);
    m_samples.insert(m_samples.end(), frame.begin(), frame.end());
}

void CallRecording::setRunning(bool running) {
    std::lock_guard lock(m_mutex);
    m_running = running;
}

bool CallRecording::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

std::vector<int16_t> CallRecording::samples() const {
    std::lock_guard lock(m_mutex);
    return m_samples;
}

} // namespace tavrel
