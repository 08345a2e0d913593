#include "SentryGate.h"

#include <QString>

// The endpoint is given at build time; builds without one never report crashes.
#ifndef RURU_SENTRY_DSN
#define RURU_SENTRY_DSN ""
#endif

bool SentryGate::compiledDsnPresent() {
    return !compiledDsn().isEmpty();
}

QString SentryGate::compiledDsn() {
    return QString::fromUtf8(RURU_SENTRY_DSN).trimmed();
}
