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
}

} // namespace tavrel
