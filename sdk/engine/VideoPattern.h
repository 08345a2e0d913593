// A generated video source of the simulated engine: colour bars, a moving frame counter and the source's name; any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// Stands in for a camera or a received stream where the engine carries no video: every frame
// is drawn from its number alone, so a test can tell which source a tile shows (the name) and
// that it is live (the counter moves). Pixels are RGBA, 8 bits each, rows top to bottom.
class VideoPattern {
public:
    explicit VideoPattern(std::string name) : m_name(std::move(name)) {}

    const std::string &name() const { return m_name; }
    // The eight bars, left to right: white, yellow, cyan, green, magenta, red, blue, black.
    static uint32_t barColour(int index);
    // Frame `frame` at that size; an empty buffer for a size below 1.
    std::vector<uint8_t> render(uint64_t frame, int width, int height) const;
    // The next frame number of this source, counted across every viewer.
    uint64_t nextFrame() { return m_frames.fetch_add(1, std::memory_order_relaxed); }

private:
    std::string m_name;
    std::atomic<uint64_t> m_frames{0};
};

} // namespace tavrel
