// Hands the SIP stack's log lines to the challenge tracker, which reads the nonces of the 401/407
// challenges from them; called in the thread that writes the line (the SDK thread for the SIP
// stack's lines).
#pragma once

#include "sdk/LoggingServiceListener.h"

class AuthChallengeTracker;

class AuthChallengeLogListener : public tavrel::LoggingServiceListener {
public:
    // The tracker is not owned and must outlive the listener's registration; null makes the
    // listener do nothing.
    explicit AuthChallengeLogListener(AuthChallengeTracker *tracker) : m_tracker(tracker) {}

    // Lines of the domain "mirello" only, of every level.
    void onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &service, const std::string &domain,
                             tavrel::LogLevel level, const std::string &message) override;

private:
    AuthChallengeTracker *m_tracker = nullptr;
};
