#include "sdk/engine/RegisterRequest.h"

#include "sdk/Address.h"
#include "sdk/engine/AsciiText.h"
#include "sdk/engine/WireContact.h"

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

namespace {
// Our Contact as the stack wrote it for the transport and address of the response's top Via
// ("SIP/2.0/TCP 192.0.2.1:5070;branch=..."); empty when that Via cannot be read.
std::string wireContactOf(const SipMessage &response, const std::string &ourContactUri) {
    const auto vias = SipMessage::listValues(response.header("Via"));
    if (vias.empty())
        return {};
    const std::string &via = vias.front();
    const auto slash = via.rfind('/', via.find_first_of(" \t"));
    const auto blank = via.find_first_of(" \t");
    if (slash == std::string::npos || blank == std::string::npos)
        return {};
    const std::string transport = lowerAscii(via.substr(slash + 1, blank - slash - 1));
    const auto start = via.find_first_not_of(" \t", blank);
    if (start == std::string::npos)
        return {};
    const std::string sentBy = via.substr(start, via.find_first_of("; \t", start) - start);
    if (sentBy.find(':') == std::string::npos)
        return {};
    return contactForTransport('<' + ourContactUri + '>', transport, sentBy);
}
} // namespace

std::optional<int> RegisterRequest::grantedExpires(const SipMessage &response, const std::string &ourContactUri,
                                                   int requested) {
    const auto ours = Address::parse(ourContactUri);
    const auto wire = Address::parse(wireContactOf(response, ourContactUri));
    for (const auto &header : response.headers("Contact"))
        for (const auto &value : SipMessage::listValues(header)) {
            // The registrar may write our URI its own way; it is ours by the comparison of RFC 3261
            // section 19.1.4 (escapes, scheme and host case, parameters in one only). Without
            // angle brackets the parameters after the URI are the header's (section 20.10).
            const auto contact = SipMessage::headerAddress(value);
            if (!contact || !((ours && contact->equal(ours)) || (wire && contact->equal(wire))))
                continue;
            if (contact->hasParam("expires"))
                return std::atoi(contact->getParam("expires").c_str());
            const std::string expires = response.header("Expires");
            return expires.empty() ? requested : std::atoi(expires.c_str());
        }
    return std::nullopt;
}

} // namespace tavrel
