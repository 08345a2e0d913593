/*
 * Rewrites the contact, expiry, AVPF and RTP bundle settings directly in the parameters it is
 * given.
 */
#include "AccountWireParity.h"

#include "ContactParameters.h"

bool accountwireparity::apply(const std::shared_ptr<tavrel::AccountParams> &params, int version,
                              tavrel::AVPFMode mode) {
    // Version 9 goes on, version 10 stops here; null parameters also give false.
    if (!params || version >= 10)
        return false;
    std::string contact = ContactParameters::remove(params->getContactParameters(), "message-expires");
    contact = ContactParameters::add(contact, "reg-id", "1");
    params->setContactParameters(contact);
    params->setContactUriParameters("ob");
    params->setExpires(300);
    params->setAvpfMode(mode);
    params->enableRtpBundle(false);
    return true;
}
