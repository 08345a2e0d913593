#include "sdk/media/VideoTrackDecoder.h"

#include "sdk/LoggingService.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>

namespace tavrel {

// The stream's deleters have linkage of their own: a member of the named Stream may not use a
// type of the unnamed namespace.
namespace videodecode {
struct VideoInputClose {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct VideoDecoderFree {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct VideoFrameFree {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct VideoPacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
} // namespace videodecode

namespace {

uint8_t clampByte(int value) {
    return uint8_t(std::clamp(value, 0, 255));
}

// 4:2:0 YUV (studio or full range) as RGBA, BT.601; null for any other layout.
std::shared_ptr<VideoPattern::Picture> rgbaOf(const AVFrame *frame) {
    const bool fullRange = frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
    if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P)
        return nullptr;
    auto picture = std::make_shared<VideoPattern::Picture>();
    picture->width = frame->width;
    picture->height = frame->height;
    picture->rgba.resize(size_t(frame->width) * size_t(frame->height) * 4);
    uint8_t *out = picture->rgba.data();
    for (int y = 0; y < frame->height; ++y) {
        const uint8_t *lumaRow = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
        const uint8_t *uRow = frame->data[1] + ptrdiff_t(y / 2) * frame->linesize[1];
        const uint8_t *vRow = frame->data[2] + ptrdiff_t(y / 2) * frame->linesize[2];
        for (int x = 0; x < frame->width; ++x) {
            // Fixed point, 8 fractional bits.
            const int u = uRow[x / 2] - 128;
            const int v = vRow[x / 2] - 128;
            int luma, r, g, b;
            if (fullRange) {
                luma = lumaRow[x] * 256;
                r = 359 * v;
                g = -88 * u - 183 * v;
                b = 454 * u;
            } else {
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
    std::unique_ptr<AVFormatContext, videodecode::VideoInputClose> input;
    std::unique_ptr<AVCodecContext, videodecode::VideoDecoderFree> decoder;
    std::unique_ptr<AVPacket, videodecode::VideoPacketFree> packet;
    std::unique_ptr<AVFrame, videodecode::VideoFrameFree> frame;
    int index = -1;
    AVRational timeBase{1, 1000};
    bool draining = false; // the file is read to its end, the decoder gives what it holds
    bool ended = false;    // no picture follows
    int64_t shownMs = -1;  // the picture on show, -1 for none
    std::shared_ptr<VideoPattern::Picture> pending; // decoded, due later
    int64_t pendingMs = 0;
    int64_t lastMs = -1;

    enum class Next { Picture, End, Broken };

    // The next picture of the track into `pending`.
    Next decodeNext() {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == 0) {
                if (frame->width < 1 || frame->height < 1 || frame->width > kMaxSide || frame->height > kMaxSide)
                    return Next::Broken;
                pending = rgbaOf(frame.get());
                const int64_t pts = frame->best_effort_timestamp;
                pendingMs = pts == AV_NOPTS_VALUE ? lastMs + 1 : av_rescale_q(pts, timeBase, AVRational{1, 1000});
                lastMs = pendingMs;
                av_frame_unref(frame.get());
                return pending ? Next::Picture : Next::Broken;
            }
            if (received == AVERROR_EOF)
                return Next::End;
            if (received != AVERROR(EAGAIN))
                return Next::Broken;
            if (draining)
                return Next::End;
            if (av_read_frame(input.get(), packet.get()) < 0) {
                draining = true;
                if (avcodec_send_packet(decoder.get(), nullptr) < 0)
                    return Next::End;
                continue;
            }
            const int sent = packet->stream_index == index ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return Next::Broken;
        }
    }

    bool seekTo(int64_t ms) {
        const int64_t timestamp = av_rescale_q(std::max<int64_t>(0, ms), AVRational{1, 1000}, timeBase);
        if (av_seek_frame(input.get(), index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(decoder.get());
        draining = ended = false;
        shownMs = lastMs = -1;
        pending.reset();
        return true;
    }
};

std::unique_ptr<VideoTrackDecoder> VideoTrackDecoder::open(const std::string &path, std::shared_ptr<VideoPattern> source) {
    if (!source)
        return nullptr;
    auto stream = std::make_unique<Stream>();
    // Only the Matroska demuxer may read it: no probing of whatever the file claims to be.
    const AVInputFormat *format = av_find_input_format("matroska");
    AVFormatContext *raw = nullptr;
    if (!format || avformat_open_input(&raw, path.c_str(), format, nullptr) < 0)
        return nullptr;
    stream->input.reset(raw);
    if (avformat_find_stream_info(stream->input.get(), nullptr) < 0)
        return nullptr;
    const AVCodec *codec = nullptr;
    stream->index = av_find_best_stream(stream->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream->index < 0 || !codec)
        return nullptr;
    AVStream *track = stream->input->streams[stream->index];
    stream->timeBase = track->time_base;
    // Only the video track is read: the others' packets are dropped by the demuxer.
    for (unsigned i = 0; i < stream->input->nb_streams; ++i)
        if (int(i) != stream->index)
            stream->input->streams[i]->discard = AVDISCARD_ALL;
    stream->decoder.reset(avcodec_alloc_context3(codec));
    if (!stream->decoder || avcodec_parameters_to_context(stream->decoder.get(), track->codecpar) < 0)
        return nullptr;
    stream->decoder->max_pixels = int64_t(kMaxSide) * kMaxSide; // the decoder refuses larger pictures itself
    stream->decoder->thread_count = 1;
    if (avcodec_open2(stream->decoder.get(), codec, nullptr) < 0)
        return nullptr;
    stream->packet.reset(av_packet_alloc());
    stream->frame.reset(av_frame_alloc());
    if (!stream->packet || !stream->frame)
        return nullptr;
    std::unique_ptr<VideoTrackDecoder> decoder(new VideoTrackDecoder());
    decoder->m_stream = std::move(stream);
    decoder->m_source = std::move(source);
    decoder->m_source->show(nullptr);
    decoder->m_thread = std::thread([self = decoder.get()] { self->run(); });
    return decoder;
}

VideoTrackDecoder::~VideoTrackDecoder() {
    {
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
        if (!broken && target > std::max(stream.shownMs, stream.pending ? stream.pendingMs : -1) + kSeekAheadMs)
            stream.seekTo(target);
        while (!broken) {
            if (stream.pending && stream.pendingMs <= target) {
                stream.shownMs = stream.pendingMs;
                m_source->show(std::move(stream.pending));
                stream.pending.reset();
                continue;
            }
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
            std::lock_guard lock(m_lock);
            m_stopped = true;
            return;
        }
    }
}

} // namespace tavrel
