// A call's media: quality and levels, DTMF, audio devices and mute, recording, the call's
// player, the authentication token and the remote video; members of Call beside Call.cpp, SDK
// thread.
#include "sdk/Call.h"

#include "sdk/AudioDevice.h"
#include "sdk/CallListener.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/Player.h"
#include "sdk/media/RecordingFile.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/InviteSession.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
// Takes a to d in either case, so 'b' passes as 'B'; the callers that send a digit raise it to
// upper case themselves. The cast matters because toupper is undefined for a negative char.
bool validDigit(char c) {
    return std::string_view("0123456789*#ABCD").find(char(std::toupper(static_cast<unsigned char>(c)))) !=
           std::string_view::npos;
}
} // namespace

// Gives -1 outside the two states with a conversation to score.
float Call::getCurrentQuality() const {
    if (m_state != State::StreamsRunning && m_state != State::Connected)
        return -1.0f;
    // A real stream scores what it measured once it has a report; the simulated media is
    // perfect.
    MediaEngine::Counters counters;
    // A quality of 0 counts as no report yet and falls through to the fixed score, as does a call
    // without a media stream.
    if (auto *media = mediaOf(getCore()); media && media->mediaCounters(m_callId, counters) && counters.quality > 0)
        return counters.quality;
    return 4.5f;
}

float Call::getRecordVolume() const {
    // -120 stands for no sound at all. The m_input test also guards the last line, which reads the
    // level from the device.
    if (m_micMuted || !isMediaRunning(m_state) || !m_input)
        return -120.0f;
    // A stream on a real sound device measures what the microphone gives.
    MediaEngine::Counters counters;
    if (auto *media = mediaOf(getCore()); media && media->mediaCounters(m_callId, counters) && counters.deviceAudio)
        return counters.captureLevelDb;
    return m_input->captureLevelDb();
}

float Call::getPlayVolume() const {
    if (!isMediaRunning(m_state))
        return -120.0f;
    MediaEngine::Counters counters;
    if (auto *media = mediaOf(getCore()); media && media->mediaCounters(m_callId, counters) && counters.deviceAudio)
        return counters.playbackLevelDb;
    return -30.0f;
}

// Returns 0 once the digit is handed over, whatever becomes of it on the way; -1 means nothing was
// sent.
int Call::sendDtmf(char dtmf) {
    auto core = getCore();
    if (!core || !validDigit(dtmf) || !isMediaRunning(m_state))
        return -1;
    if (!core->getUseRfc2833ForDtmf() && !core->getUseInfoForDtmf())
        return -1;
    sendDigitNow(char(std::toupper(static_cast<unsigned char>(dtmf))));
    return 0;
}

// Needs telephone events agreed by both sides, which applyRemoteSdp() records in m_telephoneEvent.
// The core's DTMF settings play no part here, and a refusal by the engine is reported as -1.
int Call::sendTelephoneEvent(char digit) {
    auto core = getCore();
    if (!core || !validDigit(digit) || !isMediaRunning(m_state) || !m_telephoneEvent)
        return -1;
    return core->engine().sendTelephoneEvent(m_callId, char(std::toupper(static_cast<unsigned char>(digit)))) ? 0 : -1;
}

void Call::sendDigitNow(char digit) {
    auto core = getCore();
    if (!core)
        return;
    // Not an either/or: with both settings on, the digit goes out both ways. The last argument is
    // true when telephone events were not agreed with the other side.
    if (core->getUseRfc2833ForDtmf())
        core->engine().sendDtmf(m_callId, digit, !m_telephoneEvent);
    if (core->getUseInfoForDtmf())
        m_session->infoDtmf(digit);
}

// All or nothing: "12x4" is refused whole, with no digit queued. A sequence is also refused while
// an earlier one is still queued, so two never mix.
int Call::sendDtmfs(const std::string &dtmfs) {
    auto core = getCore();
    if (!core || !m_dtmfQueue.empty() || dtmfs.empty() || !isMediaRunning(m_state))
        return -1;
    if (!core->getUseRfc2833ForDtmf() && !core->getUseInfoForDtmf())
        return -1;
    if (!std::all_of(dtmfs.begin(), dtmfs.end(), validDigit))
        return -1;
    m_dtmfQueue = dtmfs;
    m_nextDtmfMs = core->nowMs();
    // Ticks with the very time the first digit is due, rather than leaving it to a later tick.
    tick(m_nextDtmfMs);
    return 0;
}

// The empty queue also lets sendDtmfs() accept a new sequence.
void Call::cancelDtmfs() {
    m_dtmfQueue.clear();
}

void Call::handleDtmf(char digit) {
    auto core = getCore();
    if (!core || isEnded())
        return;
    auto self = selfAs<Call>();
    std::weak_ptr<Core> weakCore = core;
    // The task holds the call so that it lives until the listeners have run, but the core only
    // weakly, so a waiting task does not keep the core alive. The call's own listeners hear the
    // digit before the core's.
    core->post([self, weakCore, digit]() {
        self->notifyListeners([&](CallListener &l) { l.onDtmfReceived(self, int(digit)); });
        if (auto c = weakCore.lock())
            c->notify([&](CoreListener &l) { l.onDtmfReceived(c, self, int(digit)); });
    });
}

void Call::setMicrophoneMuted(bool muted) {
    m_micMuted = muted;
}

void Call::setInputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || device == m_input || !device->hasCapability(AudioDevice::Capabilities::CapabilityRecord))
        return;
    // Stored before the core is looked up: without a core the choice still holds, only the
    // listeners are not told.
    m_input = device;
    auto core = getCore();
    if (!core)
        return;
    auto self = selfAs<Call>();
    core->post([self, device]() { self->notifyListeners([&](CallListener &l) { l.onAudioDeviceChanged(self, device); }); });
}

void Call::setOutputAudioDevice(const std::shared_ptr<AudioDevice> &device) {
    if (!device || device == m_output || !device->hasCapability(AudioDevice::Capabilities::CapabilityPlay))
        return;
    m_output = device;
    auto core = getCore();
    if (!core)
        return;
    auto self = selfAs<Call>();
    core->post([self, device]() { self->notifyListeners([&](CallListener &l) { l.onAudioDeviceChanged(self, device); }); });
}

void Call::startRecording() {
    auto core = getCore();
    if (!core || m_params->getRecordFile().empty() || m_recordingSinceMs >= 0 || isEnded())
        return;
    // Zero or more means a recording is running, a negative value that none is; both start and
    // stop test this.
    m_recordingSinceMs = core->nowMs();
    m_current->m_recording = true;
    if (auto *media = mediaOf(core))
        media->setRecording(m_callId, true);
}

// Unlike the start, this does not ask whether the call has ended, so a recording still running
// then can be closed.
void Call::stopRecording() {
    auto core = getCore();
    if (!core || m_recordingSinceMs < 0)
        return;
    // Adds up over several recordings in one call: 3000 ms and later 2000 ms make 5000. It must
    // precede writeRecording(), which takes the silent file's length from this sum.
    m_recordedMs += core->nowMs() - m_recordingSinceMs;
    m_recordingSinceMs = -1;
    m_current->m_recording = false;
    if (auto *media = mediaOf(core))
        media->setRecording(m_callId, false);
    writeRecording();
}

void Call::writeRecording() {
    // A real stream recorded both directions; the simulated media carries no sound, so its
    // recording is silence of the recorded length.
    std::vector<int16_t> pcm;
    int rate = 0;
    // Matroska (Opus) for .mka and .mkv names, WAV for .wav, as the user's recordings folder expects.
    if (auto *media = mediaOf(getCore()); media && media->recordedAudio(m_callId, pcm, rate)) {
        if (!RecordingFile::write(m_params->getRecordFile(), pcm, rate))
            LoggingService::get()->write("tavrel", LogLevel::Warning, "Call recording not written");
        // Returns even when the write failed, so silence is not written in place of real sound.
        return;
    }
    if (!RecordingFile::writeSilence(m_params->getRecordFile(), m_recordedMs, 8000))
        LoggingService::get()->write("tavrel", LogLevel::Warning, "Call recording not written");
}

// Created on first use and then kept; null only if none was made before the core went away.
std::shared_ptr<Player> Call::getPlayer() {
    auto core = getCore();
    if (!m_player && core)
        m_player = Player::createForCall(core, selfAs<Call>());
    return m_player;
}

void Call::setAuthenticationTokenVerified(bool verified) {
    m_tokenVerified = verified;
}

void Call::skipZrtpAuthentication() {
    m_tokenVerified = false;
}

void Call::checkAuthenticationTokenSelected(const std::string &token) {
    auto core = getCore();
    // Without an expected token nothing verifies, not even an empty choice matching an empty
    // expectation. A mismatch clears an earlier verification, and listeners hear of either result.
    const bool verified = !m_expectedToken.empty() && token == m_expectedToken;
    m_tokenVerified = verified;
    if (!core)
        return;
    auto self = selfAs<Call>();
    core->post([self, verified]() {
        self->notifyListeners([&](CallListener &l) { l.onAuthenticationTokenVerified(self, verified); });
    });
}

std::shared_ptr<VideoPattern> Call::getRemoteVideoPattern() const {
    const auto core = m_core.lock();
    if (!core || !m_remote)
        return nullptr;
    // Not named after the party: the frame would carry its number past privacy mode.
    return core->engine().videoSource("Remote");
}

} // namespace tavrel
