// Edge-server service: matches the account endpoint to a provisioned edge; SDK thread.
// Minimal placeholder: nothing is provisioned, so no pin is ever expected. The edge-server
// issue replaces it.
#pragma once

#include "sdk/Core.h"

#include <memory>

class EdgeService {
public:
    static void prepareTlsPinState(const std::shared_ptr<tavrel::Core> &core);
};
