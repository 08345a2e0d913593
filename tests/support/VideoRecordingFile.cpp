/*
 * Makes a small Matroska file with a moving VP8 picture and a 440 Hz tone in PCM, using FFmpeg.
 * write() has writeFile() build the file under a staging name and then renames it. writeFile()
 * sets up the container and both encoders, then alternates one picture with the sound of the same
 * tenth of a second, passing each through encode(). FFmpeg's objects sit in smart pointers, so an
 * early return frees what was made so far.
 */
#include "VideoRecordingFile.h"

#include <QFile>
#include <QtMath>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace {

// avformat_free_context does not close the file, so it is closed first; pb is still null when
// setup fails before avio_open. The streams belong to the context and go with it.
struct OutputClose {
    void operator()(AVFormatContext *context) const {
        if (context && context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
// FFmpeg's free functions take the address of a pointer and null it; here that is the deleter's
// own copy. The same holds for the frame and packet below.
struct EncoderFree {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameRelease {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketRelease {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using Encoder = std::unique_ptr<AVCodecContext, EncoderFree>;

// Sends one frame (nullptr drains) and writes every packet the encoder gives back.
bool encode(AVFormatContext *output, AVCodecContext *encoder, AVStream *stream, AVFrame *frame, AVPacket *packet) {
    if (avcodec_send_frame(encoder, frame) < 0)
        return false;
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder wants another frame, EOF that it is drained; both end this
        // round normally.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        // Writing the header may change the stream's time base. Matroska counts in milliseconds,
        // so picture 3 at 1/10 s becomes 300.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next round.
        if (av_interleaved_write_frame(output, packet) < 0)
            return false;
    }
}

bool writeFile(const QByteArray &path, int durationMs, QSize pictureSize) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext *raw = nullptr;
    // The format is named outright because the staging name ends in .part, from which it could not
    // be guessed.
    if (avformat_alloc_output_context2(&raw, nullptr, "matroska", path.constData()) < 0 || !raw)
        return false;
    std::unique_ptr<AVFormatContext, OutputClose> output(raw);
    const bool globalHeader = output->oformat->flags & AVFMT_GLOBALHEADER;

    const AVCodec *vp8 = avcodec_find_encoder(AV_CODEC_ID_VP8);
    const AVCodec *pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!vp8 || !pcm)
        return false;
    constexpr int fps = 10;
    constexpr int rate = 8000;
    Encoder video(avcodec_alloc_context3(vp8));
    Encoder audio(avcodec_alloc_context3(pcm));
    AVStream *videoStream = avformat_new_stream(output.get(), nullptr);
    AVStream *audioStream = avformat_new_stream(output.get(), nullptr);
    if (!video || !audio || !videoStream || !audioStream)
        return false;
    video->width = pictureSize.width();
    video->height = pictureSize.height();
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, fps};
    video->framerate = AVRational{fps, 1};
    video->bit_rate = 100000;
    audio->sample_rate = rate;
    audio->sample_fmt = AV_SAMPLE_FMT_S16;
    audio->time_base = AVRational{1, rate};
    av_channel_layout_default(&audio->ch_layout, 1);
    // Such a container keeps codec headers in its own header rather than in the packets; the
    // encoders must know this before they are opened.
    if (globalHeader) {
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // Parameters are copied after opening, when the encoders have filled in their header data, and
    // before the file header that needs them.
    if (avcodec_open2(video.get(), vp8, nullptr) < 0 || avcodec_open2(audio.get(), pcm, nullptr) < 0 ||
        avcodec_parameters_from_context(videoStream->codecpar, video.get()) < 0 ||
        avcodec_parameters_from_context(audioStream->codecpar, audio.get()) < 0)
        return false;
    videoStream->time_base = video->time_base;
    audioStream->time_base = audio->time_base;
    if (avio_open(&output->pb, path.constData(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(output.get(), nullptr) < 0)
        return false;

    std::unique_ptr<AVFrame, FrameRelease> picture(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameRelease> sound(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketRelease> packet(av_packet_alloc());
    if (!picture || !sound || !packet)
        return false;
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return false;

    // 2500 ms gives 25 pictures; 50 ms would round down to 0, so at least one is written.
    const int frames = std::max(1, durationMs * fps / 1000);
    // 800 samples, the sound of one picture's tenth of a second, which keeps both streams equally
    // long.
    const int samplesPerFrame = rate / fps;
    for (int i = 0; i < frames; ++i) {
        // A diagonal gradient that drifts each frame, on a bluish tint: a picture, not a blank.
        if (av_frame_make_writable(picture.get()) < 0)
            return false;
        // Rows are linesize bytes apart, which may exceed the width. The brightness wraps at 256,
        // so a sum of 300 is stored as 44.
        for (int y = 0; y < video->height; ++y)
            for (int x = 0; x < video->width; ++x)
                picture->data[0][y * picture->linesize[0] + x] = uint8_t(x + y + i * 6);
        // In YUV 4:2:0 each colour plane has half the width and half the height.
        for (int y = 0; y < video->height / 2; ++y)
            for (int x = 0; x < video->width / 2; ++x) {
                picture->data[1][y * picture->linesize[1] + x] = uint8_t(160 + y / 2);
                picture->data[2][y * picture->linesize[2] + x] = uint8_t(100 + x / 2);
            }
        picture->pts = i;
        if (!encode(output.get(), video.get(), videoStream, picture.get(), packet.get()))
            return false;

        // Unref also clears the frame's fields, so format, rate, length and layout are set again
        // before a new buffer is allocated.
        av_frame_unref(sound.get());
        sound->format = audio->sample_fmt;
        sound->sample_rate = rate;
        sound->nb_samples = samplesPerFrame;
        if (av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout) < 0 || av_frame_get_buffer(sound.get(), 0) < 0)
            return false;
        auto *samples = reinterpret_cast<int16_t *>(sound->data[0]);
        // The sample index runs on across frames (frame 1 starts at 800), so the tone has no jump
        // between them.
        for (int s = 0; s < samplesPerFrame; ++s)
            samples[s] = int16_t(1000 * qSin(2 * M_PI * 440 * (i * samplesPerFrame + s) / rate));
        // Counted in samples: frame 3 starts at 2400, or 0.3 s, the same moment as picture 3.
        sound->pts = qint64(i) * samplesPerFrame;
        if (!encode(output.get(), audio.get(), audioStream, sound.get(), packet.get()))
            return false;
    }
    // Both encoders are drained before the trailer, which flushes packets still queued for
    // interleaving and completes the file.
    return encode(output.get(), video.get(), videoStream, nullptr, packet.get()) &&
           encode(output.get(), audio.get(), audioStream, nullptr, packet.get()) && av_write_trailer(output.get()) == 0;
}

} // namespace

bool VideoRecordingFile::write(const QString &path, int durationMs, QSize pictureSize) {
    // Written under another name and moved in whole: the folder's watcher never sees half a file.
    const QString staging = path + QStringLiteral(".part");
    // writeFile() has closed the file by the time it returns, so the rename moves a finished one.
    // QFile::rename does not overwrite: if path already exists, that file stays, the staging file
    // is removed and the result is false.
    if (!writeFile(QFile::encodeName(staging), durationMs, pictureSize) || !QFile::rename(staging, path)) {
        QFile::remove(staging);
        return false;
    }
    return true;
}
