#include "SentryGate.h"

#include <QString>

// The built-in endpoint itself (SentryGate::compiledDsn) is read in SentryBuiltInDsn.cpp, a file
// of its own, so that a test program can link an endpoint of its own in its place.
bool SentryGate::compiledDsnPresent() {
    return !compiledDsn().isEmpty();
}
