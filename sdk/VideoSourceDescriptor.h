// What a call's video stream sends instead of the camera: a screen, a window or an area; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Object.h"

#include <cstdint>
#include <memory>

namespace tavrel {

// A value object: Call::setVideoSource keeps its own copy. A new descriptor names no source
// (getScreenSharing() is -1, getType() is Unknown).
class VideoSourceDescriptor : public Object {
public:
    // What the descriptor captures; ScreenSharing once a screen, window or area is set.
    enum class Type { Unknown = 0, Camera = 1, Call = 2, Image = 3, ScreenSharing = 4 };

    static std::shared_ptr<VideoSourceDescriptor> create();
    std::shared_ptr<VideoSourceDescriptor> clone() const;

    // source: the screen index for Display, the window's id for Window, the area's id for Area.
    void setScreenSharing(VideoSourceScreenSharingType type, int source);
    // The same with the platform's pointer-sized handle: for Display the screen index itself
    // (screen 0 is the null handle), for Window the X11 window id.
    void setScreenSharing(VideoSourceScreenSharingType type, void *handle);
    void *getScreenSharingHandle() const { return reinterpret_cast<void *>(m_handle); }
    Type getType() const { return m_kind; }
    VideoSourceScreenSharingType getScreenSharingType() const { return m_type; }
    int getScreenSharing() const { return m_source; }

private:
    VideoSourceDescriptor() = default;
    VideoSourceScreenSharingType m_type = VideoSourceScreenSharingType::Display;
    int m_source = -1;
    intptr_t m_handle = 0;
    Type m_kind = Type::Unknown;
};

} // namespace tavrel
