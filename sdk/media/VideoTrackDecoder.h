// Decodes the video track of a recording on a thread of its own and shows the picture due at the
// playback position in a fed video source; the player's thread steers it, the decoding thread
// feeds the source.
#pragma once

#include "sdk/engine/VideoPattern.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tavrel {

class VideoTrackDecoder {
public:
    // Pictures larger than this in either direction are refused: the stream stops there.
    static constexpr int kMaxSide = 4096;
    // A position further ahead than this of the picture on show is sought, not decoded up to.
    static constexpr int64_t kSeekAheadMs = 1000;

    // Null when the file has no video track the libraries can decode (Matroska only). The
    // pictures go to `source`, which the player keeps across files so a renderer holding it
    // stays valid.
    static std::unique_ptr<VideoTrackDecoder> open(const std::string &path, std::shared_ptr<VideoPattern> source);
    ~VideoTrackDecoder(); // stops and joins the thread

    // Shows the last picture due at or before the position (milliseconds from the start):
    // forward by decoding on, backward by seeking. Returns at once; the thread catches up.
    void showAt(int64_t positionMs);
    // Whether the stream stopped for good (a corrupt or oversized picture, a read error); the
    // last good picture stays shown.
    bool stopped() const;
    // Pictures decoded since the start, for tests.
    uint64_t decodedPictures() const;

private:
    struct Stream;
    VideoTrackDecoder() = default;
    void run();

    std::unique_ptr<Stream> m_stream; // decoding thread only, once started
    std::shared_ptr<VideoPattern> m_source;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    int64_t m_targetMs = 0;
    bool m_hasTarget = false;
    bool m_quit = false;
    bool m_stopped = false;
    uint64_t m_decoded = 0;
};

} // namespace tavrel
