/*
 * Turns playback positions into pictures on show. showAt leaves the newest position under m_lock
 * and wakes run, which seeks or decodes on its own thread until the picture due then has gone to
 * the source. The open track and the one picture read ahead sit in Stream; once open has started
 * the thread, run alone uses them, so they need no lock. The position, the flags and the counter
 * cross threads and are touched under m_lock.
 */
#include "sdk/media/VideoTrackDecoder.h"

#include "sdk/LoggingService.h"
#include "sdk/media/MatroskaModule.h"

#include <algorithm>

namespace tavrel {

namespace {

uint8_t clampByte(int value) {
    return uint8_t(std::clamp(value, 0, 255));
}

// A 4:2:0 YUV picture (studio or full range) as RGBA, BT.601.
std::shared_ptr<VideoPattern::Picture> rgbaOf(const RuruMatroskaPicture &frame) {
    // The pixels are copied out because the planes belong to the module's frame, which the next
    // nextPicture or seekVideo call releases.
    auto picture = std::make_shared<VideoPattern::Picture>();
    picture->width = frame.width;
    picture->height = frame.height;
    picture->rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
    uint8_t *out = picture->rgba.data();
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t *lumaRow = frame.planes[0] + ptrdiff_t(y) * frame.strides[0];
        // Chroma has half the resolution both ways: luma rows 4 and 5 both read chroma row 2, and
        // x / 2 does the same for columns.
        const uint8_t *uRow = frame.planes[1] + ptrdiff_t(y / 2) * frame.strides[1];
        const uint8_t *vRow = frame.planes[2] + ptrdiff_t(y / 2) * frame.strides[2];
        for (int x = 0; x < frame.width; ++x) {
            // Fixed point, 8 fractional bits.
            const int u = uRow[x / 2] - 128;
            const int v = vRow[x / 2] - 128;
            int luma, r, g, b;
            if (frame.fullRange) {
                luma = lumaRow[x] * 256;
                r = 359 * v;
                g = -88 * u - 183 * v;
                b = 454 * u;
            } else {
                // Stretches studio range to full range: luma 235 gives 219 * 298 = 65262, and
                // adding 128 and shifting by 8 makes 255, while 16 gives 0. Colours that land
                // outside 0..255 are clamped.
                luma = (lumaRow[x] - 16) * 298;
                r = 409 * v;
                g = -100 * u - 208 * v;
                b = 516 * u;
            }
            *out++ = clampByte((luma + r + 128) >> 8);
            *out++ = clampByte((luma + g + 128) >> 8);
            *out++ = clampByte((luma + b + 128) >> 8);
            *out++ = 255;
        }
    }
    return picture;
}
} // namespace

struct VideoTrackDecoder::Stream {
    const RuruMatroskaInterface *module = nullptr;
    RuruMatroskaVideo *video = nullptr; // closed with the stream
    bool ended = false;   // no picture follows
    int64_t shownMs = -1; // the picture on show, -1 for none
    // At most one picture is held ahead; run decodes no further until the position reaches
    // pendingMs.
    std::shared_ptr<VideoPattern::Picture> pending; // decoded, due later
    int64_t pendingMs = 0;

    enum class Next { Picture, End, Broken };

    ~Stream() {
        if (video)
            module->closeVideo(video);
    }

    // The next picture of the track into `pending`.
    Next decodeNext() {
        RuruMatroskaPicture picture{};
        const int next = module->nextPicture(video, &picture);
        if (next == RuruMatroskaNextEnd)
            return Next::End;
        if (next != RuruMatroskaNextPicture)
            return Next::Broken;
        pending = rgbaOf(picture);
        pendingMs = picture.ms;
        return Next::Picture;
    }

    // A failed seek leaves these fields as they were, so run can decode on from the old place.
    // After a good one shownMs is -1, because the pictures that follow may be older than the one
    // on show.
    bool seekTo(int64_t ms) {
        if (!module->seekVideo(video, ms))
            return false;
        ended = false;
        shownMs = -1;
        pending.reset();
        return true;
    }
};

std::unique_ptr<VideoTrackDecoder> VideoTrackDecoder::open(const std::string &path, std::shared_ptr<VideoPattern> source) {
    if (!source)
        return nullptr;
    auto stream = std::make_unique<Stream>();
    stream->module = MatroskaModule::get();
    if (!stream->module)
        return nullptr;
    stream->video = stream->module->openVideo(path.c_str(), kMaxSide);
    if (!stream->video)
        return nullptr;
    std::unique_ptr<VideoTrackDecoder> decoder(new VideoTrackDecoder());
    decoder->m_stream = std::move(stream);
    decoder->m_source = std::move(source);
    // Clears what an earlier file left in the shared source, before the new thread can show
    // anything.
    decoder->m_source->show(nullptr);
    // Started last, since run uses m_stream and m_source at once. The raw pointer stays valid when
    // the unique_ptr is moved, and the destructor joins before the members go.
    decoder->m_thread = std::thread([self = decoder.get()] { self->run(); });
    return decoder;
}

VideoTrackDecoder::~VideoTrackDecoder() {
    {
        // Set under the lock, so the thread cannot check the flag, miss the change and then sleep
        // through the wake-up.
        std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void VideoTrackDecoder::showAt(int64_t positionMs) {
    {
        std::lock_guard lock(m_lock);
        // Positions are not queued: a newer one replaces one the thread has not taken yet.
        m_targetMs = std::max<int64_t>(0, positionMs);
        m_hasTarget = true;
    }
    m_wake.notify_all();
}

bool VideoTrackDecoder::stopped() const {
    std::lock_guard lock(m_lock);
    return m_stopped;
}

uint64_t VideoTrackDecoder::decodedPictures() const {
    std::lock_guard lock(m_lock);
    return m_decoded;
}

void VideoTrackDecoder::run() {
    Stream &stream = *m_stream;
    for (;;) {
        int64_t target = 0;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || m_hasTarget; });
            if (m_quit)
                return;
            target = m_targetMs;
            m_hasTarget = false;
        }
        // Backward, or far ahead (a seek): from the key picture before the position. Ahead,
        // decoding on from here still gets there when the file cannot seek.
        bool broken = target < stream.shownMs && !stream.seekTo(target);
        // With 5000 on show, 6000 is decoded up to and 6001 is sought. The pending picture counts
        // too: in a gap from 2000 to 9000, position 5000 waits for the picture at 9000 instead of
        // seeking again.
        if (!broken && target > std::max(stream.shownMs, stream.pending ? stream.pendingMs : -1) + kSeekAheadMs)
            stream.seekTo(target);
        while (!broken) {
            if (stream.pending && stream.pendingMs <= target) {
                stream.shownMs = stream.pendingMs;
                m_source->show(std::move(stream.pending));
                // Leaves `pending` empty however show took its argument; otherwise the loop would
                // find the same picture due again.
                stream.pending.reset();
                continue;
            }
            // The picture on show is the right one once the next is due later or the track has
            // ended.
            if (stream.pending || stream.ended)
                break;
            {
                std::lock_guard lock(m_lock);
                // A newer position or the end wins over catching up with this one.
                if (m_quit || m_hasTarget)
                    break;
            }
            const Stream::Next next = stream.decodeNext();
            if (next == Stream::Next::End)
                stream.ended = true;
            else if (next == Stream::Next::Broken)
                broken = true;
            else {
                std::lock_guard lock(m_lock);
                ++m_decoded;
            }
        }
        if (broken) {
            LoggingService::get()->write("kavodel", LogLevel::Warning,
                                         "Player: the recording's video cannot be decoded further; its sound plays on");
            // The thread ends here for good; later showAt calls store a position that nobody picks
            // up.
            std::lock_guard lock(m_lock);
            m_stopped = true;
            return;
        }
    }
}

} // namespace tavrel
