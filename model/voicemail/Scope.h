// One campaign of one account, the place where drop messages live and outcomes are journalled; SDK thread.
#pragma once

#include <QString>

namespace Voicemail {

struct Scope {
    QString accountKey;     // 64 lower-case hex digits supplied by the service
    QString organizationId;
    QString campaignId;

    // All three fields are identifiers.
    bool valid() const;
    // SHA-256 (lower-case hex) of the compact JSON array of the three fields; empty when not valid.
    // Used as the scope's directory name, so it depends on the field values only.
    QString key() const;
};

} // namespace Voicemail
