// Rules of the TLS-only, no-NAT-traversal security policy applied to accounts; SDK thread.
#pragma once

#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/NatPolicy.h"

#include <list>
#include <memory>
#include <optional>
#include <string>

namespace securitypolicy {

// A new list of the same length and order in which every address whose transport is not TLS
// is replaced by a clone set to TLS; TLS addresses and null entries stay as they are.
std::list<std::shared_ptr<tavrel::Address>> tlsAddresses(const std::list<std::shared_ptr<tavrel::Address>> &addresses);

// Empty for an empty address; the address itself when it already uses the transport; else a
// clone with the transport set.
std::shared_ptr<tavrel::Address> tlsAddress(const std::shared_ptr<tavrel::Address> &address,
                                            tavrel::TransportType transport = tavrel::TransportType::Tls);

// True only when there is no STUN server and STUN, TURN, ICE and UPnP are all off.
bool natTraversalIsOff(const std::shared_ptr<const tavrel::NatPolicy> &policy);
// Clears the STUN server and its user name and turns STUN, TURN, ICE and UPnP off.
void disableNatTraversal(const std::shared_ptr<tavrel::NatPolicy> &policy);
// True when the parameters have no NAT policy or one with traversal off.
bool accountNatIsOff(const std::shared_ptr<const tavrel::AccountParams> &params);

// Where a login registers: every address parsed and forced to TLS.
struct LoginAddresses {
    std::string domain;
    std::shared_ptr<tavrel::Address> server;
    std::list<std::shared_ptr<tavrel::Address>> routes;
    bool domainDiffers = false;
};
// The login-address rule: a domain other than the default one is its own server unless a
// server URI is given; a route URI is the only route (and the server when there is no server
// URI). Empty when an address does not parse.
std::optional<LoginAddresses> loginAddresses(const std::string &serverUri, const std::string &routeUri,
                                             const std::string &defaultDomain, const std::string &domain);

} // namespace securitypolicy
