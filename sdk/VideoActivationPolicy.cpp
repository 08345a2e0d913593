/*
 * Makes and copies policies through shared pointers; plain new is used because std::make_shared
 * cannot reach the private default constructor.
 */
#include "sdk/VideoActivationPolicy.h"

namespace tavrel {

std::shared_ptr<VideoActivationPolicy> VideoActivationPolicy::create() {
    return std::shared_ptr<VideoActivationPolicy>(new VideoActivationPolicy());
}

std::shared_ptr<VideoActivationPolicy> VideoActivationPolicy::clone() const {
    return std::shared_ptr<VideoActivationPolicy>(new VideoActivationPolicy(*this));
}

} // namespace tavrel
