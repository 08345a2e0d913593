// The SIP/RTP tunnel's enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// Enumerations only: the engines carry SIP and RTP directly and hold no tunnel.
class Tunnel : public Object {
public:
    enum class Mode { Disable = 0, Enable = 1, Auto = 2 };
};

} // namespace tavrel
