// Answers the SDK's authentication requests for SIP lines and reacts to their registrations:
// takes the challenge from the tracker, asks the broker, and installs the stored secret, asks
// the user, or does nothing; SDK thread, state kept in the broker and the tracker.
#pragma once

#include "model/auth/LineAuthRequest.h"

#include <QString>

class AuthChallengeTracker;
class ILineAuthPort;
class LineSecretBroker;
class SecureKeyStore;

class LineAuthFlow {
public:
    enum Outcome { Installed = 0, Prompted = 1, Stopped = 2 };

    LineAuthFlow(LineSecretBroker &broker, AuthChallengeTracker &tracker);

    int onAuthenticationRequested(const LineAuthRequest &request, ILineAuthPort &port, SecureKeyStore &store);
    // A REGISTER refused as Unauthorized: works through the pending REGISTER challenges of the
    // request's user and realm; nothing (no prompt) when none is pending.
    void onRegistrationUnauthorized(const LineAuthRequest &request, ILineAuthPort &port, SecureKeyStore &store);
    // One decision, synchronous: Installed (plus a registration refresh when asked), Prompted
    // or Stopped.
    int decide(const LineAuthRequest &request, bool registration, ILineAuthPort &port, SecureKeyStore &store);

    void onRegistrationOk(const QString &lineKey, const QString &username, const QString &realm);
    // The generation to hand back to onForbiddenGraceExpired once the grace period is over.
    quint64 onRegistrationForbidden(const QString &lineKey) const;
    // Wipes the line's secret (true) only when its credentials did not change meanwhile, the
    // account still exists and no call is active.
    bool onForbiddenGraceExpired(const QString &lineKey, quint64 generation, bool accountExists, bool callActive,
                                 SecureKeyStore &store);

private:
    LineSecretBroker &m_broker;
    AuthChallengeTracker &m_tracker;
};
