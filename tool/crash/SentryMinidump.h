// Cuts a crash dump down to the streams crash analysis needs, with a scrubbed stack of the
// crashing thread only when the known secrets are primed; pure apart from that list, any thread.
#pragma once

#include <QByteArray>

class SentryMinidump {
public:
    // Rewrites the dump in place and returns true; false, with the buffer untouched, for a
    // malformed dump or one outside the size limits.
    static bool scrub(QByteArray &dump);
};
