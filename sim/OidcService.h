// An OpenID Connect provider for the phone's browser sign-in: discovery, an authorization
// endpoint that consents at once and redirects to the loopback listener, the token endpoint
// (authorization code and refresh token grants) and the signing keys, under /oidc.
#pragma once

#include "sim/ISimService.h"

#include <QJsonObject>

namespace sim {

class PlatformSim;

class OidcService : public ISimService {
public:
    explicit OidcService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

    static constexpr int kTokenLifetimeSecs = 3600;
    // A compact JWS (EdDSA) over the claims, signed with the simulator's key.
    QByteArray makeJwt(const QJsonObject &claims) const;

private:
    SimAnswer discovery(const SimRequest &request);
    SimAnswer authorize(const SimRequest &request);
    SimAnswer token(const SimRequest &request);
    SimAnswer keys(const SimRequest &request);
    SimAnswer issueTokens(const QString &clientId, const QString &scope);

    PlatformSim &m_sim;
};

} // namespace sim
