// The SDK's the SIP/RTP tunnel: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class Tunnel : public Object {
public:
    enum class Mode { Disable = 0, Enable = 1, Auto = 2 };
};

} // namespace tavrel
