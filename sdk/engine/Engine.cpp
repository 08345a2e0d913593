/*
 * Holds the engine's transport naming rules, the default makers of its dialog sessions and the
 * message log. transportOf() yields a lower-case name, which viaProtocol() and
 * contactTransportParam() turn into the forms for the Via and Contact headers. The makers are
 * virtual, so an engine can replace them with sessions of its own.
 */
#include "sdk/engine/Engine.h"

#include "sdk/Address.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/RegistrationSession.h"
#include "sdk/engine/SubscriptionSession.h"

#include <algorithm>
#include <cctype>

namespace tavrel {

std::string Engine::transportOf(const std::string &uri) {
    const auto address = Address::parse(uri);
    if (!address)
        return "udp";
    std::string transport = address->hasUriParam("transport") ? address->getUriParam("transport") : std::string();
    std::transform(transport.begin(), transport.end(), transport.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // An unknown or missing transport falls through to the scheme: "sip:a@b;transport=ws" gives
    // "udp", the same with sips: gives "tls".
    if (transport == "tcp" || transport == "tls" || transport == "udp")
        return transport;
    return address->getScheme() == "sips" ? "tls" : "udp";
}

std::string Engine::viaProtocol(const std::string &transport) {
    std::string upper = transport.empty() ? std::string("udp") : transport;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return "SIP/2.0/" + upper;
}

std::string Engine::contactTransportParam(const std::string &transport) {
    // The comparison is case-sensitive, so pass the name in lower case, as transportOf() returns
    // it.
    return transport.empty() || transport == "udp" ? std::string() : ";transport=" + transport;
}

std::unique_ptr<RegistrationSession> Engine::createRegistration() {
    return std::make_unique<RegistrationSession>();
}

std::unique_ptr<SubscriptionSession> Engine::createSubscription(const std::string &event, const std::string &accept) {
    return std::make_unique<SubscriptionSession>(event, accept);
}

std::unique_ptr<InviteSession> Engine::createInviteSession(const InviteSession::Setup &setup) {
    auto session = std::make_unique<InviteSession>(*this, setup);
    // An invalid session is destroyed here and the caller gets null, so the result must be checked
    // before use.
    return session->isValid() ? std::move(session) : nullptr;
}

void Engine::logMessage(bool outgoing, const SipMessage &message) {
    // Only the lines that identify the message and its challenges: credentials
    // (Authorization headers) and bodies never reach the log.
    std::string text = outgoing ? "Sending message:\n" : "Message received:\n";
    text += message.isRequest() ? message.method() + ' ' + message.requestUri() + " SIP/2.0\n"
                                : "SIP/2.0 " + std::to_string(message.statusCode()) + ' ' + message.reasonPhrase() + '\n';
    // This list decides which headers are logged; adding one that carries credentials would put
    // them in the log. A header with several values, such as two challenges, gets a line for each.
    for (const char *name : {"From", "To", "Call-ID", "CSeq", "WWW-Authenticate", "Proxy-Authenticate"})
        for (const auto &value : message.headers(name))
            text += std::string(name) + ": " + value + '\n';
    LoggingService::get()->write(kLogDomain, LogLevel::Message, text);
}

} // namespace tavrel
