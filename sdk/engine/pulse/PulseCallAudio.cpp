/*
 * Carries a call's sound between the caller's threads and the sound server through two bounded
 * sample queues. open() starts a libpulse loop thread; once the server answers there,
 * createStreams() makes the wanted streams, whose callbacks fill m_captured and drain m_toPlay,
 * while capture() and play() work the other ends. The loop lock covers the context and streams,
 * m_mutex the queues, device names and ready flags. Where both are held the loop lock comes first,
 * since libpulse runs its callbacks with it held and they then take m_mutex.
 */
#include "sdk/engine/pulse/PulseCallAudio.h"

#include "sdk/LoggingService.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <vector>

namespace tavrel {

namespace {
constexpr size_t kFrameSamples = PulseCallAudio::kRate / 50;   // 20 ms
constexpr size_t kMaxQueued = PulseCallAudio::kRate / 5;       // 200 ms
// 1920 samples or 40 ms. Cutting well below the 9600 of kMaxQueued leaves room for another 160 ms
// of backlog before the next cut, so a slow reader gets one gap instead of one with every
// fragment.
constexpr size_t kCaptureKeep = 2 * kFrameSamples;             // what an overfull capture queue keeps
constexpr size_t kMaxQueuedAlone = 3 * PulseCallAudio::kRate;  // 3 s, one direction only

void logLine(LogLevel level, const std::string &line) {
    LoggingService::get()->write("kavodel", level, line);
}

// libpulse takes a null device name as the server's default. The pointer is good only while the
// string passed in lives unchanged.
const char *deviceOrNull(const std::string &name) {
    return name.empty() ? nullptr : name.c_str();
}

pa_sample_spec monoSpec() {
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = PulseCallAudio::kRate;
    spec.channels = 1;
    return spec;
}
} // namespace

// libpulse takes plain function pointers, so these static functions get the object back through
// arg. They run on the loop thread with the loop lock held.
struct PulseCallAudioCallbacks {
    static void onContext(pa_context *context, void *arg) {
        auto *self = static_cast<PulseCallAudio *>(arg);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: self->createStreams(); break;
        case PA_CONTEXT_FAILED:
            logLine(LogLevel::Warning, std::string("Call audio: sound server lost: ") + pa_strerror(pa_context_errno(context)));
            break;
        default: break;
        }
    }
    static void onStream(pa_stream *stream, void *arg) {
        auto *self = static_cast<PulseCallAudio *>(arg);
        const auto state = pa_stream_get_state(stream);
        std::lock_guard lock(self->m_mutex);
        // createStreams() sets both stream pointers before it installs this callback, so the
        // comparison tells them apart. A stream that fails after having been ready counts as not
        // running again.
        bool &ready = stream == self->m_record ? self->m_recordReady : self->m_playbackReady;
        ready = state == PA_STREAM_READY;
        if (state == PA_STREAM_FAILED)
            logLine(LogLevel::Warning, std::string("Call audio: a stream failed: ") +
                                           pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
    }
    static void onWritable(pa_stream *, size_t bytes, void *arg) {
        static_cast<PulseCallAudio *>(arg)->writeToServer(bytes);
    }
    static void onReadable(pa_stream *, size_t, void *arg) {
        static_cast<PulseCallAudio *>(arg)->readFromServer();
    }
};

std::unique_ptr<PulseCallAudio> PulseCallAudio::open(const std::string &applicationName, const std::string &captureDevice,
                                                     const std::string &playbackDevice, Streams streams) {
    std::unique_ptr<PulseCallAudio> self(new PulseCallAudio());
    self->m_streams = streams;
    self->m_captureDevice = captureDevice;
    self->m_playbackDevice = playbackDevice;
    self->m_loop = pa_threaded_mainloop_new();
    if (!self->m_loop) {
        logLine(LogLevel::Warning, "Call audio: no libpulse loop");
        return nullptr;
    }
    self->m_context = pa_context_new(pa_threaded_mainloop_get_api(self->m_loop), applicationName.c_str());
    if (!self->m_context) {
        logLine(LogLevel::Warning, "Call audio: no libpulse context");
        return nullptr;
    }
    // Set before the connect so that no state change is missed. The loop thread does not run until
    // the start below, so none of this setup needs the loop lock.
    pa_context_set_state_callback(self->m_context, &PulseCallAudioCallbacks::onContext, self.get());
    if (pa_context_connect(self->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(self->m_loop) < 0) {
        logLine(LogLevel::Warning, std::string("Call audio: no sound server: ") + pa_strerror(pa_context_errno(self->m_context)));
        return nullptr;
    }
    return self;
}

PulseCallAudio::~PulseCallAudio() {
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    for (pa_stream **stream : {&m_record, &m_playback})
        if (*stream) {
            // Disconnecting changes states, so the callbacks go first: none may reach this object
            // while it is taken apart.
            pa_stream_set_state_callback(*stream, nullptr, nullptr);
            pa_stream_set_read_callback(*stream, nullptr, nullptr);
            pa_stream_set_write_callback(*stream, nullptr, nullptr);
            pa_stream_disconnect(*stream);
            pa_stream_unref(*stream);
            *stream = nullptr;
        }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    // The lock must be released before the stop, which waits for the loop thread to end, and that
    // thread needs the lock to finish. For the same reason the object must not be destroyed from a
    // libpulse callback.
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseCallAudio::createStreams() {
    const pa_sample_spec spec = monoSpec();
    const uint32_t frameBytes = uint32_t(kFrameSamples * sizeof(int16_t));
    std::string captureDevice, playbackDevice;
    {
        std::lock_guard lock(m_mutex);
        captureDevice = m_captureDevice;
        playbackDevice = m_playbackDevice;
    }
    const bool wantRecord = m_streams != Streams::PlaybackOnly, wantPlayback = m_streams != Streams::CaptureOnly;
    if (wantRecord)
        m_record = pa_stream_new(m_context, "capture", &spec, nullptr);
    if (wantPlayback)
        m_playback = pa_stream_new(m_context, "playback", &spec, nullptr);
    if ((wantRecord && !m_record) || (wantPlayback && !m_playback)) {
        logLine(LogLevel::Warning, "Call audio: the server refused the streams");
        return;
    }
    for (pa_stream *stream : {m_record, m_playback})
        if (stream)
            pa_stream_set_state_callback(stream, &PulseCallAudioCallbacks::onStream, this);
    if (m_record)
        pa_stream_set_read_callback(m_record, &PulseCallAudioCallbacks::onReadable, this);
    if (m_playback)
        pa_stream_set_write_callback(m_playback, &PulseCallAudioCallbacks::onWritable, this);
    // 20 ms fragments from the microphone; 60 ms queued at the speaker, which rides out a
    // media tick that comes late without adding much delay.
    pa_buffer_attr record{};
    record.maxlength = uint32_t(-1);
    record.fragsize = frameBytes;
    pa_buffer_attr playback{};
    playback.maxlength = uint32_t(-1);
    playback.tlength = 3 * frameBytes;
    // Left to the server, prebuf follows tlength, so playback starts once about 60 ms (5760 bytes)
    // are queued.
    playback.prebuf = uint32_t(-1);
    playback.minreq = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
    if ((m_record && pa_stream_connect_record(m_record, deviceOrNull(captureDevice), &record, flags) < 0) ||
        (m_playback &&
         pa_stream_connect_playback(m_playback, deviceOrNull(playbackDevice), &playback, flags, nullptr, nullptr) < 0))
        logLine(LogLevel::Warning, std::string("Call audio: streams not connected: ") + pa_strerror(pa_context_errno(m_context)));
}

void PulseCallAudio::writeToServer(size_t bytes) {
    // Libpulse's thread, loop lock held (from the loop itself or from play()).
    if (!m_playback || pa_stream_get_state(m_playback) != PA_STREAM_READY)
        return;
    std::vector<int16_t> out;
    {
        std::lock_guard lock(m_mutex);
        // The server may ask for more than is queued: for 3840 bytes (1920 samples) with 960 in
        // the queue, 960 are written and the rest of the request stays open until play() brings
        // more.
        const size_t count = std::min(bytes / sizeof(int16_t), m_toPlay.size());
        out.assign(m_toPlay.begin(), m_toPlay.begin() + ptrdiff_t(count));
        m_toPlay.erase(m_toPlay.begin(), m_toPlay.begin() + ptrdiff_t(count));
    }
    // With no free function given libpulse copies the samples, so the local vector may go when
    // this returns.
    if (!out.empty())
        pa_stream_write(m_playback, out.data(), out.size() * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseCallAudio::readFromServer() {
    const void *data = nullptr;
    size_t bytes = 0;
    // Takes every fragment waiting, not just one. Null data with a size is a gap; a size of zero
    // means nothing is left.
    while (pa_stream_readable_size(m_record) > 0 && pa_stream_peek(m_record, &data, &bytes) == 0 && bytes > 0) {
        {
            std::lock_guard lock(m_mutex);
            const size_t count = bytes / sizeof(int16_t);
            if (data) {
                const auto *samples = static_cast<const int16_t *>(data);
                m_captured.insert(m_captured.end(), samples, samples + count);
            } else {
                m_captured.insert(m_captured.end(), count, 0); // a hole in the capture
            }
            // A call keeps its delay short: a backlog is cut to the newest two frames. Without a
            // call (a recorder, the microphone test) nothing may be lost to a server that
            // delivers in large blocks, so only a backlog of seconds is cut.
            if (m_streams == Streams::Both && m_captured.size() > kMaxQueued)
                m_captured.erase(m_captured.begin(), m_captured.end() - ptrdiff_t(kCaptureKeep));
            else if (m_captured.size() > kMaxQueuedAlone)
                m_captured.erase(m_captured.begin(), m_captured.end() - ptrdiff_t(kMaxQueuedAlone));
        }
        // A peek does not advance the stream; without the drop the loop would read the same
        // fragment again. A gap has to be dropped too.
        pa_stream_drop(m_record);
    }
}

// All or nothing: with 700 samples queued and 960 asked for, the caller gets 960 zeros and the 700
// stay; once 1660 are there, it takes 960 and leaves 700. It takes only m_mutex, not the loop
// lock.
void PulseCallAudio::capture(int16_t *pcm, size_t count) {
    std::lock_guard lock(m_mutex);
    // Not enough yet: silence now, and the samples stay for the next frame whole.
    if (m_captured.size() < count) {
        std::fill(pcm, pcm + count, int16_t(0));
        return;
    }
    std::copy(m_captured.begin(), m_captured.begin() + ptrdiff_t(count), pcm);
    m_captured.erase(m_captured.begin(), m_captured.begin() + ptrdiff_t(count));
}

void PulseCallAudio::play(const int16_t *pcm, size_t count) {
    if (m_streams == Streams::CaptureOnly)
        return;
    pa_threaded_mainloop_lock(m_loop);
    {
        std::lock_guard lock(m_mutex);
        // Samples queue up even before the stream is ready. With 9600 queued, a new 960 pushes out
        // the oldest 960.
        m_toPlay.insert(m_toPlay.end(), pcm, pcm + count);
        if (m_toPlay.size() > kMaxQueued)
            m_toPlay.erase(m_toPlay.begin(), m_toPlay.end() - ptrdiff_t(kMaxQueued));
    }
    // If the queue was empty when the write callback came, nothing was written and it may not come
    // again, so new samples are pushed at once into whatever room is left. writeToServer() takes
    // m_mutex itself, hence its release above.
    if (m_playback && pa_stream_get_state(m_playback) == PA_STREAM_READY)
        if (const size_t writable = pa_stream_writable_size(m_playback); writable != size_t(-1) && writable > 0)
            writeToServer(writable);
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseCallAudio::setDevices(const std::string &captureDevice, const std::string &playbackDevice) {
    pa_threaded_mainloop_lock(m_loop);
    bool moveCapture = false, movePlayback = false;
    {
        std::lock_guard lock(m_mutex);
        moveCapture = !captureDevice.empty() && captureDevice != m_captureDevice;
        movePlayback = !playbackDevice.empty() && playbackDevice != m_playbackDevice;
        if (moveCapture)
            m_captureDevice = captureDevice;
        if (movePlayback)
            m_playbackDevice = playbackDevice;
    }
    // Streams not made yet are made on the new devices.
    if (moveCapture && m_record && pa_stream_get_state(m_record) == PA_STREAM_READY)
        if (auto *op = pa_context_move_source_output_by_name(m_context, pa_stream_get_index(m_record),
                                                              captureDevice.c_str(), nullptr, nullptr))
            pa_operation_unref(op);
    // To the server a playback stream is a sink input and a capture stream a source output. The
    // unref gives up our reference without cancelling the move.
    if (movePlayback && m_playback && pa_stream_get_state(m_playback) == PA_STREAM_READY)
        if (auto *op = pa_context_move_sink_input_by_name(m_context, pa_stream_get_index(m_playback),
                                                           playbackDevice.c_str(), nullptr, nullptr))
            pa_operation_unref(op);
    pa_threaded_mainloop_unlock(m_loop);
}

bool PulseCallAudio::isRunning() const {
    std::lock_guard lock(m_mutex);
    // A stream that was not opened counts as running: for a player m_recordReady stays false, and
    // the result rests on m_playbackReady alone.
    return (m_recordReady || m_streams == Streams::PlaybackOnly) && (m_playbackReady || m_streams == Streams::CaptureOnly);
}

} // namespace tavrel
