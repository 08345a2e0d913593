// Rules of the TLS-only, no-NAT-traversal security policy applied to accounts; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/NatPolicy.h"

#include <list>
#include <memory>

namespace securitypolicy {

// A new list of the same length and order in which every address whose transport is not TLS
// is replaced by a clone set to TLS; TLS addresses and null entries stay as they are.
std::list<std::shared_ptr<tavrel::Address>> tlsAddresses(const std::list<std::shared_ptr<tavrel::Address>> &addresses);

// Minimal placeholder of the two NAT rules of the sign-in and secure-storage subsystem,
// which owns them and replaces these.
// True only when there is no STUN server and STUN, TURN, ICE and UPnP are all off.
bool natTraversalIsOff(const std::shared_ptr<const tavrel::NatPolicy> &policy);
// Clears the STUN server and its user name and turns STUN, TURN, ICE and UPnP off.
void disableNatTraversal(const std::shared_ptr<tavrel::NatPolicy> &policy);

} // namespace securitypolicy
