// Role proof and platform session, the team list and supervision targets:
// /api/phone/challenge, /api/phone/session, /api/phone/agents, /api/phone/supervision.
#pragma once

#include "sim/ISimService.h"

#include <QByteArray>
#include <QString>

namespace sim {

class PlatformSim;

class RoleService : public ISimService {
public:
    explicit RoleService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

    // The answer the phone must give: hex SHA-256 of (hex SHA-256 of user:realm:password)
    // followed by ":" nonce ":" cnonce.
    static QByteArray expectedResponse(const QString &user, const QString &realm, const QByteArray &password,
                                       const QByteArray &nonce, const QByteArray &cnonce);

private:
    SimAnswer challenge(const SimRequest &request);
    SimAnswer session(const SimRequest &request);
    SimAnswer agents(const SimRequest &request);
    SimAnswer supervision(const SimRequest &request);

    PlatformSim &m_sim;
};

} // namespace sim
