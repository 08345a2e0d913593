#include "sdk/engine/audio/ConferenceMix.h"

#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/audio/Resampler.h"

#include <algorithm>

namespace tavrel {

ConferenceMix::Port::Port() : latest(kFrame, 0) {}
ConferenceMix::Port::~Port() = default;

ConferenceMix::ConferenceMix() : m_local(std::make_shared<Port>()) {}
ConferenceMix::~ConferenceMix() = default;

void ConferenceMix::addMember(const std::string &id) {
    std::lock_guard lock(m_mutex);
    m_members.try_emplace(id, std::make_shared<Port>());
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
    port.latest = std::move(frame);
    port.at = Clock::now();
    port.levelDb = level;
}

void ConferenceMix::sumFor(const Port *exclude, bool withLocal, std::vector<int32_t> &sum) const {
    sum.assign(kFrame, 0);
    const auto now = Clock::now();
    auto add = [&](const Port &port) {
        if (port.held || &port == exclude || now - port.at > std::chrono::milliseconds(kStaleMs))
            return;
        for (size_t i = 0; i < kFrame; ++i)
            sum[i] += port.latest[i];
    };
    std::lock_guard lock(m_mutex);
    for (const auto &[id, port] : m_members)
        add(*port);
    if (withLocal)
        add(*m_local);
}

void ConferenceMix::deliver(Port &port, const std::vector<int32_t> &sum, int16_t *pcm, size_t count, int rate) {
    std::vector<int16_t> frame(kFrame);
    for (size_t i = 0; i < kFrame; ++i)
        frame[i] = int16_t(std::clamp<int32_t>(sum[i], -32768, 32767));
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
    sumFor(p.get(), m_localIn, sum);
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
    sumFor(m_local.get(), false, sum);
    deliver(*m_local, sum, pcm, count, rate);
}

std::map<std::string, float> ConferenceMix::levels() const {
    std::map<std::string, float> out;
    const auto now = Clock::now();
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
