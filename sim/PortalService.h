// The portal's account API: sign-in with an optional one-time code, renewal, sign-out and the
// account data: /api/v1/auth/{login,totp,refresh,logout}, /api/v1/me/{numbers,lines,balance}.
#pragma once

#include "sim/ISimService.h"

namespace sim {

class PlatformSim;

class PortalService : public ISimService {
public:
    explicit PortalService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

    static constexpr int kAccessLifetimeSecs = 900;
    static constexpr int kChallengeLifetimeSecs = 300;

private:
    SimAnswer login(const SimRequest &request);
    SimAnswer totp(const SimRequest &request);
    SimAnswer refresh(const SimRequest &request);
    SimAnswer logout(const SimRequest &request);
    SimAnswer account(const SimRequest &request, const QString &what);
    SimAnswer tokens(const QString &user);

    PlatformSim &m_sim;
};

} // namespace sim
