/*
 * Drops log lines from other domains and feeds the rest, level ignored, to the tracker within the
 * logging call itself.
 */
#include "AuthChallengeLogListener.h"

#include "model/auth/AuthChallengeTracker.h"
#include "tool/Utils.h"

namespace {
// The SIP stack's log domain; exact, case-sensitive.
constexpr const char *SipStackDomain = "mirello";
} // namespace

void AuthChallengeLogListener::onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &,
                                                   const std::string &domain, tavrel::LogLevel,
                                                   const std::string &message) {
    if (!m_tracker || domain != SipStackDomain)
        return;
    // Converted only after the filter, so lines of other domains cost one string comparison.
    m_tracker->feed(Utils::coreStringToAppString(message));
}
