/*
 * Forwards recording calls to one MediaRecorder, which create() makes and the Recorder owns, and
 * remembers the file name itself.
 */
#include "sdk/Recorder.h"

#include "sdk/media/MediaRecorder.h"

namespace tavrel {

std::shared_ptr<Recorder> Recorder::create(const std::shared_ptr<SoundCard> &card, const std::shared_ptr<Clock> &clock) {
    std::shared_ptr<Recorder> recorder(new Recorder());
    recorder->m_recorder = std::make_unique<MediaRecorder>(card, clock);
    return recorder;
}

Recorder::~Recorder() {
    if (m_recorder)
        m_recorder->close();
}

int Recorder::open(const std::string &file) {
    const int rc = m_recorder->open(file);
    // A failed open keeps the earlier name, and close() does not clear it.
    if (rc == 0)
        m_file = file;
    return rc;
}

int Recorder::start() { return m_recorder->start(); }
int Recorder::pause() { return m_recorder->pause(); }
void Recorder::close() { m_recorder->close(); }
// The cast needs the engine's states numbered like State: 1 must mean paused.
Recorder::State Recorder::getState() const { return State(int(m_recorder->state())); }
int Recorder::getDuration() const { return int(m_recorder->durationMs()); }
float Recorder::getCaptureVolume() const { return m_recorder->captureLevelDb(); }

} // namespace tavrel
