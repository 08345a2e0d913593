// The sound of a conference hosted here: every member call and our own device mixed at one
// rate; each member's media thread and our device's pump call in, any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrel {

class Resampler;

// Each member hears our microphone and the other members, never itself; our speaker plays
// every member. A held member is neither heard nor fed (it gets silence); once we leave, the
// members still hear each other, but not our microphone, and our speaker gets nothing.
//
// Every party's frame is converted to kRate as it comes (its codec's rate, or the device's)
// and queued as that party's; each listener takes every other party's frames in order, one per
// frame of its own, a frame behind the newest (the parties run on their own 20 ms grids, so a
// listener that took only the newest would now repeat, now skip one). The sum is converted to
// the rate the listener wants; a sum past the ceiling is turned down, never clipped. A party
// that wrote nothing for kStaleMs (a stream that stopped) is no longer heard. Each port's
// converters are used by its own thread only; the queues by one short lock.
class ConferenceMix {
public:
    static constexpr int kRate = 48000;
    static constexpr size_t kFrame = kRate / 50;
    static constexpr int kStaleMs = 60;
    // The key of our own device in levels().
    static constexpr const char *kLocal = "";

    using Clock = std::chrono::steady_clock;
    // The clock that says when a party last wrote: the steady clock, or a test's own, so that
    // frames fed faster or slower than real time are judged by the time they stand for.
    explicit ConferenceMix(std::function<Clock::time_point()> now = Clock::now);
    ~ConferenceMix();

    void addMember(const std::string &id);
    void removeMember(const std::string &id);
    void setHeld(const std::string &id, bool held);
    bool hasMember(const std::string &id) const;
    // Whether our device takes part (false after leaving the conference).
    void setLocalIn(bool in) { m_localIn = in; }

    // A member's media thread: what it decoded, and what it is to send (count samples at the rate).
    void memberHeard(const std::string &id, const int16_t *pcm, size_t count, int rate);
    void memberSends(const std::string &id, int16_t *pcm, size_t count, int rate);
    // Our device's pump: what the microphone gave, and what the speaker is to play.
    void localCaptured(const int16_t *pcm, size_t count, int rate);
    void localPlays(int16_t *pcm, size_t count, int rate);

    // The level (dBFS) of each party's latest frame, by member id and kLocal for ours; a held
    // or silent party reads -120.
    std::map<std::string, float> levels() const;

private:
    struct Port {
        Port();
        ~Port();
        std::atomic<bool> held{false};
        uint64_t id = 0;
        // The party's last frames (kFrame samples at kRate each), the first numbered firstSeq.
        std::deque<std::vector<int16_t>> frames;
        uint64_t firstSeq = 0;
        Clock::time_point at{};
        // As a listener: the number of the next frame to take of each other party, by its id.
        std::map<uint64_t, uint64_t> next;
        float levelDb = -120.0f;
        // Converters, each used on the port's own thread only.
        std::unique_ptr<Resampler> in, out;
        std::vector<int16_t> inCarry; // converted input not yet a whole frame
        float gain = 1.0f;            // what the port's mix is turned down by, to stay in range
    };
    void store(Port &port, const int16_t *pcm, size_t count, int rate);
    // The sum at kRate of every fresh party but the listener itself (ours only withLocal).
    void sumFor(Port &listener, bool withLocal, std::vector<int32_t> &sum) const;
    static void deliver(Port &port, const std::vector<int32_t> &sum, int16_t *pcm, size_t count, int rate);
    std::shared_ptr<Port> port(const std::string &id) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Port>> m_members;
    std::shared_ptr<Port> m_local;
    uint64_t m_nextPortId = 1;
    std::atomic<bool> m_localIn{true};
    std::function<Clock::time_point()> m_now;
};

} // namespace tavrel
