// What a network engine reports to its core: messages, failed requests, reachability; SDK thread.
#pragma once

#include "sdk/engine/SipMessage.h"

#include <string>
#include <variant>

namespace tavrel {

// A request or response that arrived. Requests (INVITE, NOTIFY ...) are routed by the core
// to the area that owns their dialog; responses to the sender of the request.
struct MessageReceived {
    SipMessage message;
};

// A request the engine could not complete: no final answer before the transaction timer
// (timeout) or the network refused it; connectionClosed when it went out on a connection that
// then closed before any answer (a registrar ending an idle connection as the request came),
// which a new connection may well carry.
struct RequestFailed {
    SipMessage request;
    bool timeout = false;
    bool connectionClosed = false;
};

struct ReachabilityChanged {
    bool reachable = true;
};

// A telephone event (RFC 4733) that arrived on the media stream of a call.
struct DtmfReceived {
    std::string callId;
    char digit = 0;
};

// Our 2xx to the INVITE of the call got no ACK in 64*T1 (RFC 3261 section 13.3.1.4): the
// dialog is confirmed but the session has to end (BYE).
struct AnswerUnacknowledged {
    std::string callId;
};

// The flow (connection, or UDP path) the registration with this Call-ID went over is gone: its
// connection closed or its keep-alive went unanswered (RFC 5626 section 4.4). No request of
// the registrar reaches us over it any more.
struct FlowFailed {
    std::string callId;
};

// The engine's own address changed (a new network, a new lease): its transports listen on the
// new address and every Contact and session description written from now on names it. What
// was bound or offered on the old one (registrations, running calls) has to be sent again.
struct AddressChanged {
    std::string address;
};

// New kinds of events are added here as the areas need them.
using EngineEvent = std::variant<MessageReceived, RequestFailed, ReachabilityChanged, DtmfReceived, AnswerUnacknowledged,
                                 FlowFailed, AddressChanged>;

} // namespace tavrel
