#include "sdk/media/MediaRecorder.h"

#include "sdk/FileLayer.h"
#include "sdk/WavFile.h"

namespace tavrel {

MediaRecorder::MediaRecorder(std::shared_ptr<SoundCard> card, std::shared_ptr<Clock> clock)
    : m_card(std::move(card)), m_clock(std::move(clock)) {}

int MediaRecorder::open(const std::string &path) {
    if (!m_card || !m_card->has(SoundCard::Record) || path.empty() || m_state != State::Closed)
        return -1;
    if (!FileLayer::instance()->isWritable(path))
        return -1;
    m_path = path;
    m_recordedMs = 0;
    m_state = State::Paused;
    return 0;
}

int MediaRecorder::start() {
    if (m_state == State::Closed)
        return -1;
    if (m_state == State::Paused) {
        m_runningSinceMs = m_clock->nowMs();
        m_state = State::Running;
    }
    return 0;
}

int MediaRecorder::pause() {
    if (m_state != State::Running)
        return -1;
    m_recordedMs += m_clock->nowMs() - m_runningSinceMs;
    m_runningSinceMs = -1;
    m_state = State::Paused;
    return 0;
}

int64_t MediaRecorder::durationMs() const {
    return m_recordedMs + (m_state == State::Running ? m_clock->nowMs() - m_runningSinceMs : 0);
}

void MediaRecorder::close() {
    if (m_state == State::Closed)
        return;
    if (m_state == State::Running)
        pause();
    WavFile::writeSilence(m_path, m_recordedMs, m_card->sampleRate(), m_card->channels());
    m_state = State::Closed;
}

} // namespace tavrel
