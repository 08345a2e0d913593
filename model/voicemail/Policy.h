// The signed-in user's voicemail-drop permissions: who may use and who may manage drop messages; SDK thread.
#pragma once

#include "Scope.h"

#include <QString>
#include <QStringList>

namespace Voicemail {

struct Policy {
    bool enabled = false;
    QString organizationId;
    QStringList campaignIds;  // configuration order
    QString management;       // "agents" or "managers"
    QString role;             // "agent", "team_lead" or "supervisor"
    bool roleForAccount = false; // the role was reported for the current default account

    // One to 128 ASCII letters, digits, '_' or '-', matched unchanged.
    static bool identifier(const QString &value);
    // manage false: use and select the scope's messages; true: record, import and delete them.
    bool allows(const Scope &scope, bool manage) const;
};

} // namespace Voicemail
