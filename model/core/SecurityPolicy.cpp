#include "SecurityPolicy.h"

std::list<std::shared_ptr<tavrel::Address>>
securitypolicy::tlsAddresses(const std::list<std::shared_ptr<tavrel::Address>> &addresses) {
    std::list<std::shared_ptr<tavrel::Address>> result;
    for (const auto &address : addresses) {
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
