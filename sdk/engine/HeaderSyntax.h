// Whether the start line and the address and Via headers of a request follow RFC 3261's
// grammar (section 25.1) where a defect would be read as something else; any thread.
#pragma once

#include "sdk/engine/SipMessage.h"

#include <string>

namespace tavrel {

// What is malformed in the request, as the reason phrase of the 400 that refuses it (RFC 4475
// section 3.1.2 has each as a torture case); empty when none of it is:
// - a Request-URI whose scheme is no token followed by ':' (a URI in angle brackets);
// - a Via value that is empty, or a Via parameter that is (";;,;,,");
// - a From or To whose display name is an unterminated quoted string, or an unquoted one that
//   is not a run of tokens (a comma in "Bell, Alexander"; UTF-8 letters are let through), or
//   whose '<' has no '>'.
// Any URI scheme is well-formed here: a From of another scheme (RFC 3261 allows any absolute
// URI) is no defect.
std::string headerSyntaxDefect(const SipMessage &request);

// Whether the Request-URI has a scheme we serve: sip, sips or tel. Another one is answered 416
// (RFC 3261 section 8.2.2.1).
bool servedRequestUriScheme(const SipMessage &request);

} // namespace tavrel
