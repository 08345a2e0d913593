// The clock thread of a media graph: which graph heads it drives; SDK thread.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrel {

class LocalAudio;
class MediaFilter;

// The simulated graphs process nothing in time, so a ticker only records what it drives. A
// head that reads a sound server's card makes the ticker run real sound down that head's
// chain every 20 ms on a pump thread: the reader's gain, each volume filter measuring what
// reaches it, and, when the chain ends in a writer of a sound server's card, that card plays
// it with the writer's gain. Both cards run at one rate on the server's side, so the
// resampler has nothing to convert there. Relinking or destroying a filter of the chain, or
// detaching the head, stops the sound.
class MediaTicker {
public:
    MediaTicker();
    ~MediaTicker();
    MediaTicker(const MediaTicker &) = delete;
    MediaTicker &operator=(const MediaTicker &) = delete;

    // 0, or -1 when the filter is already attached.
    int attach(MediaFilter *filter);
    // 0, or -1 when the filter was not attached.
    int detach(MediaFilter *filter);
    bool drives(const MediaFilter *filter) const;
    // Whether real sound runs through a graph of this ticker.
    bool runsSound() const { return bool(m_audio); }
    void stopSound();

private:
    void startSound(MediaFilter *head);

    std::vector<MediaFilter *> m_heads;
    std::unique_ptr<LocalAudio> m_audio;
    std::vector<MediaFilter *> m_chain; // head first; read by the pump while m_audio runs
};

} // namespace tavrel
