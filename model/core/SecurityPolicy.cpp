/*
 * Turns addresses to TLS, switches NAT traversal off and works out where a login registers. The
 * functions keep no state. Address changes are made on clones, so a caller's address is never
 * altered, while disableNatTraversal() edits the policy it is given. Null addresses pass through
 * the conversions, which lets loginAddresses() detect a failed parse after the TLS step.
 */
#include "SecurityPolicy.h"

#include "sdk/Factory.h"

#include <algorithm>
#include <cctype>

std::shared_ptr<tavrel::Address> securitypolicy::tlsAddress(const std::shared_ptr<tavrel::Address> &address,
                                                            tavrel::TransportType transport) {
    if (!address || address->getTransport() == transport)
        return address;
    auto copy = address->clone();
    copy->setTransport(transport);
    return copy;
}

// Missing parameters and a missing policy both count as off, since neither turns traversal on.
bool securitypolicy::accountNatIsOff(const std::shared_ptr<const tavrel::AccountParams> &params) {
    if (!params)
        return true;
    const auto policy = params->getNatPolicy();
    return !policy || natTraversalIsOff(policy);
}

// Example: default domain a.example, domain b.example, route sip:edge.example and no server URI.
// The server is first sip:b.example, then the route replaces it, and domainDiffers stays true.
// With the default domain and no URIs, server stays null and routes empty, which is still a
// success.
std::optional<securitypolicy::LoginAddresses> securitypolicy::loginAddresses(const std::string &serverUri,
                                                                             const std::string &routeUri,
                                                                             const std::string &defaultDomain,
                                                                             const std::string &domain) {
    auto factory = tavrel::Factory::get();
    auto parse = [&](const std::string &text) { return tlsAddress(factory->createAddress(text)); };
    LoginAddresses result;
    result.domain = domain.empty() ? defaultDomain : domain;
    // ASCII letters without case, other bytes exactly.
    const bool same = result.domain.size() == defaultDomain.size() &&
                      std::equal(result.domain.begin(), result.domain.end(), defaultDomain.begin(), [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
    if (!same) {
        result.domainDiffers = true;
        // Parsed even when a URI below will replace it, so a domain that makes no valid address
        // fails the whole call.
        result.server = parse("sip:" + result.domain);
        if (!result.server)
            return std::nullopt;
    }
    if (!serverUri.empty()) {
        result.server = parse(serverUri);
        if (!result.server)
            return std::nullopt;
    }
    if (!routeUri.empty()) {
        auto route = parse(routeUri);
        if (!route)
            return std::nullopt;
        result.routes = {route};
        // Server and route are then the same address object, not two copies.
        if (serverUri.empty())
            result.server = route;
    }
    return result;
}

std::list<std::shared_ptr<tavrel::Address>>
securitypolicy::tlsAddresses(const std::list<std::shared_ptr<tavrel::Address>> &addresses) {
    std::list<std::shared_ptr<tavrel::Address>> result;
    for (const auto &address : addresses) {
        // Null entries are kept so that the result matches the input position by position.
        if (!address || address->getTransport() == tavrel::TransportType::Tls) {
            result.push_back(address);
            continue;
        }
        auto tls = address->clone();
        tls->setTransport(tavrel::TransportType::Tls);
        result.push_back(tls);
    }
    return result;
}

bool securitypolicy::natTraversalIsOff(const std::shared_ptr<const tavrel::NatPolicy> &policy) {
    if (!policy)
        return true;
    // The STUN user name is not tested: disableNatTraversal() clears it, but a leftover name alone
    // does not count as traversal.
    return policy->getStunServer().empty() && !policy->stunEnabled() && !policy->turnEnabled() &&
           !policy->iceEnabled() && !policy->upnpEnabled();
}

void securitypolicy::disableNatTraversal(const std::shared_ptr<tavrel::NatPolicy> &policy) {
    if (!policy)
        return;
    policy->setStunServer(std::string());
    policy->setStunServerUsername(std::string());
    policy->enableStun(false);
    policy->enableTurn(false);
    policy->enableIce(false);
    policy->enableUpnp(false);
}
