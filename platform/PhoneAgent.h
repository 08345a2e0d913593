// One agent of the supervisor console's team list, as the platform reports it; a plain value.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace quillet::platform {

struct PhoneAgent {
    // Never empty in a list that is emitted.
    QString id;
    QString displayName;
    // Free text from the console ("available", "on call", ...), passed on as received.
    QString state;
    bool eligible = false;
};

} // namespace quillet::platform

Q_DECLARE_METATYPE(quillet::platform::PhoneAgent)
