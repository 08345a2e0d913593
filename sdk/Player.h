// Plays a WAV or Matroska file to a sound card or into a call, with pause, seek and end-of-file, and shows a recording's video; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class Call;
class Core;
class LocalAudio;
class PlayedFile;
class PlayerListener;
class SoundCard;
class VideoPattern;
class VideoTrackDecoder;

// The position moves with the core's clock while playing; reaching the end pauses the
// player at the end and reports onEofReached from the next Core::iterate(). On a sound
// server's card, or into a call of the real engine, the file is heard: its samples go to the
// card (or are mixed into what the call sends) while playing, and the position is what was
// handed over.
class Player : public Object {
public:
    enum class State { Closed = 0, Paused = 1, Playing = 2 };

    // A player of the core to the sound card of the id (empty: the default output).
    static std::shared_ptr<Player> createLocal(const std::shared_ptr<Core> &core, const std::string &cardId);
    // The file player of a call: it plays into the call.
    static std::shared_ptr<Player> createForCall(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call);
    ~Player() override;

    // 0, or -1 when the file cannot be read as PCM WAV or Matroska audio, whatever its name
    // (the player stays closed).
    int open(const std::string &path);
    // 0, or -1 when closed. Playing from the end restarts nothing: seek first.
    int start();
    int pause();
    // 0, or -1 when closed or the position is outside the file.
    int seek(int timeMs);
    void close();
    State getState() const { return m_state; }
    // Milliseconds.
    int getDuration() const { return int(m_durationMs); }
    int getCurrentPosition() const;
    std::string getFile() const { return m_path; }
    std::string getSoundCardId() const { return m_cardId; }
    std::shared_ptr<Call> getCall() const { return m_call.lock(); }
    bool isForCall() const { return m_forCall; }
    // Whether the open file has a video track.
    bool getIsVideoAvailable() const { return m_hasVideo; }
    // The open file's video as the video items draw a call's: a fed source showing the picture
    // due at the position, decoded on a thread of its own (null without a video track). The same
    // source across files, black while closed; a stream that cannot be decoded further keeps
    // its last picture while the sound plays on.
    std::shared_ptr<VideoPattern> getVideoSource() const;
    // Pictures decoded from the open file's video so far (0 without one), and whether its
    // decoding stopped on a corrupt or oversized picture.
    uint64_t getDecodedVideoFrames() const;
    bool isVideoStopped() const;

    // The engines draw into no window id: the picture comes through getVideoSource().
    void *createWindowId() { return nullptr; }
    void setWindowId(void *) {}

    void addListener(const std::shared_ptr<PlayerListener> &listener);
    void removeListener(const std::shared_ptr<PlayerListener> &listener);

    // Called by the core on each iteration.
    void tick(int64_t nowMs);

private:
    Player() = default;
    int64_t nowMs() const;
    // The card that plays the file aloud, or null (simulated card, call player).
    std::shared_ptr<SoundCard> soundCard() const;
    // Whether the file is heard: on a sound server's card, or in a call of an engine with real media.
    bool realSound() const;
    bool soundRuns() const { return m_audio || m_intoCall; }
    void stopSound();
    // The video follows the position: at open, start, pause, seek, each tick and the end.
    void showVideoAt(int64_t positionMs);

    std::weak_ptr<Core> m_core;
    std::weak_ptr<Call> m_call;
    bool m_forCall = false;
    std::string m_cardId;
    std::string m_path;
    State m_state = State::Closed;
    int64_t m_durationMs = 0;
    bool m_hasVideo = false;
    int64_t m_positionMs = 0;       // position when last paused or started
    int64_t m_startedAtMs = -1;     // clock when started, -1 when not playing
    std::list<std::shared_ptr<PlayerListener>> m_listeners;

    // Real sound: the file at 48 kHz mono, played by a card's pump or into the call's stream.
    std::shared_ptr<PlayedFile> m_file;
    std::unique_ptr<LocalAudio> m_audio;
    bool m_intoCall = false;

    std::shared_ptr<VideoPattern> m_videoSource;
    std::unique_ptr<VideoTrackDecoder> m_video;
};

} // namespace tavrel
