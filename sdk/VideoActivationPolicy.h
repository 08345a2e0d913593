// Whether video starts by itself on incoming and outgoing calls, and in which direction; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/Object.h"

#include <memory>

namespace tavrel {

// A value object: the core hands out a copy (Core::getVideoActivationPolicy), and a change
// takes effect only when the copy is given back (Core::setVideoActivationPolicy).
class VideoActivationPolicy : public Object {
public:
    static std::shared_ptr<VideoActivationPolicy> create();
    std::shared_ptr<VideoActivationPolicy> clone() const;

    // Video offered by the caller is accepted without asking.
    bool getAutomaticallyAccept() const { return m_accept; }
    void setAutomaticallyAccept(bool accept) { m_accept = accept; }
    // Outgoing calls offer video from the start.
    bool getAutomaticallyInitiate() const { return m_initiate; }
    void setAutomaticallyInitiate(bool initiate) { m_initiate = initiate; }
    // The direction an automatically accepted video stream gets.
    MediaDirection getAutomaticallyAcceptDirection() const { return m_acceptDirection; }
    void setAutomaticallyAcceptDirection(MediaDirection direction) { m_acceptDirection = direction; }

private:
    VideoActivationPolicy() = default;
    bool m_accept = false;
    bool m_initiate = false;
    MediaDirection m_acceptDirection = MediaDirection::SendRecv;
};

} // namespace tavrel
