// Records the sound of a capture device into a WAV file; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class MediaRecorder;
class SoundCard;
class Clock;

// Made by Core::createRecorder over the core's current input device.
class Recorder : public Object {
public:
    enum class State { Closed = 0, Paused = 1, Running = 2 };

    static std::shared_ptr<Recorder> create(const std::shared_ptr<SoundCard> &card, const std::shared_ptr<Clock> &clock);
    ~Recorder() override;

    // 0, or -1 without a capture device or when the file cannot be written.
    int open(const std::string &file);
    int start();
    int pause();
    // Stops and writes the file.
    void close();
    State getState() const;
    // Milliseconds recorded.
    int getDuration() const;
    std::string getFile() const { return m_file; }

private:
    Recorder() = default;
    std::unique_ptr<MediaRecorder> m_recorder;
    std::string m_file;
};

} // namespace tavrel
