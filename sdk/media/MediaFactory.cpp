/*
 * Turns a raw kind number into a filter without a card, checking it before the cast.
 */
#include "sdk/media/MediaFactory.h"

namespace tavrel {

std::unique_ptr<MediaFilter> MediaFactory::createFilter(int kind) const {
    if (kind != MediaFilter::Resampler && kind != MediaFilter::Volume)
        return nullptr;
    return std::make_unique<MediaFilter>(MediaFilter::Kind(kind));
}

} // namespace tavrel
