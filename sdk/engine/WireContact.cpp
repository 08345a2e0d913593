/*
 * Rewrites host, port and transport parameter on a parsed copy, and returns the input untouched if
 * parsing, the colon search or the new domain fails.
 */
#include "sdk/engine/WireContact.h"

#include "sdk/Address.h"
#include "sdk/engine/Engine.h"

#include <cstdlib>

namespace tavrel {

std::string contactForTransport(const std::string &value, const std::string &transport, const std::string &local) {
    const auto address = Address::parse(value);
    if (!address || Engine::transportOf(address->asStringUriOnly()) == transport)
        return value;
    // The last colon splits it, so "[::1]:5060" gives "[::1]" and 5060.
    const auto colon = local.rfind(':');
    if (colon == std::string::npos || !address->setDomain(local.substr(0, colon)))
        return value;
    address->setPort(std::atoi(local.c_str() + colon + 1));
    if (transport == "udp" || (transport == "tls" && address->getSecure()))
        address->removeUriParam("transport");
    else
        address->setUriParam("transport", transport);
    const std::string out = address->asString();
    // Without angle brackets, the URI's parameters would read as the header's own.
    return !out.empty() && (out.front() == '"' || out.front() == '<') ? out : '<' + out + '>';
}

} // namespace tavrel
