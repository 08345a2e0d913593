/*
 * Allocates default parameters with new, since std::make_shared cannot reach the private
 * constructor.
 */
#include "sdk/ConferenceParams.h"

namespace tavrel {

std::shared_ptr<ConferenceParams> ConferenceParams::create() {
    return std::shared_ptr<ConferenceParams>(new ConferenceParams());
}

} // namespace tavrel
