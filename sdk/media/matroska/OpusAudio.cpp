// Opus audio in Matroska files, written and read through FFmpeg's container and codec libraries.
#include "sdk/media/matroska/ModuleParts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace ruru_matroska {

namespace {

// avformat_free_context does not close the file, so an early return from encodeTo needs both
// steps. After a successful avio_closep there, pb is null and is not closed twice.
struct OutputContextFree {
    void operator()(AVFormatContext *context) const {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct InputContextFree {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecContextFree {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

// Moves every packet the encoder has ready into the file; false on a write error.
bool drainEncoder(AVCodecContext *encoder, AVFormatContext *output, AVStream *stream, AVPacket *packet) {
    // EAGAIN means the encoder wants more samples, EOF that it has been flushed; both end the
    // round normally.
    for (;;) {
        const int rc = avcodec_receive_packet(encoder, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        // The encoder counts in samples, the file in the unit the muxer chose: at 48000 Hz, sample
        // 960 becomes 20 in a stream that counts milliseconds.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The call takes over the packet's data and leaves the packet blank, ready for the next
        // round.
        if (av_interleaved_write_frame(output, packet) < 0)
            return false;
    }
}

bool encodeTo(const char *path, const int16_t *mono, size_t count, int sampleRate) {
    AVFormatContext *raw = nullptr;
    // The container is named outright, so the path's extension has no say in it.
    if (avformat_alloc_output_context2(&raw, nullptr, "matroska", path) < 0 || !raw)
        return false;
    std::unique_ptr<AVFormatContext, OutputContextFree> output(raw);
    const AVCodec *codec = avcodec_find_encoder_by_name("libopus");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_OPUS);
    if (!codec)
        return false;
    AVStream *stream = avformat_new_stream(output.get(), nullptr);
    std::unique_ptr<AVCodecContext, CodecContextFree> encoder(avcodec_alloc_context3(codec));
    if (!stream || !encoder)
        return false;
    encoder->sample_rate = sampleRate;
    // Interleaved 16-bit matches the input, which lets the loop below copy samples with memcpy.
    encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    encoder->bit_rate = 32000;
    // One tick is one sample, so a frame's timestamp is simply the index of its first sample.
    encoder->time_base = AVRational{1, sampleRate};
    av_channel_layout_default(&encoder->ch_layout, 1);
    // Must be set before the encoder opens: it then puts its setup data in the context, from where
    // it is copied into the stream's parameters for the file header.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The parameters are copied after opening, as opening fills in part of them.
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0)
        return false;
    // A wish only: writing the header may change the stream's time base, hence the rescaling in
    // drainEncoder.
    stream->time_base = encoder->time_base;
    if (avio_open(&output->pb, path, AVIO_FLAG_WRITE) < 0 || avformat_write_header(output.get(), nullptr) < 0)
        return false;

    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!frame || !packet)
        return false;
    // An encoder that names no frame size gets 20 ms, for example 960 samples at 48000 Hz.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : sampleRate / 50;
    // 2000 samples in frames of 960 start at 0, 960 and 1920; the last one takes 80 samples and
    // 880 zeros.
    for (size_t at = 0; at < count; at += size_t(frameSize)) {
        // The encoder may still hold the buffer sent last, so each round lets go of it and
        // allocates another. Unref also clears the format fields, which is why they are set again.
        av_frame_unref(frame.get());
        frame->nb_samples = frameSize;
        frame->format = encoder->sample_fmt;
        frame->sample_rate = sampleRate;
        if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
            return false;
        // The last frame is padded with silence: the encoder takes whole frames only.
        const size_t taken = std::min(size_t(frameSize), count - at);
        auto *samples = reinterpret_cast<int16_t *>(frame->data[0]);
        std::memcpy(samples, mono + at, taken * sizeof(int16_t));
        std::memset(samples + taken, 0, (size_t(frameSize) - taken) * sizeof(int16_t));
        frame->pts = int64_t(at);
        // Draining after each frame keeps room in the encoder for the next one.
        if (avcodec_send_frame(encoder.get(), frame.get()) < 0 ||
            !drainEncoder(encoder.get(), output.get(), stream, packet.get()))
            return false;
    }
    // A null frame tells the encoder that the input is over, and it then hands out the packets it
    // was still holding.
    if (avcodec_send_frame(encoder.get(), nullptr) < 0 || !drainEncoder(encoder.get(), output.get(), stream, packet.get()))
        return false;
    // Closing writes out what is still buffered, so its result counts as much as the trailer's.
    return av_write_trailer(output.get()) == 0 && avio_closep(&output->pb) == 0;
}

// One decoded frame mixed down to mono 16-bit samples, appended.
void appendMono(const AVFrame *frame, std::vector<int16_t> &mono) {
    const int channels = std::max(1, frame->ch_layout.nb_channels);
    const auto format = AVSampleFormat(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    for (int i = 0; i < frame->nb_samples; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            // Planar audio has a plane per channel, packed audio interleaves them in plane 0: the
            // right channel of stereo sample 3 is plane 1, index 3, or plane 0, index 7.
            const int plane = planar ? c : 0;
            const int index = planar ? i : i * channels + c;
            switch (av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_S16:
                // Integer samples are scaled to -1..1, so all formats add up alike: 16384 becomes
                // 0.5.
                sum += reinterpret_cast<const int16_t *>(frame->extended_data[plane])[index] / 32768.0;
                break;
            case AV_SAMPLE_FMT_FLT:
                sum += reinterpret_cast<const float *>(frame->extended_data[plane])[index];
                break;
            case AV_SAMPLE_FMT_S32:
                sum += reinterpret_cast<const int32_t *>(frame->extended_data[plane])[index] / 2147483648.0;
                break;
            default:
                break;
            }
        }
        // The channels are averaged, not summed, which keeps loud stereo in range; the clamp is
        // for float samples, which may exceed 1. The cast then cuts off the fraction: 0.5 gives
        // 16383.
        const double value = std::clamp(sum / channels, -1.0, 1.0);
        mono.push_back(int16_t(value * 32767.0));
    }
}

} // namespace

void quietLibraries() {
    // Errors still get through. The level holds for the whole libavutil in use, not for one file.
    av_log_set_level(AV_LOG_ERROR);
}

int writeOpus(const char *path, const int16_t *mono, size_t count, int sampleRate) {
    // Null samples are accepted with a count of 0, as the encoding loop then never touches them.
    return path && (mono || count == 0) && sampleRate > 0 && encodeTo(path, mono, count, sampleRate) ? 1 : 0;
}

int readAudio(const char *path, void *context, void (*append)(void *, const int16_t *, size_t), int *sampleRate,
              int *hasVideo) {
    // Samples reach `append` in file order while decoding goes on. The rate and the video flag are
    // written at the very end, so they are unset during those calls and stay untouched when 0 is
    // returned.
    if (!path || !append || !sampleRate || !hasVideo)
        return 0;
    // Only the Matroska demuxer may read it: no probing of whatever the file claims to be.
    const AVInputFormat *format = av_find_input_format("matroska");
    AVFormatContext *raw = nullptr;
    if (!format || avformat_open_input(&raw, path, format, nullptr) < 0)
        return 0;
    // Wrapped only now, because a failed avformat_open_input has already freed its context.
    std::unique_ptr<AVFormatContext, InputContextFree> input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return 0;
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return 0;
    std::unique_ptr<AVCodecContext, CodecContextFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return 0;
    // Looks at the stream types alone; a video track counts even if it could not be decoded.
    bool video = false;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        video = video || input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
        return 0;
    std::vector<int16_t> mono;
    // Empties the decoder after each packet, which may yield no frame or several. The buffer is
    // reused, so `append` must copy what it is given before it returns.
    const auto receive = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            mono.clear();
            appendMono(frame.get(), mono);
            append(context, mono.data(), mono.size());
            av_frame_unref(frame.get());
        }
    };
    // A packet the decoder refuses is skipped and reading goes on. A read error ends the loop just
    // as the end of the file does.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) == 0)
            receive();
        av_packet_unref(packet.get());
    }
    // The null packet makes the decoder give up the frames it still holds.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    // Checked after decoding, when the decoder has settled its output rate.
    if (decoder->sample_rate <= 0)
        return 0;
    *sampleRate = decoder->sample_rate;
    *hasVideo = video ? 1 : 0;
    return 1;
}

} // namespace ruru_matroska
