// Whether this build carries a crash-report endpoint; any thread.
#pragma once

#include <QString>

class SentryGate {
public:
    // True when the built-in crash-report DSN is non-empty after trimming.
    static bool compiledDsnPresent();
    // The built-in crash-report DSN (a build setting), trimmed; empty when the build has none.
    static QString compiledDsn();
};
