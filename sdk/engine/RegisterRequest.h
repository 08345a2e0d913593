// The wire form of a REGISTER and what its 200 grants (RFC 3261 section 10); any thread.
#pragma once

#include "sdk/engine/OutOfDialogRequest.h"
#include "sdk/engine/SipMessage.h"

#include <optional>
#include <string>

namespace tavrel {

class Engine;

// Stateless: the registration dialog (Call-ID, tag, CSeq) and what the answers mean (expiry,
// refresh, digest, retry) belong to the caller.
class RegisterRequest {
public:
    struct Dialog {
        std::string callId;
        std::string fromTag;
        unsigned int cseq = 0;
    };

    // The REGISTER asking for the expiry (0 withdraws the binding): the registrar as the request
    // URI, our Contact with its parameters and the expiry, Expires and User-Agent. contactUri
    // receives the Contact URI it binds. The caller adds any Authorization.
    static SipMessage build(const Engine &engine, const OutOfDialogRequest::Sender &sender,
                            const std::string &registrar, const Dialog &dialog, const std::string &contactParameters,
                            int expires, const std::string &userAgent, std::string &contactUri);
    // The request URI of a REGISTER: the registrar without a user part (section 10.2), else
    // the domain of the identity.
    static std::string registrarUri(const std::string &server, const std::string &identityDomain);
    // The expiry granted to our own Contact (section 10.2.4: the 200 lists every binding of the
    // address of record, other devices' included): its expires parameter, else the Expires
    // header, else requested. None when no Contact of the 200 is ours: the registrar keeps no
    // binding of ours, whatever the rest of the answer says. Ours is our Contact URI, or the
    // form the stack wrote at the wire when it sent the request over another transport than
    // the one the URI names (the response's top Via names the transport and address it used).
    static std::optional<int> grantedExpires(const SipMessage &response, const std::string &ourContactUri,
                                             int requested);
};

} // namespace tavrel
