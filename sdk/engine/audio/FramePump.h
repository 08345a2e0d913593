// Calls a function every frame period on a thread of its own, on a fixed grid; made and destroyed on any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrel {

// The media thread of one stream: the function runs every periodMs on the grid set at start,
// however long the last call took; a thread held up for longer than ten periods starts a new
// grid instead of running the missed frames in a burst. The function runs on the pump's thread
// only, and never after the destructor returned.
class FramePump {
public:
    using Frame = std::function<void()>;

    FramePump(int periodMs, Frame frame);
    ~FramePump();
    FramePump(const FramePump &) = delete;
    FramePump &operator=(const FramePump &) = delete;

private:
    void run();

    const std::chrono::milliseconds m_period;
    Frame m_frame;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tavrel
