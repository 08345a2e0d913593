// The microphone test: the chosen microphone played through the chosen speaker over the media engine; SDK thread.
#pragma once

#include "sdk/c/kvd_c.h"

#include <memory>
#include <string>

namespace tavrel {
class Core;
}

namespace KavodelUtils {

// Chain, each link from output 0 to input 0: card reader -> capture-side volume (the level
// meter) -> resampler -> playback-side volume -> card writer. The graph owns its filters and
// ticker; the cards and the factory belong to the media engine. When either card is missing
// the graph stays empty and never runs. The notify callback runs on the engine's ticker and
// touches only the graph's own filters.
class SimpleCaptureGraph {
public:
    SimpleCaptureGraph(const std::shared_ptr<tavrel::Core> &core, const std::string &captureCardId,
                       const std::string &playbackCardId);
    ~SimpleCaptureGraph();
    SimpleCaptureGraph(const SimpleCaptureGraph &) = delete;
    SimpleCaptureGraph &operator=(const SimpleCaptureGraph &) = delete;

    void init();
    void start();
    void stop();
    void destroy();

    // Gains are linear factors; read 0.0 unless running.
    float getCaptureGain() const;
    void setCaptureGain(float gain);
    float getPlaybackGain() const;
    void setPlaybackGain(float gain);
    // The level reaching the capture-side volume filter, in dB; -120 without that filter.
    float getCaptureVolume() const;
    bool isRunning() const { return m_running; }

private:
    static void deviceNotifyCb(void *userData, KvdFilter *filter, unsigned int id, void *arg);
    void configureResampler();

    bool m_running = false;
    std::string m_captureCardId;
    std::string m_playbackCardId;
    KvdFilter *m_playbackSndCard = nullptr; // writer
    KvdFilter *m_captureSndCard = nullptr;  // reader
    KvdFilter *m_captureVolume = nullptr;
    KvdFilter *m_playbackVolume = nullptr;
    KvdFilter *m_resampler = nullptr;
    KvdTicker *m_ticker = nullptr;
    KvdSndCard *m_playbackCard = nullptr;
    KvdSndCard *m_captureCard = nullptr;
    KvdFactory *m_factory = nullptr;
};

} // namespace KavodelUtils
