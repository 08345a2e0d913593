#include "sdk/engine/audio/ConferenceMix.h"

#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/audio/Resampler.h"

#include <algorithm>

namespace tavrel {

namespace {
constexpr size_t kQueuedFrames = 8;
} // namespace

ConferenceMix::Port::Port() = default;
ConferenceMix::Port::~Port() = default;

ConferenceMix::ConferenceMix(std::function<Clock::time_point()> now)
    : m_local(std::make_shared<Port>()), m_now(std::move(now)) {
    m_local->id = m_nextPortId++;
}
ConferenceMix::~ConferenceMix() = default;

void ConferenceMix::addMember(const std::string &id) {
    std::lock_guard lock(m_mutex);
    if (m_members.count(id))
        return;
    auto port = std::make_shared<Port>();
    port->id = m_nextPortId++;
    m_members.emplace(id, std::move(port));
}

void ConferenceMix::removeMember(const std::string &id) {
    std::lock_guard lock(m_mutex);
    m_members.erase(id);
}

void ConferenceMix::setHeld(const std::string &id, bool held) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_members.find(id); it != m_members.end())
        it->second->held = held;
}

bool ConferenceMix::hasMember(const std::string &id) const {
    std::lock_guard lock(m_mutex);
    return m_members.count(id) != 0;
}

std::shared_ptr<ConferenceMix::Port> ConferenceMix::port(const std::string &id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_members.find(id);
    return it == m_members.end() ? nullptr : it->second;
}

void ConferenceMix::store(Port &port, const int16_t *pcm, size_t count, int rate) {
    // Conversion outside the lock: it is the port's own thread's work.
    if (!port.in || port.in->inputRate() != rate)
        port.in = std::make_unique<Resampler>(rate, kRate);
    const auto converted = port.in->process(pcm, count);
    port.inCarry.insert(port.inCarry.end(), converted.begin(), converted.end());
    // Keep the newest whole frame; a party late by a frame catches up instead of lagging.
    if (port.inCarry.size() < kFrame)
        return;
    std::vector<int16_t> frame(port.inCarry.end() - kFrame, port.inCarry.end());
    port.inCarry.clear();
    const float level = AudioDeviceBridge::levelDb(frame.data(), frame.size());
    std::lock_guard lock(m_mutex);
    port.frames.push_back(std::move(frame));
    if (port.frames.size() > kQueuedFrames) {
        port.frames.pop_front();
        ++port.firstSeq;
    }
    port.at = m_now();
    port.levelDb = level;
}

void ConferenceMix::sumFor(Port &listener, bool withLocal, std::vector<int32_t> &sum) const {
    sum.assign(kFrame, 0);
    const auto now = m_now();
    auto add = [&](const Port &port) {
        if (port.held || &port == &listener || port.frames.empty() ||
            now - port.at > std::chrono::milliseconds(kStaleMs))
            return;
        const uint64_t last = port.firstSeq + port.frames.size() - 1;
        auto [it, fresh] = listener.next.try_emplace(port.id, last);
        uint64_t want = it->second;
        // A frame behind the newest at the start; caught up when it fell more than three behind.
        if (fresh || want < port.firstSeq || last - std::min(want, last) > 3)
            want = last > port.firstSeq ? last - 1 : last;
        // Nothing new yet (the party's thread is late): its newest frame once more.
        const uint64_t taken = std::min(want, last);
        it->second = taken + 1;
        const auto &frame = port.frames[size_t(taken - port.firstSeq)];
        for (size_t i = 0; i < kFrame; ++i)
            sum[i] += frame[i];
    };
    std::lock_guard lock(m_mutex);
    for (const auto &[id, port] : m_members)
        add(*port);
    if (withLocal)
        add(*m_local);
}

void ConferenceMix::deliver(Port &port, const std::vector<int32_t> &sum, int16_t *pcm, size_t count, int rate) {
    // A sum past the ceiling is turned down (at once) and back up slowly (a tenth in about two
    // seconds), never clipped: clipping a sum of voices or tones makes new frequencies of their
    // differences, and a gain that moved every frame would too.
    int32_t peak = 0;
    for (const int32_t v : sum)
        peak = std::max(peak, v < 0 ? -v : v);
    // Two dB below full scale: the converters after the mix (ours, the sound server's) ring a
    // little past a peak, and must not clip either.
    constexpr int32_t kCeiling = 26000;
    const float fits = peak > kCeiling ? float(kCeiling) / float(peak) : 1.0f;
    const float target = std::min({fits, port.gain + 0.001f, 1.0f});
    std::vector<int16_t> frame(kFrame);
    // The gain glides from the last frame's to this one's across the frame.
    for (size_t i = 0; i < kFrame; ++i) {
        const float g = port.gain + (target - port.gain) * float(i + 1) / float(kFrame);
        frame[i] = int16_t(std::clamp<int32_t>(int32_t(float(sum[i]) * std::min(g, fits)), -32768, 32767));
    }
    port.gain = target;
    if (!port.out || port.out->outputRate() != rate)
        port.out = std::make_unique<Resampler>(kRate, rate);
    const auto converted = port.out->process(frame.data(), frame.size());
    // The converter's carry may leave a sample short or over: pad with the last, cut the rest.
    for (size_t i = 0; i < count; ++i)
        pcm[i] = i < converted.size() ? converted[i] : (converted.empty() ? 0 : converted.back());
}

void ConferenceMix::memberHeard(const std::string &id, const int16_t *pcm, size_t count, int rate) {
    if (auto p = port(id))
        store(*p, pcm, count, rate);
}

void ConferenceMix::memberSends(const std::string &id, int16_t *pcm, size_t count, int rate) {
    auto p = port(id);
    if (!p || p->held) {
        std::fill(pcm, pcm + count, int16_t(0));
        return;
    }
    std::vector<int32_t> sum;
    sumFor(*p, m_localIn, sum);
    deliver(*p, sum, pcm, count, rate);
}

void ConferenceMix::localCaptured(const int16_t *pcm, size_t count, int rate) {
    store(*m_local, pcm, count, rate);
}

void ConferenceMix::localPlays(int16_t *pcm, size_t count, int rate) {
    if (!m_localIn) {
        std::fill(pcm, pcm + count, int16_t(0));
        return;
    }
    std::vector<int32_t> sum;
    sumFor(*m_local, false, sum);
    deliver(*m_local, sum, pcm, count, rate);
}

std::map<std::string, float> ConferenceMix::levels() const {
    std::map<std::string, float> out;
    const auto now = m_now();
    auto levelOf = [&](const Port &port) {
        return port.held || now - port.at > std::chrono::milliseconds(kStaleMs) ? -120.0f : port.levelDb;
    };
    std::lock_guard lock(m_mutex);
    for (const auto &[id, port] : m_members)
        out[id] = levelOf(*port);
    out[kLocal] = m_localIn ? levelOf(*m_local) : -120.0f;
    return out;
}

} // namespace tavrel
