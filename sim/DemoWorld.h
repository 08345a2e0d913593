// The demo call centre: a supervisor, a team lead, two agents, outcomes, a do-not-call number,
// voicemails, voices, a portal account, an OIDC client, two edges and a stable release.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>

namespace sim {

class DemoWorld {
public:
    // Its stamps (last calls, callbacks, voicemails, cues) are relative to today (UTC): what
    // happened "yesterday" in the demo happened yesterday.
    static QJsonObject json(const QDate &today = QDateTime::currentDateTimeUtc().date());
};

} // namespace sim
