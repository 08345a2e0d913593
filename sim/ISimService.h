// One group of endpoints of the simulator; answers the requests whose path it owns.
#pragma once

#include "sim/SimAnswer.h"
#include "sim/SimRequest.h"

#include <optional>

namespace sim {

class ISimService {
public:
    virtual ~ISimService() = default;
    // nullopt when the path is not one of this service's.
    virtual std::optional<SimAnswer> handle(const SimRequest &request) = 0;
};

} // namespace sim
