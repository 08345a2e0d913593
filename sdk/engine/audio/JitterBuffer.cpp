#include "sdk/engine/audio/JitterBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavrel {

JitterBuffer::JitterBuffer(int packetMs, int clockRate, int maxDepthMs)
    : m_packetMs(std::clamp(packetMs, 1, kMaxPacketMs)), m_clockRate(std::max(1, clockRate)),
      m_maxDepthMs(std::max(1, maxDepthMs)) {}

void JitterBuffer::reset() {
    m_packets.clear();
    m_playing = false;
    m_primed = false;
    m_haveTransit = false;
    m_havePrevious = false;
    m_jitterMs = 0;
    m_targetFrames = 1;
}

void JitterBuffer::updateJitter(const Packet &packet, int64_t arrivalMs) {
    const int clock = packet.clockRate > 0 ? packet.clockRate : m_clockRate;
    const double transit = double(arrivalMs) - double(packet.timestamp) * 1000.0 / clock;
    // Transits in two clocks differ by an offset that is no jitter.
    if (clock != m_transitClock)
        m_haveTransit = false;
    m_transitClock = clock;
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

void JitterBuffer::learnPacketTime(int64_t key, const Packet &packet) {
    const int clock = packet.clockRate > 0 ? packet.clockRate : m_clockRate;
    // Only the next in sequence of the same clock tells the duration; a timestamp that goes
    // back or leaps (a talk spurt after silence) tells nothing.
    if (m_havePrevious && key == m_previousKey + 1 && clock == m_previousClock) {
        const uint32_t step = packet.timestamp - m_previousTimestamp;
        const int ms = int(std::lround(double(step) * 1000.0 / clock));
        if (step < 0x80000000u && ms >= 1 && ms <= kMaxPacketMs && ms != m_packetMs) {
            m_packetMs = ms;
            adaptTarget();
        }
    }
    m_havePrevious = true;
    m_previousKey = key;
    m_previousTimestamp = packet.timestamp;
    m_previousClock = clock;
}

void JitterBuffer::adaptTarget() {
    // Three times the mean deviation covers nearly every packet of a voice stream.
    const int frames = 1 + int(std::ceil(3.0 * m_jitterMs / m_packetMs - 1e-9));
    m_targetFrames = std::clamp(frames, 1, maxFrames());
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
    learnPacketTime(key, packet);
    m_packets.emplace(key, std::move(packet));
    while (int(m_packets.size()) > maxFrames()) {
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
