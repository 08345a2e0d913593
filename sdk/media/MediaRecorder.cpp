/*
 * Moves between Closed, Paused and Running: open() prepares an empty recording, start() and
 * pause() may alternate, and close() writes the file. With a sound server's card, a pump thread
 * converts the captured sound and appends it to m_samples under the mutex. With a simulated card
 * there are no samples; the running spans are summed by the clock and close() writes silence of
 * that length.
 */
#include "sdk/media/MediaRecorder.h"

#include "sdk/FileLayer.h"
#include "sdk/LoggingService.h"
#include "sdk/media/RecordingFile.h"
#include "sdk/engine/audio/LocalAudio.h"
#include "sdk/engine/audio/Resampler.h"

namespace tavrel {

MediaRecorder::MediaRecorder(std::shared_ptr<SoundCard> card, std::shared_ptr<Clock> clock)
    : m_card(std::move(card)), m_clock(std::move(clock)) {}

MediaRecorder::~MediaRecorder() {
    // Members are destroyed in reverse order of declaration, so without this reset the samples,
    // mutex and resampler would go before the pump.
    m_audio.reset(); // the pump writes into this object until it stops
}

int MediaRecorder::open(const std::string &path) {
    if (!m_card || !m_card->has(SoundCard::Record) || path.empty() || m_state != State::Closed)
        return -1;
    if (!FileLayer::instance()->isWritable(path))
        return -1;
    m_path = path;
    m_recordedMs = 0;
    {
        std::lock_guard lock(m_mutex);
        m_samples.clear();
    }
    m_state = State::Paused;
    return 0;
}

int MediaRecorder::start() {
    if (m_state == State::Closed)
        return -1;
    if (m_state == State::Running)
        return 0;
    if (realSound()) {
        auto capture = m_card->openDeviceAudio(SoundCard::Record);
        if (!capture) {
            LoggingService::get()->write("kavodel", LogLevel::Warning,
                                         "Recorder: no sound from the capture card " + m_card->id());
            return -1;
        }
        // Made before the pump starts, because the callback uses it from the first frame on.
        m_resampler = std::make_unique<Resampler>(capture->rate(), kRecordedRate);
        m_audio = LocalAudio::start(std::move(capture), nullptr, [this](const int16_t *captured, int16_t *, size_t count) {
            // Converted before the lock is taken, so durationMs() waits only for the append.
            const auto converted = m_resampler->process(captured, count);
            std::lock_guard lock(m_mutex);
            m_samples.insert(m_samples.end(), converted.begin(), converted.end());
        });
        if (!m_audio)
            return -1;
    }
    m_runningSinceMs = m_clock->nowMs();
    m_state = State::Running;
    return 0;
}

int MediaRecorder::pause() {
    if (m_state != State::Running)
        return -1;
    m_audio.reset();
    // Adds the finished span: running from 1000 to 3500 on the clock adds 2500 ms.
    m_recordedMs += m_clock->nowMs() - m_runningSinceMs;
    m_runningSinceMs = -1;
    m_state = State::Paused;
    return 0;
}

int64_t MediaRecorder::durationMs() const {
    if (realSound()) {
        std::lock_guard lock(m_mutex);
        // At the recorded rate, 24000 samples make 1500 ms.
        return int64_t(m_samples.size()) * 1000 / kRecordedRate;
    }
    return m_recordedMs + (m_state == State::Running ? m_clock->nowMs() - m_runningSinceMs : 0);
}

void MediaRecorder::close() {
    if (m_state == State::Closed)
        return;
    // Pausing ends the pump and adds the last span, so both branches below see the full recording.
    if (m_state == State::Running)
        pause();
    // Matroska (Opus) or WAV as the name asks.
    bool written = false;
    if (realSound()) {
        std::vector<int16_t> samples;
        {
            std::lock_guard lock(m_mutex);
            // Taking the samples out lets the file be written without holding the lock.
            samples.swap(m_samples);
        }
        written = RecordingFile::write(m_path, samples, kRecordedRate);
    } else {
        written = RecordingFile::writeSilence(m_path, m_recordedMs, m_card->sampleRate());
    }
    if (!written)
        LoggingService::get()->write("kavodel", LogLevel::Warning, "Recorder: the recording could not be written");
    m_state = State::Closed;
}

} // namespace tavrel
