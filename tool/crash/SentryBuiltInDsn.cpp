// The crash-report endpoint this build was given; builds without one never report crashes.
#include "SentryGate.h"

#include <QString>

#ifndef RURU_SENTRY_DSN
#define RURU_SENTRY_DSN ""
#endif

QString SentryGate::compiledDsn() {
    return QString::fromUtf8(RURU_SENTRY_DSN).trimmed();
}
