// The real engine's media side: a call's RTP streams, their descriptions, sound devices and
// routes, counters, recording and DTMF. The SIP side is LibreEngine.cpp.
#include "sdk/engine/libre/LibreEngine.h"

#include "sdk/engine/audio/AudioCodec.h"
#include "sdk/engine/audio/AudioDeviceBridge.h"
#include "sdk/engine/audio/CallRecording.h"
#include "sdk/engine/audio/MediaCounterBoard.h"
#include "sdk/engine/audio/FramePump.h"
#include "sdk/engine/libre/LibreLog.h"
#include "sdk/engine/libre/LibreLoop.h"
#include "sdk/engine/libre/LibreMediaStream.h"
#include "sdk/engine/libre/LibreSrtp.h"
#include "sdk/engine/pulse/PulseCallAudio.h"
#include "sdk/engine/pulse/PulseDeviceMonitor.h"

#include <algorithm>

namespace tavrel {

// Offers and answers can rely on two values only, None and SRTP; any other MediaEncryption value
// gets false.
bool LibreEngine::runsEncryption(MediaEncryption encryption) const {
    return encryption == MediaEncryption::None || encryption == MediaEncryption::SRTP;
}

std::vector<std::string> LibreEngine::srtpSuites() const {
    return LibreSrtp::suites();
}

bool LibreEngine::runsCodec(const std::string &codec) const {
    return AudioCodec::isSupported(codec);
}

// Opens the call's stream once and returns its local port; a second call for the same id reuses
// the stream and returns the same one's port. 0 means that no stream could be opened.
int LibreEngine::openMedia(const std::string &callId) {
    int port = 0;
    // The lambda writes to port by reference, so the code depends on run() having finished it by
    // the time it returns. The other methods here that hand back a result from the loop depend on
    // the same.
    m_loop->run([&] {
        auto &media = m_media[callId];
        if (!media.stream)
            media.stream = LibreMediaStream::open(m_mediaAddress, "rururarezov@" + m_address,
                                                  [this, callId](char digit) { queue(EngineEvent{DtmfReceived{callId, digit}}); });
        // setRecording may have come before the stream existed; the recording it left on the call
        // is attached here.
        if (media.stream && media.recording)
            media.stream->setRecording(media.recording);
        port = media.stream ? media.stream->localPort() : 0;
        if (media.stream) {
            // The board is published under its own mutex, so boardOf can find it without the loop.
            std::lock_guard lock(m_boardsMutex);
            m_boards[callId] = media.stream->board();
        }
    });
    return port;
}

// Called on the loop at each change of either description, in whichever order they come. With only
// the local one set, remote is empty and nothing happens; setting the remote one then derives the
// first plan, and every later change derives a new one.
void LibreEngine::applyMedia(CallMedia &media) {
    if (!media.stream || media.local.empty() || media.remote.empty())
        return;
    const MediaPlan plan = MediaPlan::derive(Sdp::parse(media.local), Sdp::parse(media.remote), &AudioCodec::isSupported);
    media.stream->apply(plan);
    // An inactive plan opens no sound device here, though the stream has still been given the
    // plan.
    if (plan.active)
        routeAudio(media);
    if (plan.active)
        LibreLog::write(LogLevel::Message, "Audio " + plan.sendFormat.codec + (plan.send ? " send" : "") +
                                       (plan.receive ? " receive" : "") + (plan.secure ? " (SRTP)" : ""));
    else
        LibreLog::write(LogLevel::Warning, "Audio stream inactive: no common codec, no audio or no usable keys");
}

void LibreEngine::setLocalDescription(const std::string &callId, const std::string &sdp) {
    m_loop->run([&] {
        auto &media = m_media[callId];
        media.local = sdp;
        applyMedia(media);
    });
}

void LibreEngine::setRemoteDescription(const std::string &callId, const std::string &sdp) {
    m_loop->run([&] {
        auto &media = m_media[callId];
        media.remote = sdp;
        applyMedia(media);
    });
}

std::string LibreEngine::localDescription(const std::string &callId) const {
    std::string out;
    m_loop->run([&] {
        // Looked up with find, since operator[] would create an entry for an unknown call. Such a
        // call gives an empty string.
        if (auto it = m_media.find(callId); it != m_media.end())
            out = it->second.local;
    });
    return out;
}

bool LibreEngine::pollSoundDevices(std::vector<Device> &devices) {
    if (!m_sound || !m_sound->take(devices))
        return false;
    // Kept because serverDeviceName resolves the names in routes against this list; until a first
    // poll succeeds, every name resolves to empty.
    m_devices = devices;
    return true;
}

bool LibreEngine::setPlayedFile(const std::string &callId, std::shared_ptr<PlayedFile> file) {
    bool done = false;
    m_loop->run([&] {
        if (auto it = m_media.find(callId); it != m_media.end() && it->second.stream) {
            // The file is moved from only when there is a stream to take it; otherwise the result
            // is false.
            it->second.stream->setPlayedFile(std::move(file));
            done = true;
        }
    });
    return done;
}

std::unique_ptr<AudioDeviceIo> LibreEngine::openDeviceAudio(const std::string &name, bool capture) {
    // 1 is the capture bit of a device's capabilities and 2 the playback bit. A device with
    // capabilities 3 serves both; one with 2 is passed over when capture is asked for, even if its
    // name matches.
    const std::string server = serverDeviceName(name, capture ? 1 : 2);
    if (server.empty())
        return nullptr;
    return PulseCallAudio::open(m_userAgent, capture ? server : std::string(), capture ? std::string() : server,
                                capture ? PulseCallAudio::Streams::CaptureOnly : PulseCallAudio::Streams::PlaybackOnly);
}

std::string LibreEngine::serverDeviceName(const std::string &name, unsigned int capability) const {
    for (const auto &device : m_devices)
        if (device.name == name && (device.capabilities & capability))
            return device.serverName;
    return {};
}

void LibreEngine::setAudioRoute(const std::string &callId, const AudioRoute &route) {
    // The route is compared as the caller gave it, before names are resolved, so repeating it
    // costs no turn on the loop.
    if (auto it = m_routes.find(callId); it != m_routes.end() && it->second == route)
        return;
    m_routes[callId] = route;
    AudioRoute resolved = route;
    // The server's names replace the given ones in the copy only; a name not in the list becomes
    // empty.
    resolved.captureDevice = serverDeviceName(route.captureDevice, 1);
    resolved.playbackDevice = serverDeviceName(route.playbackDevice, 2);
    m_loop->run([&] {
        if (auto it = m_media.find(callId); it != m_media.end()) {
            // Stored even when the call has no stream yet and routeAudio returns at once:
            // applyMedia routes again when a plan becomes active.
            it->second.route = resolved;
            routeAudio(it->second);
        }
    });
}

// Runs on the loop. The first call with a stream and a sound server opens the device; later calls
// only apply settings to it. If opening fails, media.audio stays null and the next call tries
// again.
void LibreEngine::routeAudio(CallMedia &media) {
    if (!media.stream)
        return;
    // A member of the conference mix plays and captures through the mix's device, which
    // follows the route a member was given last: the devices the user chose (for the
    // conference or for one of its calls), as a single call's device does.
    if (media.mixed) {
        if (m_mixAudio)
            applyRoute(*m_mixAudio, media.route);
        return;
    }
    // Without a sound server the stream sends silence and drops what it receives.
    if (!media.audio && m_sound) {
        if (auto device = PulseCallAudio::open(m_userAgent, media.route.captureDevice, media.route.playbackDevice)) {
            media.audio = std::make_shared<AudioDeviceBridge>(std::move(device));
            // The callbacks hold their own reference, so the bridge lives as long as the stream
            // may call them. Resetting media.audio alone doesn't close the device; mixIn replaces
            // both callbacks first.
            std::shared_ptr<AudioDeviceBridge> audio = media.audio;
            media.stream->setSource([audio](int16_t *pcm, size_t count, int rate) { audio->capture(pcm, count, rate); });
            media.stream->setSink([audio](const int16_t *pcm, size_t count, int rate) { audio->play(pcm, count, rate); });
            media.stream->board()->setAudio(audio);
        }
    }
    // On a device opened just now the devices are its own already.
    if (media.audio)
        applyRoute(*media.audio, media.route);
}

// Expects device names already resolved by setAudioRoute. On the mix's bridge these settings, mute
// included, hold for the whole conference and not for one member.
void LibreEngine::applyRoute(AudioDeviceBridge &audio, const AudioRoute &route) {
    audio.device().setDevices(route.captureDevice, route.playbackDevice);
    audio.setMuted(route.muted);
    audio.setMicrophoneGainDb(route.microphoneGainDb);
    audio.setSpeakerGainDb(route.speakerGainDb);
    audio.setEchoCancellation(route.echoCancellation);
    audio.setNoiseSuppression(route.noiseSuppression);
}

void LibreEngine::closeMedia(const std::string &callId) {
    // Forgotten so that a route given later under the same id is not taken for an unchanged one.
    m_routes.erase(callId);
    {
        // Released before waiting for the loop: openMedia takes this mutex while on the loop, and
        // holding it across run() would nest the two the other way round.
        std::lock_guard lock(m_boardsMutex);
        m_boards.erase(callId);
    }
    // The call's recording goes with its entry, so recordedAudio must be asked before this.
    m_loop->run([&] { m_media.erase(callId); });
}

std::shared_ptr<MediaCounterBoard> LibreEngine::boardOf(const std::string &callId) const {
    std::lock_guard lock(m_boardsMutex);
    const auto it = m_boards.find(callId);
    // The returned reference keeps the board alive for a reader even if closeMedia erases it
    // meanwhile.
    return it != m_boards.end() ? it->second : nullptr;
}

// Read off the stream's board: neither the loop's lock nor a wake of the loop, so that the
// screens' meters never wait for a frame being encoded or a SIP step.
bool LibreEngine::mediaCounters(const std::string &callId, Counters &out) const {
    const auto board = boardOf(callId);
    if (!board)
        return false;
    out = board->read();
    return true;
}

bool LibreEngine::takeMediaReport(const std::string &callId, Report &out) {
    const auto board = boardOf(callId);
    return board && board->takeReport(out);
}

void LibreEngine::setRecording(const std::string &callId, bool on) {
    m_loop->run([&] {
        auto &media = m_media[callId];
        // Switching off a recording that never began creates none. On, off and on again keeps
        // using one CallRecording, and recordedAudio can read it while it is stopped.
        if (!media.recording) {
            if (!on)
                return;
            media.recording = std::make_shared<CallRecording>();
            if (media.stream)
                media.stream->setRecording(media.recording);
        }
        media.recording->setRunning(on);
    });
}

bool LibreEngine::recordedAudio(const std::string &callId, std::vector<int16_t> &pcm, int &rate) const {
    bool found = false;
    m_loop->run([&] {
        // Without a recording, pcm and rate are left as they were.
        if (auto it = m_media.find(callId); it != m_media.end() && it->second.recording) {
            pcm = it->second.recording->samples();
            rate = CallRecording::kRate;
            found = true;
        }
    });
    return found;
}

void LibreEngine::sendDtmf(const std::string &callId, char digit, bool inBand) {
    m_loop->run([&] {
        if (auto it = m_media.find(callId); it != m_media.end() && it->second.stream)
            it->second.stream->sendDigit(digit, inBand);
    });
}

bool LibreEngine::sendTelephoneEvent(const std::string &callId, char digit) {
    bool taken = false;
    m_loop->run([&] {
        // Stays false without a stream; otherwise the stream itself says whether it took the
        // digit.
        if (auto it = m_media.find(callId); it != m_media.end() && it->second.stream)
            taken = it->second.stream->sendTelephoneEventOnly(digit);
    });
    return taken;
}

} // namespace tavrel
