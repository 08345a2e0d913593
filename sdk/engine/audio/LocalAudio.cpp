#include "sdk/engine/audio/LocalAudio.h"

#include <chrono>

namespace tavrel {

std::unique_ptr<LocalAudio> LocalAudio::start(std::unique_ptr<AudioDeviceIo> capture,
                                              std::unique_ptr<AudioDeviceIo> playback, Frame frame) {
    if ((!capture && !playback) || !frame || (capture && playback && capture->rate() != playback->rate()))
        return nullptr;
    std::unique_ptr<LocalAudio> self(new LocalAudio());
    self->m_rate = capture ? capture->rate() : playback->rate();
    if (self->m_rate < 50)
        return nullptr;
    self->m_capture = std::move(capture);
    self->m_playback = std::move(playback);
    self->m_frame = std::move(frame);
    self->m_thread = std::thread([raw = self.get()] { raw->run(); });
    return self;
}

LocalAudio::~LocalAudio() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LocalAudio::run() {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPeriod = std::chrono::milliseconds(20);
    const size_t count = frameSamples();
    std::vector<int16_t> captured(count), toPlay(count);
    auto next = Clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        lock.unlock();
        // Nothing is handed over before the devices run, so a player's first sound is not
        // queued where it could be dropped, nor a recorder's start filled with silence.
        m_running = m_running || ((!m_capture || m_capture->isRunning()) && (!m_playback || m_playback->isRunning()));
        if (!m_running) {
            next = Clock::now() + std::chrono::milliseconds(5);
            lock.lock();
            m_wake.wait_until(lock, next, [this] { return m_stop; });
            continue;
        }
        if (m_capture)
            m_capture->capture(captured.data(), count);
        std::fill(toPlay.begin(), toPlay.end(), int16_t(0));
        m_frame(captured.data(), toPlay.data(), count);
        if (m_playback)
            m_playback->play(toPlay.data(), count);
        next += kPeriod;
        // After a stall (a suspended process, a busy machine) the pump picks up from now
        // instead of running the missed frames back to back.
        if (Clock::now() - next > 5 * kPeriod)
            next = Clock::now();
        lock.lock();
        m_wake.wait_until(lock, next, [this] { return m_stop; });
    }
}

} // namespace tavrel
