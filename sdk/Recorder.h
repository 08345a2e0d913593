// Records the sound of a capture device into a WAV or Matroska audio file; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class MediaRecorder;
class RecorderParams;
class SoundCard;
class Clock;

// Made by Core::createRecorder over the core's current input device.
class Recorder : public Object {
public:
    enum class State { Closed = 0, Paused = 1, Running = 2 };

    static std::shared_ptr<Recorder> create(const std::shared_ptr<SoundCard> &card, const std::shared_ptr<Clock> &clock);
    ~Recorder() override;

    // 0, or -1 without a capture device or when the file cannot be written. The name decides
    // the container: ".mka" and ".mkv" are Matroska (Opus), any other WAV.
    int open(const std::string &file);
    int start();
    int pause();
    // Stops and writes the file.
    void close();
    State getState() const;
    // Milliseconds recorded.
    int getDuration() const;
    std::string getFile() const { return m_file; }
    // The capture card's level in dB.
    float getCaptureVolume() const;
    std::shared_ptr<const RecorderParams> getParams() const { return m_params; }
    void setParams(const std::shared_ptr<const RecorderParams> &params) { m_params = params; }

private:
    Recorder() = default;
    std::unique_ptr<MediaRecorder> m_recorder;
    std::string m_file;
    std::shared_ptr<const RecorderParams> m_params;
};

} // namespace tavrel
