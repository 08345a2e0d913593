// Builds a SIP request outside any call for a local user: REGISTER, SUBSCRIBE, MESSAGE; SDK thread.
#pragma once

#include "sdk/engine/SipMessage.h"

#include <string>
#include <vector>

namespace tavrel {

class Engine;

// Via and Contact name the transport of the request's first hop (the first route, else the
// request URI; RFC 3261 section 18); the routes become Route headers (loose routing).
class OutOfDialogRequest {
public:
    // Who sends: the account as the wire names it.
    struct Sender {
        std::string identity;             // From (and To when none given): a name-addr, escaped
        std::string user;                 // the Contact's user part; may be empty
        std::vector<std::string> routes;  // route URIs, first hop first
        std::string contactUriParameters; // appended to the Contact URI; may be empty
    };

    // The request with Via (a new branch), Max-Forwards, Route, From with the tag, To (the
    // identity when empty), Call-ID and CSeq. contactUri receives the sender's Contact URI on
    // the request's transport, for the requests that carry one.
    static SipMessage build(const Engine &engine, const Sender &sender, const std::string &method,
                            const std::string &requestUri, const std::string &to, const std::string &callId,
                            const std::string &fromTag, unsigned int cseq, std::string &contactUri);
};

} // namespace tavrel
