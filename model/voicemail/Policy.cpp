#include "Policy.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Voicemail {

bool Policy::identifier(const QString &value) {
    // Anchored to the very end: "$" alone would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_-]{1,128}"_s));
    return pattern.match(value).hasMatch();
}

bool Policy::allows(const Scope &scope, bool manage) const {
    if (!enabled || !roleForAccount || !scope.valid())
        return false;
    if (scope.organizationId != organizationId)
        return false;
    if (campaignIds.isEmpty() || campaignIds.size() > 128 || !campaignIds.contains(scope.campaignId))
        return false;
    if (management != u"agents"_s && management != u"managers"_s)
        return false;
    for (const QString &campaign : campaignIds)
        if (!identifier(campaign)) // one bad entry means the provisioning cannot be trusted
            return false;
    const bool managerRole = role == u"team_lead"_s || role == u"supervisor"_s;
    if (!managerRole && role != u"agent"_s)
        return false;
    if (!manage)
        return true;
    return management == u"agents"_s || managerRole;
}

} // namespace Voicemail
