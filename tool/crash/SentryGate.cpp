#include "SentryGate.h"

// The built-in endpoint itself (SentryGate::compiledDsn) is read in SentryBuiltInDsn.cpp, a file
// of its own, so that a test program can link an endpoint of its own in its place.
bool SentryGate::reportingEnabled(const QString &dsn, bool consent) {
    return consent && compiledDsnPresent(dsn);
}

bool SentryGate::compiledDsnPresent(const QString &dsn) {
    return !dsn.trimmed().isEmpty();
}

bool SentryGate::compiledDsnPresent() {
    return compiledDsnPresent(compiledDsn());
}

bool SentryGate::activate(const QString &dsn, bool consent, Init init, void *userData) {
    if (!reportingEnabled(dsn, consent) || !init)
        return false;
    return init(dsn.trimmed().toUtf8(), userData);
}
