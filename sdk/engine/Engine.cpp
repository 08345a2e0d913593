#include "sdk/engine/Engine.h"

#include "sdk/LoggingService.h"

namespace tavrel {

void Engine::logMessage(bool outgoing, const SipMessage &message) {
    // Only the lines that identify the message and its challenges: credentials
    // (Authorization headers) and bodies never reach the log.
    std::string text = outgoing ? "Sending message:\n" : "Message received:\n";
    text += message.isRequest() ? message.method() + ' ' + message.requestUri() + " SIP/2.0\n"
                                : "SIP/2.0 " + std::to_string(message.statusCode()) + ' ' + message.reasonPhrase() + '\n';
    for (const char *name : {"From", "To", "Call-ID", "CSeq", "WWW-Authenticate", "Proxy-Authenticate"})
        for (const auto &value : message.headers(name))
            text += std::string(name) + ": " + value + '\n';
    LoggingService::get()->write(kLogDomain, LogLevel::Message, text);
}

} // namespace tavrel
