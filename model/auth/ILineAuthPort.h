// What the line authentication flow needs of the SDK for one request; SDK thread.
#pragma once

#include "model/auth/LineAuthDecision.h"
#include "model/auth/LineSecretBroker.h"

#include <QString>

class ILineAuthPort {
public:
    virtual ~ILineAuthPort() = default;
    virtual bool callActive() const = 0;
    // kind is Password or Ha1: the secret becomes that of the request's authentication data
    // (the other one cleared) and the SDK retries with it.
    virtual void installSecret(LineSecretBroker::Kind kind, const QString &secret) = 0;
    virtual void refreshLineRegister() = 0;
    // Asks the user for the line's password; the answer comes back on its own path.
    virtual void promptPassword() = 0;
    // Sees every decision round.
    virtual void decided(const LineAuthDecision &decision) { Q_UNUSED(decision) }
};
