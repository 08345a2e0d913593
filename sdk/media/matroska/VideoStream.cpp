// The video track of a Matroska file decoded picture by picture through FFmpeg's libraries.
#include "sdk/media/matroska/ModuleParts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <memory>

// State of one open video track between calls. Demuxer and decoder advance together, so whatever
// moves one must reset the other, as seekVideo does. The owning members release everything, also
// when openVideo gives up halfway.
struct RuruMatroskaVideo {
    struct InputClose {
        void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
    };
    struct DecoderFree {
        void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
    };
    struct FrameFree {
        void operator()(AVFrame *frame) const { av_frame_free(&frame); }
    };
    struct PacketFree {
        void operator()(AVPacket *packet) const { av_packet_free(&packet); }
    };

    std::unique_ptr<AVFormatContext, InputClose> input;
    std::unique_ptr<AVCodecContext, DecoderFree> decoder;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::unique_ptr<AVFrame, FrameFree> frame; // the picture last handed out
    int index = -1;
    int maxSide = 0;
    // Unit of the track's timestamps; openVideo replaces this default with the track's own.
    AVRational timeBase{1, 1000};
    bool draining = false; // the file is read to its end, the decoder gives what it holds
    // Time of the last picture, from which one without a timestamp gets its own; starting at -1
    // makes the first such picture 0.
    int64_t lastMs = -1;
};

namespace ruru_matroska {

RuruMatroskaVideo *openVideo(const char *path, int maxSide) {
    if (!path || maxSide < 1)
        return nullptr;
    auto stream = std::make_unique<RuruMatroskaVideo>();
    stream->maxSide = maxSide;
    // Only the Matroska demuxer may read it: no probing of whatever the file claims to be.
    const AVInputFormat *format = av_find_input_format("matroska");
    AVFormatContext *raw = nullptr;
    if (!format || avformat_open_input(&raw, path, format, nullptr) < 0)
        return nullptr;
    // Owned from here on, so each later failure closes the file when `stream` goes.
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
    // This limits the area, not the sides: with maxSide 4096 a picture of 8192 x 1024 is within
    // it, and the check in nextPicture refuses it. The cast keeps the product from overflowing
    // int.
    stream->decoder->max_pixels = int64_t(maxSide) * maxSide; // the decoder refuses larger pictures itself
    // A single thread decodes on the caller's own thread and avoids the delay of frame threading.
    stream->decoder->thread_count = 1;
    if (avcodec_open2(stream->decoder.get(), codec, nullptr) < 0)
        return nullptr;
    stream->packet.reset(av_packet_alloc());
    stream->frame.reset(av_frame_alloc());
    if (!stream->packet || !stream->frame)
        return nullptr;
    // The caller owns the stream now and must hand it to closeVideo.
    return stream.release();
}

int nextPicture(RuruMatroskaVideo *stream, RuruMatroskaPicture *picture) {
    if (!stream || !picture)
        return RuruMatroskaNextBroken;
    AVFrame *frame = stream->frame.get();
    // Ends the life of the previous picture's planes, so callers must have copied them by now.
    av_frame_unref(frame);
    for (;;) {
        // The decoder is asked first and fed only when it has nothing to give: a packet may yield
        // no picture, and a flush may yield several.
        const int received = avcodec_receive_frame(stream->decoder.get(), frame);
        if (received == 0) {
            if (frame->width < 1 || frame->height < 1 || frame->width > stream->maxSide ||
                frame->height > stream->maxSide)
                return RuruMatroskaNextBroken;
            // 4:2:0 only, studio or full range; any other layout stops the stream.
            if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P)
                return RuruMatroskaNextBroken;
            // A picture without a timestamp is put 1 ms after the last one, so the times still
            // rise. Others are converted, for example 45000 in units of 1/90000 s to 500.
            const int64_t pts = frame->best_effort_timestamp;
            stream->lastMs = pts == AV_NOPTS_VALUE ? stream->lastMs + 1
                                                   : av_rescale_q(pts, stream->timeBase, AVRational{1, 1000});
            picture->width = frame->width;
            picture->height = frame->height;
            // Full range is marked in two ways, by the older J pixel format or by the colour range
            // field; either will do.
            picture->fullRange = frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
            // Only pointers are passed on; the pixels stay in the stream's frame.
            for (int plane = 0; plane < 3; ++plane) {
                picture->planes[plane] = frame->data[plane];
                picture->strides[plane] = frame->linesize[plane];
            }
            picture->ms = stream->lastMs;
            return RuruMatroskaNextPicture;
        }
        if (received == AVERROR_EOF)
            return RuruMatroskaNextEnd;
        if (received != AVERROR(EAGAIN))
            return RuruMatroskaNextBroken;
        // Nothing is left to feed it, so asking for more means the end.
        if (stream->draining)
            return RuruMatroskaNextEnd;
        // The end of the file and a read error are treated alike: the null packet starts the
        // drain, and the loop goes on to collect the pictures held back for reordering.
        if (av_read_frame(stream->input.get(), stream->packet.get()) < 0) {
            stream->draining = true;
            if (avcodec_send_packet(stream->decoder.get(), nullptr) < 0)
                return RuruMatroskaNextEnd;
            continue;
        }
        const int sent = stream->packet->stream_index == stream->index
                             ? avcodec_send_packet(stream->decoder.get(), stream->packet.get())
                             : 0;
        // Released before the result is looked at, so no way out keeps the packet's data; the
        // decoder holds its own reference to what it accepted.
        av_packet_unref(stream->packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return RuruMatroskaNextBroken;
    }
}

int seekVideo(RuruMatroskaVideo *stream, int64_t ms) {
    if (!stream)
        return 0;
    const int64_t timestamp = av_rescale_q(std::max<int64_t>(0, ms), AVRational{1, 1000}, stream->timeBase);
    // Lands on a key picture at or before the time, since decoding cannot start between key
    // pictures. The pictures returned next may thus be earlier than `ms`, and the caller decodes
    // on up to it.
    if (av_seek_frame(stream->input.get(), stream->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        return 0;
    // Drops pictures of the old position and ends a drain, after which the decoder takes packets
    // again.
    avcodec_flush_buffers(stream->decoder.get());
    av_frame_unref(stream->frame.get());
    stream->draining = false;
    stream->lastMs = -1;
    return 1;
}

void closeVideo(RuruMatroskaVideo *stream) {
    delete stream;
}

} // namespace ruru_matroska
