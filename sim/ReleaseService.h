// The edge-list web server and the update server: /phone/edges.json, /phone/edges.json.sig,
// /phone/{channel}/latest.json (signed envelope) and /phone/packages/{file}.
#pragma once

#include "sim/ISimService.h"

namespace sim {

class PlatformSim;

class ReleaseService : public ISimService {
public:
    explicit ReleaseService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

private:
    PlatformSim &m_sim;
};

} // namespace sim
