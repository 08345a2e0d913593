// One agent of the supervisor console's team list, as the platform reports it; a plain value.
#pragma once

#include <QString>

namespace quillet::platform {

struct PhoneAgent {
    QString id;
    QString displayName;
    // Free text from the console ("available", "on call", ...).
    QString state;
    bool eligible = false;
};

} // namespace quillet::platform
