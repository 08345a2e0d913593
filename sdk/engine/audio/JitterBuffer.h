// The receive side's packet buffer: reorders RTP packets and hands them out in turn, its depth kept in time; media thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tavrel {

// Packets go in as they arrive; pull() is called whenever the player has used up the sound of
// the last packet, and hands out the packet whose turn it is, says that it is lost (the decoder
// conceals packetMs() of sound), or that nothing is there. What a packet lasts is read from
// the RTP timestamps of neighbouring packets in the clock of their payload type, so the depth
// is kept in milliseconds whatever the peer's packet time (10, 20, 30 ms ...). Playout starts
// once the buffer holds the target depth, which adapts to the measured interarrival jitter
// (RFC 3550 section 6.4.1, each packet's transit in its own clock; a change of clock starts
// the estimate over): one packet at no jitter, up to maxDepthMs. A packet whose turn has
// passed is late and dropped, a second copy of one is dropped, and a jump of the sequence far
// outside the window (a new source, a restarted sender) starts the buffer over. Sequence
// numbers wrap at 16 bits. Times come from the caller: no clock here.
class JitterBuffer {
public:
    struct Packet {
        uint16_t sequence = 0;
        uint32_t timestamp = 0;
        int payloadType = 0;
        int clockRate = 0; // of its payload type; 0: the buffer's
        std::vector<uint8_t> payload;
    };
    enum class Kind {
        Frame, // `packet` is the packet to decode
        Lost,  // the packet of this turn is missing; `next` is the one after it when present
        Empty, // nothing to play (not started, or ran dry): play silence or conceal
    };
    struct Output {
        Kind kind = Kind::Empty;
        Packet packet;
        std::optional<Packet> next;
    };
    struct Counters {
        uint64_t received = 0;
        uint64_t played = 0;
        uint64_t lost = 0;       // turns with no packet while later ones were there
        uint64_t late = 0;       // arrived after their turn
        uint64_t duplicates = 0;
        uint64_t overflows = 0;  // dropped because the buffer was full
        uint64_t underruns = 0;  // pulls that found the buffer dry after playout began
        uint64_t resets = 0;
    };

    // packetMs: the packet time until the timestamps tell it (a=ptime, else 20); clockRate:
    // RTP timestamp units per second of packets that do not name their own.
    JitterBuffer(int packetMs, int clockRate, int maxDepthMs = 200);

    void put(Packet packet, int64_t arrivalMs);
    Output pull();
    void reset();

    int targetFrames() const { return m_targetFrames; }
    // The playout delay the buffer aims at, in milliseconds.
    int targetMs() const { return m_targetFrames * m_packetMs; }
    int bufferedFrames() const { return int(m_packets.size()); }
    // What one packet of the peer lasts, as its timestamps tell.
    int packetMs() const { return m_packetMs; }
    // Interarrival jitter in milliseconds (RFC 3550 estimator).
    double jitterMs() const { return m_jitterMs; }
    const Counters &counters() const { return m_counters; }

private:
    // Signed distance from a to b in 16-bit sequence space.
    static int distance(uint16_t a, uint16_t b) { return int16_t(uint16_t(b - a)); }
    void updateJitter(const Packet &packet, int64_t arrivalMs);
    void learnPacketTime(int64_t key, const Packet &packet);
    void adaptTarget();
    int maxFrames() const { return std::max(2, m_maxDepthMs / m_packetMs); }

    // RFC 3550 appendix A.1: a jump ahead past this many is a restart, and so is one back past
    // the misorder limit.
    static constexpr int kMaxDropout = 3000;
    // The longest packet RTP audio carries (Opus: 120 ms, RFC 6716 section 3.2.5).
    static constexpr int kMaxPacketMs = 120;
    static constexpr int kMaxMisorder = 100;

    int m_packetMs;
    int m_clockRate;
    int m_maxDepthMs;
    int m_targetFrames = 1;
    bool m_playing = false;
    bool m_primed = false;     // a first packet set the sequence origin
    // Sequence numbers unwrapped to 64 bits: the key of each packet and the next turn.
    int64_t m_next = 0;
    std::map<int64_t, Packet> m_packets;
    // The packet put last, whose timestamp the next in sequence measures its duration by.
    bool m_havePrevious = false;
    int64_t m_previousKey = 0;
    uint32_t m_previousTimestamp = 0;
    int m_previousClock = 0;
    bool m_haveTransit = false;
    int m_transitClock = 0;
    double m_lastTransitMs = 0;
    double m_jitterMs = 0;
    Counters m_counters;
};

} // namespace tavrel
