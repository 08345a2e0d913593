// What a call's video stream sends instead of the camera: a screen, a window or an area; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Object.h"

#include <memory>

namespace tavrel {

// A value object: Call::setVideoSource keeps its own copy. A new descriptor names no source
// (getScreenSharing() is -1).
class VideoSourceDescriptor : public Object {
public:
    static std::shared_ptr<VideoSourceDescriptor> create();
    std::shared_ptr<VideoSourceDescriptor> clone() const;

    // source: the screen index for Display, the window's id for Window, the area's id for Area.
    void setScreenSharing(VideoSourceScreenSharingType type, int source);
    VideoSourceScreenSharingType getScreenSharingType() const { return m_type; }
    int getScreenSharing() const { return m_source; }

private:
    VideoSourceDescriptor() = default;
    VideoSourceScreenSharingType m_type = VideoSourceScreenSharingType::Display;
    int m_source = -1;
};

} // namespace tavrel
