// Whether an incoming request is well formed enough to be handled; any thread.
#pragma once

#include "sdk/engine/SipMessage.h"

#include <string>

namespace tavrel {

// What makes the request unfit (RFC 3261 sections 8.1.1 and 8.2): a mandatory header missing
// (Via, From, To, Call-ID, CSeq), a CSeq whose number is not a 32-bit count or whose method is
// not the request's, a Max-Forwards that is not 0-255. The reason phrase of the 400 that
// refuses it; empty when the request is fit. (A From or To that is no address is refused by
// whoever has to read it: an INVITE's, by the call it would open.)
std::string requestDefect(const SipMessage &request);

// What is wrong with a message's framing on a datagram (RFC 3261 sections 18.3 and 20.14): a
// Content-Length that is not a decimal count, or one larger than the bytes that came after the
// headers. The reason phrase of the 400 that refuses it (a response is dropped); empty when the
// declared length fits. No Content-Length declares the rest of the datagram.
std::string framingDefect(const std::string &declaredLength, size_t bodyBytes);

} // namespace tavrel
