#include "sdk/engine/RegisterRequest.h"

#include "sdk/Address.h"

#include <cstdlib>

namespace tavrel {

SipMessage RegisterRequest::build(const Engine &engine, const OutOfDialogRequest::Sender &sender,
                                  const std::string &registrar, const Dialog &dialog,
                                  const std::string &contactParameters, int expires, const std::string &userAgent,
                                  std::string &contactUri) {
    SipMessage request = OutOfDialogRequest::build(engine, sender, "REGISTER", registrar, {}, dialog.callId,
                                                   dialog.fromTag, dialog.cseq, contactUri);
    std::string contact = '<' + contactUri + '>';
    if (!contactParameters.empty())
        contact += ';' + contactParameters;
    request.addHeader("Contact", contact + ";expires=" + std::to_string(expires));
    request.addHeader("Expires", std::to_string(expires));
    request.addHeader("User-Agent", userAgent);
    return request;
}

std::string RegisterRequest::registrarUri(const std::string &server, const std::string &identityDomain) {
    if (const auto uri = Address::parse(server)) {
        uri->setUsername("");
        uri->setPassword("");
        return uri->asStringUriOnly();
    }
    return "sip:" + identityDomain;
}

int RegisterRequest::grantedExpires(const SipMessage &response, const std::string &ourContactUri, int requested) {
    const auto ours = Address::parse(ourContactUri);
    for (const auto &header : response.headers("Contact"))
        for (const auto &value : SipMessage::listValues(header)) {
            // The registrar may write our URI its own way; it is ours by the comparison of RFC 3261
            // section 19.1.4 (escapes, scheme and host case, parameters in one only). Without
            // angle brackets the parameters after the URI are the header's (section 20.10).
            const auto contact = SipMessage::headerAddress(value);
            if (contact && ours && contact->equal(ours) && contact->hasParam("expires"))
                return std::atoi(contact->getParam("expires").c_str());
        }
    const std::string expires = response.header("Expires");
    return expires.empty() ? requested : std::atoi(expires.c_str());
}

} // namespace tavrel
