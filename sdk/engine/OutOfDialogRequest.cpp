/*
 * Assembles the request in one pass. The first hop, which is the first route or else the request
 * URI, gives the transport, and the transport gives the protocol and host in Via and the form of
 * the Contact. The Contact URI goes back through contactUri and is not added as a header here, so
 * a caller whose request carries one adds it itself.
 */
#include "sdk/engine/OutOfDialogRequest.h"

#include "sdk/Address.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/RandomToken.h"

namespace tavrel {

SipMessage OutOfDialogRequest::build(const Engine &engine, const Sender &sender, const std::string &method,
                                     const std::string &requestUri, const std::string &to,
                                     const std::string &callId, const std::string &fromTag, unsigned int cseq,
                                     std::string &contactUri) {
    SipMessage request = SipMessage::request(method, requestUri);
    const std::string transport = Engine::transportOf(sender.routes.empty() ? requestUri : sender.routes.front());
    const std::string host = engine.contactHost(transport);
    request.addHeader("Via", Engine::viaProtocol(transport) + ' ' + host + ";branch=z9hG4bK" + randomHex(16));
    request.addHeader("Max-Forwards", "70");
    // A dialog's route set already names its loose routers.
    for (const auto &route : sender.routes) {
        // The brackets keep lr a parameter of the URI and not of the header. A route that cannot
        // be parsed also gets ;lr appended.
        const auto uri = Address::parse(route);
        request.addHeader("Route", '<' + route + (uri && uri->hasUriParam("lr") ? ">" : ";lr>"));
    }
    request.addHeader("From", sender.identity + ";tag=" + fromTag);
    request.addHeader("To", to.empty() ? sender.identity : to);
    request.addHeader("Call-ID", callId);
    request.addHeader("CSeq", std::to_string(cseq) + ' ' + method);
    // A request to a sips: URI or through a sips: first hop has a sips: Contact (RFC 3261
    // section 8.1.1.8).
    const auto firstHop = Address::parse(sender.routes.empty() ? requestUri : sender.routes.front());
    const std::string user = sender.user.empty() ? std::string() : sender.user + '@';
    // A secure first hop takes the host for TLS and no transport parameter, whatever transport was
    // derived above.
    contactUri = firstHop && firstHop->getSecure() ? "sips:" + user + engine.contactHost("tls")
                                                   : "sip:" + user + host + Engine::contactTransportParam(transport);
    if (!sender.contactUriParameters.empty())
        contactUri += ';' + sender.contactUriParameters;
    return request;
}

} // namespace tavrel
