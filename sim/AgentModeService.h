// Agent mode: the session check, coaching cues, availability, and per call the script, the
// state and the tag: /api/me, /api/coaching/..., /api/agent/calls/{id}/{script,state,tag}.
#pragma once

#include "sim/ISimService.h"

namespace sim {

class PlatformSim;

class AgentModeService : public ISimService {
public:
    explicit AgentModeService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

private:
    SimAnswer me(const SimRequest &request);
    SimAnswer cues(const SimRequest &request);
    SimAnswer presence(const SimRequest &request);
    SimAnswer script(const SimRequest &request, const QString &callId);
    SimAnswer state(const SimRequest &request, const QString &callId);
    SimAnswer tag(const SimRequest &request, const QString &callId);

    PlatformSim &m_sim;
};

} // namespace sim
