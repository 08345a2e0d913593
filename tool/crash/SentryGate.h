// Whether this build carries a crash-report endpoint; any thread.
#pragma once

class SentryGate {
public:
    // True when the built-in crash-report DSN is non-empty after trimming.
    static bool compiledDsnPresent();
};
