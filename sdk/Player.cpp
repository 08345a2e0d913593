/*
 * Plays an opened file as real sound or against the core's clock alone, and keeps the video
 * picture in step with the position. open() reads the audio up front and leaves the player paused
 * at 0; start() then picks the route: into the call, to a card, or, when open() prepared no
 * samples, the clock only. soundRuns() decides whether the position and the end come from the
 * samples handed over or from the clock. The end is noticed in tick(), so the core has to keep
 * calling it. stopSound() ends either route and comes before m_file is replaced or dropped.
 */
#include "sdk/Player.h"

#include "sdk/Core.h"
#include "sdk/PlayerListener.h"
#include "sdk/LoggingService.h"
#include "sdk/media/RecordingFile.h"
#include "sdk/Call.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/SoundDeviceSource.h"
#include "sdk/engine/audio/LocalAudio.h"
#include "sdk/engine/audio/PlayedFile.h"
#include "sdk/engine/audio/Resampler.h"
#include "sdk/media/MediaFactory.h"
#include "sdk/media/VideoTrackDecoder.h"

#include <algorithm>

namespace tavrel {

// Registration lets the core drive tick(). Without a core nowMs() stays 0, so a started player
// does not advance.
std::shared_ptr<Player> Player::createLocal(const std::shared_ptr<Core> &core, const std::string &cardId) {
    std::shared_ptr<Player> player(new Player());
    player->m_core = core;
    player->m_cardId = cardId;
    if (core)
        core->registerPlayer(player);
    return player;
}

// m_forCall is kept apart from the weak m_call: once the call is gone the player still counts as a
// call player and does not turn to a card.
std::shared_ptr<Player> Player::createForCall(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call) {
    auto player = createLocal(core, "");
    player->m_call = call;
    player->m_forCall = true;
    return player;
}

Player::~Player() {
    stopSound();
    m_video.reset(); // joins the decoding thread
}

std::shared_ptr<VideoPattern> Player::getVideoSource() const {
    return m_hasVideo ? m_videoSource : nullptr;
}

uint64_t Player::getDecodedVideoFrames() const {
    return m_video ? m_video->decodedPictures() : 0;
}

bool Player::isVideoStopped() const {
    return m_video && m_video->stopped();
}

void Player::showVideoAt(int64_t positionMs) {
    if (m_video)
        m_video->showAt(positionMs);
}

// The card is looked up by id at each use and not cached, so one that has disappeared gives null
// here and start() can refuse.
std::shared_ptr<SoundCard> Player::soundCard() const {
    auto core = m_core.lock();
    if (!core || m_forCall)
        return nullptr;
    auto card = core->mediaFactory().cardManager().card(m_cardId);
    return card && card->hasDeviceAudio() && card->has(SoundCard::Play) ? card : nullptr;
}

// For a call the engine is asked for two interfaces at once; an engine lacking either leaves the
// player on the clock.
bool Player::realSound() const {
    if (m_forCall) {
        auto core = m_core.lock();
        return core && dynamic_cast<SoundDeviceSource *>(&core->engine()) && dynamic_cast<MediaEngine *>(&core->engine());
    }
    return bool(soundCard());
}

void Player::stopSound() {
    m_audio.reset(); // joins the pump
    // m_intoCall is cleared even when the core or call is already gone; the engine is told to let
    // go of the file only if both are still there. With no sound running the whole method does
    // nothing.
    if (m_intoCall) {
        m_intoCall = false;
        auto core = m_core.lock();
        auto call = m_call.lock();
        if (auto *media = core ? dynamic_cast<MediaEngine *>(&core->engine()) : nullptr; media && call)
            media->setPlayedFile(call->callId(), nullptr);
    }
}

namespace {
// 16-bit little-endian PCM, channels interleaved, as mono samples at the output rate.
std::vector<int16_t> monoAt(const std::string &data, int channels, int rate, int outputRate) {
    // Two bytes per sample and channel: 10 bytes of stereo make 10 / 4 = 2 frames, and the
    // incomplete third is dropped.
    const size_t frames = data.size() / (2 * size_t(std::max(1, channels)));
    std::vector<int16_t> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        // Summed as int, since two samples of 30000 would not fit in 16 bits before the division.
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            const size_t at = 2 * (i * size_t(channels) + size_t(c));
            // The casts through uint8_t stop a signed char from spreading its sign: bytes FE FF
            // give 0xFFFE, which is -2.
            sum += int16_t(uint16_t(uint8_t(data[at])) | uint16_t(uint8_t(data[at + 1]) << 8));
        }
        mono[i] = int16_t(sum / std::max(1, channels));
    }
    if (rate == outputRate)
        return mono;
    Resampler resampler(rate, outputRate);
    if (!resampler.isValid())
        return {};
    auto out = resampler.process(mono.data(), mono.size());
    // The filter's delay: flush it with silence so the end of the file is heard too.
    const std::vector<int16_t> tail(size_t(resampler.delaySamples()) + 1, 0);
    const auto rest = resampler.process(tail.data(), tail.size());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// At 48 kHz, 1500 ms is sample 72000; a negative time counts as 0.
size_t samplesAt(int64_t ms) {
    return size_t(std::max<int64_t>(0, ms) * PlayedFile::kRate / 1000);
}
} // namespace

int64_t Player::nowMs() const {
    auto core = m_core.lock();
    return core ? core->nowMs() : 0;
}

int Player::open(const std::string &path) {
    // WAV or Matroska audio, told apart by the content.
    const auto audio = RecordingFile::read(path);
    // Nothing has been touched yet, so a failed open leaves an earlier file and its playback as
    // they were.
    if (!audio)
        return -1;
    std::shared_ptr<PlayedFile> file;
    if (realSound()) {
        std::string data;
        data.reserve(audio->mono.size() * 2);
        for (const int16_t sample : audio->mono) {
            // Low byte first, the order monoAt() reads.
            data.push_back(char(uint16_t(sample) & 0xFF));
            data.push_back(char(uint16_t(sample) >> 8));
        }
        file = std::make_shared<PlayedFile>(monoAt(data, 1, audio->sampleRate, PlayedFile::kRate));
    }
    // The conversion is done by now, so the earlier file's sound runs on until the new samples are
    // ready. m_file may be null from here on, which start() takes as clock only.
    stopSound();
    m_file = std::move(file);
    m_path = path;
    m_durationMs = audio->durationMs();
    m_hasVideo = audio->hasVideo;
    // The old decoder goes before a new one is opened, because both would feed the same
    // m_videoSource.
    m_video.reset();
    if (m_hasVideo) {
        if (!m_videoSource)
            m_videoSource = VideoPattern::fed("player");
        // The sound plays even when its picture cannot be decoded: the video stays black.
        m_video = VideoTrackDecoder::open(path, m_videoSource);
        if (!m_video) {
            m_videoSource->show(nullptr);
            LoggingService::get()->write("kavodel", LogLevel::Warning, "Player: the recording's video cannot be decoded");
        }
    } else if (m_videoSource) {
        m_videoSource->show(nullptr);
    }
    m_positionMs = 0;
    m_startedAtMs = -1;
    m_state = State::Paused;
    showVideoAt(0);
    return 0;
}

int Player::start() {
    if (m_state == State::Closed)
        return -1;
    if (m_state == State::Playing)
        return 0;
    if (m_file) {
        // Samples continue from the paused position, so this has to come before the file is given
        // to the call or the card.
        m_file->seek(samplesAt(m_positionMs));
        if (m_forCall) {
            auto core = m_core.lock();
            auto call = m_call.lock();
            auto *media = core ? dynamic_cast<MediaEngine *>(&core->engine()) : nullptr;
            if (!media || !call || !media->setPlayedFile(call->callId(), m_file)) {
                LoggingService::get()->write("kavodel", LogLevel::Warning, "Player: the call has no audio stream to play into");
                return -1;
            }
            // Set only after the engine took the file, so stopSound() has something to withdraw.
            // The failing returns here leave the state at Paused.
            m_intoCall = true;
        } else if (auto card = soundCard()) {
            auto playback = card->openDeviceAudio(SoundCard::Play);
            // The samples were resampled to kRate in open() and go out unchanged; a card at
            // another rate would play them at the wrong speed.
            if (!playback || playback->rate() != PlayedFile::kRate) {
                LoggingService::get()->write("kavodel", LogLevel::Warning, "Player: no sound on the card " + card->id());
                return -1;
            }
            // The callback owns its own reference to the file, so the samples live as long as the
            // pump can ask for them.
            m_audio = LocalAudio::start(nullptr, std::move(playback), [file = m_file](const int16_t *, int16_t *toPlay, size_t count) {
                file->take(toPlay, count);
            });
            if (!m_audio)
                return -1;
        } else {
            LoggingService::get()->write("kavodel", LogLevel::Warning, "Player: its card is gone");
            return -1;
        }
    }
    m_startedAtMs = nowMs();
    m_state = State::Playing;
    showVideoAt(m_positionMs);
    return 0;
}

int Player::pause() {
    if (m_state == State::Closed)
        return -1;
    if (m_state == State::Playing) {
        // Read before stopSound(): afterwards soundRuns() is false and the position would come
        // from the clock, not from the samples played.
        m_positionMs = getCurrentPosition();
        stopSound();
        m_startedAtMs = -1;
        m_state = State::Paused;
        showVideoAt(m_positionMs);
    }
    return 0;
}

int Player::seek(int timeMs) {
    // Both ends are accepted: in a 5000 ms file, 0 and 5000 are valid and 5001 gives -1.
    if (m_state == State::Closed || timeMs < 0 || timeMs > m_durationMs)
        return -1;
    m_positionMs = timeMs;
    showVideoAt(timeMs);
    if (soundRuns()) {
        // The sound moves the position itself: restart it from the new one.
        stopSound();
        // start() returns at once for a player in Playing, so the state has to drop to Paused for
        // the sound to be set up again. If that fails, the seek returns -1 with the player paused
        // at the new position.
        m_state = State::Paused;
        return start();
    }
    // On the clock alone, the elapsed time has to count from now, or the time already played would
    // be added to the new position.
    if (m_state == State::Playing)
        m_startedAtMs = nowMs();
    return 0;
}

void Player::close() {
    stopSound();
    m_video.reset();
    // The source object outlives close() so that whoever draws it can keep it for the next file;
    // only its picture is cleared.
    if (m_videoSource)
        m_videoSource->show(nullptr);
    m_hasVideo = false;
    m_file.reset();
    m_state = State::Closed;
    m_path.clear();
    m_durationMs = 0;
    m_positionMs = 0;
    m_startedAtMs = -1;
}

// With sound, 72000 samples handed over at 48 kHz give 1500 ms. On the clock, a start from 2000 ms
// at time 10000 gives 2500 ms at time 10500. Both are capped at the duration.
int Player::getCurrentPosition() const {
    if (m_state != State::Playing)
        return int(m_positionMs);
    if (soundRuns() && m_file)
        return int(std::min<int64_t>(m_durationMs, int64_t(m_file->position()) * 1000 / PlayedFile::kRate));
    return int(std::min(m_durationMs, m_positionMs + (nowMs() - m_startedAtMs)));
}

void Player::addListener(const std::shared_ptr<PlayerListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Player::removeListener(const std::shared_ptr<PlayerListener> &listener) {
    m_listeners.remove(listener);
}

void Player::tick(int64_t now) {
    if (m_state != State::Playing)
        return;
    showVideoAt(getCurrentPosition());
    // Heard, the end is when the last sample was handed over; otherwise the clock says.
    if (soundRuns() && m_file ? !m_file->ended() : m_positionMs + (now - m_startedAtMs) < m_durationMs)
        return;
    // State and position are settled before the report is posted, so a listener finds the player
    // paused at its end and may seek and start again from the callback.
    stopSound();
    m_positionMs = m_durationMs;
    m_startedAtMs = -1;
    m_state = State::Paused;
    showVideoAt(m_durationMs);
    auto core = m_core.lock();
    if (!core)
        return;
    auto self = selfAs<Player>();
    // The strong reference keeps the player alive until its listeners have been told. The loop
    // runs over a copy because a callback may add or remove listeners; the lookup skips those
    // removed meanwhile.
    core->post([self]() {
        for (const auto &listener : std::list(self->m_listeners))
            if (std::find(self->m_listeners.begin(), self->m_listeners.end(), listener) != self->m_listeners.end())
                listener->onEofReached(self);
    });
}

} // namespace tavrel
