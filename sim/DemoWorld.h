// The demo call centre: a supervisor, a team lead, two agents, outcomes, a do-not-call number,
// voicemails, voices, a portal account, an OIDC client, two edges and a stable release.
#pragma once

#include <QJsonObject>

namespace sim {

class DemoWorld {
public:
    static QJsonObject json();
};

} // namespace sim
