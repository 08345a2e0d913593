// Our Contact as the wire needs it once the transport is known; any thread.
#pragma once

#include <string>

namespace tavrel {

// The Contact value (a name-addr with its parameters) for a request that leaves over the
// transport ("udp", "tcp" or "tls") from the local address ("host:port"): unchanged when its
// URI names that transport already; otherwise on that address with the transport parameter
// of that transport (none for UDP, none for a sips: URI over TLS), every other part kept.
// The dialog layer names the transport of the first hop; the stack may still pick another
// (DNS NAPTR and SRV), and the peer must reach us on the one the Via names.
std::string contactForTransport(const std::string &value, const std::string &transport, const std::string &local);

} // namespace tavrel
