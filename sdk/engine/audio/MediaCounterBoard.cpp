/*
 * Gathers a stream's figures behind one mutex: writers change the state through a callback,
 * readers get copies merged from its parts.
 */
#include "sdk/engine/audio/MediaCounterBoard.h"

#include "sdk/engine/audio/AudioDeviceBridge.h"

namespace tavrel {

// The mutex is not recursive, so a change that calls back into the board deadlocks.
void MediaCounterBoard::write(const std::function<void(State &)> &change) {
    std::lock_guard lock(m_mutex);
    change(m_state);
}

MediaCounterBoard::Network MediaCounterBoard::network() const {
    std::lock_guard lock(m_mutex);
    return m_state.network;
}

MediaEngine::Counters MediaCounterBoard::read() const {
    std::lock_guard lock(m_mutex);
    MediaEngine::Counters out = m_state.counters;
    // These three overwrite whatever the media side's counters hold, so only the network part
    // counts for them.
    out.packetsSent = m_state.network.packetsSent;
    out.packetsReceived = m_state.network.packetsReceived;
    out.decryptFailures = m_state.network.decryptFailures;
    out.quality = m_state.report.quality;
    if (m_audio) {
        // The bridge's levels are atomics of its own.
        out.deviceAudio = true;
        out.captureLevelDb = m_audio->captureLevelDb();
        out.playbackLevelDb = m_audio->playbackLevelDb();
    }
    return out;
}

bool MediaCounterBoard::takeReport(MediaEngine::Report &out) {
    std::lock_guard lock(m_mutex);
    if (!m_state.reportFresh)
        return false;
    // Only the flag is cleared; the report stays, as read() keeps taking its quality from it.
    m_state.reportFresh = false;
    out = m_state.report;
    return true;
}

void MediaCounterBoard::setAudio(std::shared_ptr<AudioDeviceBridge> audio) {
    std::lock_guard lock(m_mutex);
    m_audio = std::move(audio);
}

} // namespace tavrel
