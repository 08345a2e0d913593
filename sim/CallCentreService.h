// The call-centre data around a call: pre-dial context, the after-call context and outcomes,
// the agent's statistics and line details: /api/phone/v1/context, /api/agent/calls/{id}/context,
// /api/phone/v1/calls/{id}/outcome, /api/phone/v1/me/stats, /api/phone/v1/me/line.
#pragma once

#include "sim/ISimService.h"

namespace sim {

class PlatformSim;

class CallCentreService : public ISimService {
public:
    explicit CallCentreService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

    // The entity tag the pre-dial context of this body carries.
    static QByteArray entityTag(const QByteArray &body);

private:
    SimAnswer preDial(const SimRequest &request);
    SimAnswer callContext(const SimRequest &request, const QString &callId);
    SimAnswer outcome(const SimRequest &request, const QString &callId);
    SimAnswer stats(const SimRequest &request);
    SimAnswer line(const SimRequest &request);

    PlatformSim &m_sim;
};

} // namespace sim
