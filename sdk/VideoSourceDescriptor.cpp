/*
 * Keeps the two forms of a screen, window or area source in step: either setter fills both the
 * index and the handle, so both getters answer whichever one was called.
 */
#include "sdk/VideoSourceDescriptor.h"

namespace tavrel {

std::shared_ptr<VideoSourceDescriptor> VideoSourceDescriptor::create() {
    return std::shared_ptr<VideoSourceDescriptor>(new VideoSourceDescriptor());
}

std::shared_ptr<VideoSourceDescriptor> VideoSourceDescriptor::clone() const {
    return std::shared_ptr<VideoSourceDescriptor>(new VideoSourceDescriptor(*this));
}

void VideoSourceDescriptor::setScreenSharing(VideoSourceScreenSharingType type, int source) {
    m_type = type;
    m_source = source;
    // A negative index is kept in m_source but gives a null handle, the same handle as screen 0;
    // only getScreenSharing() tells them apart.
    m_handle = source < 0 ? 0 : intptr_t(source);
    m_kind = Type::ScreenSharing;
}

void VideoSourceDescriptor::setScreenSharing(VideoSourceScreenSharingType type, void *handle) {
    m_type = type;
    m_handle = reinterpret_cast<intptr_t>(handle);
    // On a 64-bit system the handle 0x100000005 reads back as index 5, while
    // getScreenSharingHandle() still returns it whole.
    m_source = int(uint32_t(uintptr_t(m_handle))); // the low 32 bits, as the index readers keep them
    m_kind = Type::ScreenSharing;
}

} // namespace tavrel
