// What this user agent supports, as it tells its peers (Allow, Accept, Supported) and the
// check of a request's Require against it; SDK thread.
#pragma once

#include "sdk/engine/SipMessage.h"

#include <string>
#include <vector>

namespace tavrel {

namespace SipCapabilities {
// The methods we take (RFC 3261 section 20.5). REFER is not among them: a transfer asked by
// the far end is not followed, and a REFER is answered 405 (methodNotAllowed); the REFERs we
// send, and the NOTIFYs of their progress, are not affected.
inline constexpr const char *kAllow = "INVITE, ACK, CANCEL, BYE, UPDATE, INFO, NOTIFY, MESSAGE, OPTIONS";
// The bodies we read.
inline constexpr const char *kAccept =
    "application/sdp, message/sipfrag, application/dtmf-relay, application/simple-message-summary, text/plain";
// The option tags we implement: none (no reliable provisional answers, session timers or
// Replaces of our own).
inline constexpr const char *kSupported = "";

// The option tags of the request's Require (and Proxy-Require) that we do not implement; a
// request naming any is refused 420 with them in Unsupported (section 8.2.2.3). ACK and
// CANCEL are never refused for it.
std::vector<std::string> unsupported(const SipMessage &request);
// The 420 for such a request.
SipMessage badExtension(const SipMessage &request, const std::vector<std::string> &tags, const std::string &toTag);
// The 405 to a method we know and do not take, with the Allow it must carry (section 21.4.6).
SipMessage methodNotAllowed(const SipMessage &request, const std::string &toTag);
// The 200 to an OPTIONS (section 11.2): Allow, Accept and Supported.
SipMessage optionsAnswer(const SipMessage &request, const std::string &toTag);
} // namespace SipCapabilities

} // namespace tavrel
