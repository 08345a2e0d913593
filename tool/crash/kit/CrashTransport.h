// Carries one report envelope to the crash-report service; called on the kit's sender thread.
#pragma once

#include <QByteArray>

class CrashTransport {
public:
    virtual ~CrashTransport() = default;
    // Blocks until the service took the envelope (true) or the attempt failed (false).
    virtual bool send(const QByteArray &envelope) = 0;
};

// Makes the transport that replaces the kit's own HTTPS one; may return null (the kit's own is
// kept then). The kit owns what it returns.
using CrashTransportFactory = CrashTransport *(*)(void *userData);
