// The portal user's numbers, lines and balance as the portal client delivers them; plain values.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace quillet::platform {

enum class Reputation { Unknown = 0, Good = 1, Neutral = 2, Flagged = 3 };

struct PlatformNumber {
    QString e164; // never empty in a delivered list
    QString label;
    Reputation reputation = Reputation::Unknown;
    QString reputationText; // exactly as received
};

struct PlatformLine {
    QString id; // never empty in a delivered list
    QString label;
    QString sipUser;
    QString sipDomain;
    QString status;
};

struct PlatformBalance {
    qint64 amountMinor = 0; // in the currency's minor unit
    QString currency;       // never empty in a delivered balance
};

} // namespace quillet::platform

Q_DECLARE_METATYPE(quillet::platform::PlatformNumber)
Q_DECLARE_METATYPE(quillet::platform::PlatformLine)
Q_DECLARE_METATYPE(quillet::platform::PlatformBalance)
