// Common base of the SDK's listener interfaces; called in the SDK thread.
#pragma once

namespace tavrel {

class Listener {
public:
    virtual ~Listener() = default;
};

} // namespace tavrel
