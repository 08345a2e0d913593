#include "sdk/engine/audio/JitterBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavrel {

JitterBuffer::JitterBuffer(int frameMs, int clockRate, int maxFrames)
    : m_frameMs(std::max(1, frameMs)), m_clockRate(std::max(1, clockRate)), m_maxFrames(std::max(1, maxFrames)) {}

void JitterBuffer::reset() {
    m_packets.clear();
    m_playing = false;
    m_primed = false;
    m_haveTransit = false;
    m_jitterMs = 0;
    m_targetFrames = 1;
}

void JitterBuffer::updateJitter(const Packet &packet, int64_t arrivalMs) {
    const int clock = packet.clockRate > 0 ? packet.clockRate : m_clockRate;
    const double transit = double(arrivalMs) - double(packet.timestamp) * 1000.0 / clock;
    if (m_haveTransit) {
        // The timestamp wraps at 32 bits; a wrap shows as a huge step, which is not jitter.
        const double step = std::fabs(transit - m_lastTransitMs);
        if (step < 10000.0)
            m_jitterMs += (step - m_jitterMs) / 16.0;
    }
    m_lastTransitMs = transit;
    m_haveTransit = true;
    adaptTarget();
}

void JitterBuffer::adaptTarget() {
    // Three times the mean deviation covers nearly every packet of a voice stream.
    const int frames = 1 + int(std::ceil(3.0 * m_jitterMs / m_frameMs - 1e-9));
    m_targetFrames = std::clamp(frames, 1, m_maxFrames);
}

void JitterBuffer::put(Packet packet, int64_t arrivalMs) {
    ++m_counters.received;
    updateJitter(packet, arrivalMs);
    if (!m_primed) {
        m_next = packet.sequence;
        m_primed = true;
    }
    int d = distance(uint16_t(m_next), packet.sequence);
    if (d > kMaxDropout || d < -kMaxMisorder) {
        ++m_counters.resets;
        m_packets.clear();
        m_playing = false;
        m_next = packet.sequence;
        d = 0;
    }
    if (d < 0) {
        if (m_playing) {
            ++m_counters.late;
            return;
        }
        // Before playout starts an earlier packet simply starts it earlier.
        m_next += d;
        d = 0;
    }
    const int64_t key = m_next + d;
    if (m_packets.count(key)) {
        ++m_counters.duplicates;
        return;
    }
    m_packets.emplace(key, std::move(packet));
    while (int(m_packets.size()) > m_maxFrames) {
        ++m_counters.overflows;
        m_packets.erase(m_packets.begin());
        m_next = m_packets.begin()->first;
    }
}

JitterBuffer::Output JitterBuffer::pull() {
    Output out;
    if (!m_playing) {
        if (m_packets.empty() || int(m_packets.size()) < m_targetFrames)
            return out;
        m_playing = true;
        m_next = m_packets.begin()->first;
    }
    if (m_packets.empty()) {
        // Ran dry: wait for the target depth again before playing on.
        ++m_counters.underruns;
        m_playing = false;
        return out;
    }
    if (auto it = m_packets.find(m_next); it != m_packets.end()) {
        out.kind = Kind::Frame;
        out.packet = std::move(it->second);
        m_packets.erase(it);
        ++m_counters.played;
    } else {
        out.kind = Kind::Lost;
        if (auto after = m_packets.find(m_next + 1); after != m_packets.end())
            out.next = after->second;
        ++m_counters.lost;
    }
    ++m_next;
    return out;
}

} // namespace tavrel
