// What a recorder is to write: the file format and the video codec (none: audio only); any thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// Made by Core::createRecorderParams. The file's name still decides its container on
// writing: ".mka" and ".mkv" are Matroska, anything else WAV.
class RecorderParams : public Object {
public:
    static std::shared_ptr<RecorderParams> create() { return std::shared_ptr<RecorderParams>(new RecorderParams()); }

    void setFileFormat(MediaFileFormat format) { m_fileFormat = format; }
    MediaFileFormat getFileFormat() const { return m_fileFormat; }
    // Empty: no video track. This engine records no video whatever the codec.
    void setVideoCodec(const std::string &codec) { m_videoCodec = codec; }
    std::string getVideoCodec() const { return m_videoCodec; }

private:
    RecorderParams() = default;
    MediaFileFormat m_fileFormat = MediaFileFormat::Wav;
    std::string m_videoCodec;
};

} // namespace tavrel
