// The network engine under a core: sends SIP messages and reports what comes back; SDK thread.
#pragma once

#include "sdk/engine/Clock.h"
#include "sdk/engine/EngineEvent.h"
#include "sdk/engine/InviteSession.h"
#include "sdk/engine/VideoPattern.h"
#include "sdk/engine/SipMessage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class RegistrationSession;
class SubscriptionSession;

// The core builds every SIP message (the SIP semantics: dialogs, digest authentication,
// registration expiry and refresh live above this line); the engine carries them and owns
// the transactions: retransmission and the transaction timer (Timer F, 32 s). Every message
// sent or received is written to the logging service under the domain "mirello" before the
// core sees it, so log readers always see a challenge before the core reacts to it. A call's
// INVITE dialog is the session createInviteSession() makes; the call only asks it for messages.
class Engine {
public:
    static constexpr int64_t kTransactionTimeoutMs = 32000;
    static constexpr const char *kLogDomain = "mirello";

    virtual ~Engine() = default;

    virtual void setClock(std::shared_ptr<Clock> clock) = 0;
    // Sends a request outside or inside a transaction; its fate comes back through poll().
    virtual void sendRequest(const SipMessage &request) = 0;
    virtual void sendResponse(const SipMessage &response) = 0;
    // Appends the events due by now, in arrival order.
    virtual void poll(std::vector<EngineEvent> &events) = 0;
    // An engine whose events arrive on a thread of its own calls wake (from that thread) when
    // the first event since the last poll() arrives, so that its owner polls at once instead of
    // on its next round. Null stops the calls; once this returns, no call of the old one runs.
    // Engines whose events are due only when polled call nothing.
    virtual void setWakeUp(std::function<void()> wake) {}
    // How long until poll() has something by time alone (a delayed answer, a transaction's
    // time-out, a check of its own): 0 when now, -1 when only news from outside (which wakes
    // the owner) brings more.
    virtual int64_t msUntilDue() const { return -1; }
    virtual bool isReachable() const = 0;
    // Host and port of the Contact the core advertises on the transport ("udp", "tcp" or
    // "tls").
    virtual std::string contactHost(const std::string &transport) const = 0;
    // The transport a request to the URI goes over: its transport parameter, else TLS for a
    // sips: URI, else UDP (RFC 3261 section 18).
    static std::string transportOf(const std::string &uri);
    // The Via sent-by protocol of the transport: "SIP/2.0/UDP" ...
    static std::string viaProtocol(const std::string &transport);
    // The Contact URI parameter naming the transport: empty for UDP, ";transport=tcp" ...
    static std::string contactTransportParam(const std::string &transport);
    // Sends one telephone event (RFC 4733) on the media stream of the call; in-band is true
    // when the digit goes as audio tones instead. Engines without media drop it.
    virtual void sendDtmf(const std::string &callId, char digit, bool inBand) {}
    // Queues one digit as a telephone event only, never as tones: true when the call's stream
    // took it (it sends and has a negotiated telephone-event type). Engines without media
    // take nothing.
    virtual bool sendTelephoneEvent(const std::string &callId, char digit) { return false; }
    // The video shown for a named source (the local preview, a call's or a device's party):
    // null on an engine without video. The simulated engine draws a test pattern instead.
    virtual std::shared_ptr<VideoPattern> videoSource(const std::string &name) { return nullptr; }
    // Whether the network behind the engine serves group chat rooms (a conference server with
    // participant, admin and subject events): only the simulated network plays one.
    virtual bool hostsGroupChat() const { return false; }
    // Whether the network behind the engine plays a conference focus that allocates meeting
    // addresses without a word of SIP: only the simulated network. Elsewhere a meeting's address
    // comes from an INVITE to the conference factory.
    virtual bool allocatesMeetingsItself() const { return false; }
    // The INVITE dialog of one call: outgoing from the setup's addresses, incoming from its
    // INVITE; null only when that INVITE's From or To does not parse. The default is the session
    // that builds SIP text and sends it through sendRequest()/sendResponse(); an engine with a
    // dialog layer of its own returns its own session.
    virtual std::unique_ptr<InviteSession> createInviteSession(const InviteSession::Setup &setup);

    // The dialogs outside calls, made by the engine: by default the ones that build their SIP
    // text themselves and send it through this engine (both engines use those).
    virtual std::unique_ptr<RegistrationSession> createRegistration();
    // A subscription to the event package, asking for bodies of the type accept.
    virtual std::unique_ptr<SubscriptionSession> createSubscription(const std::string &event,
                                                                    const std::string &accept);

protected:
    // Writes one message in its wire form to the logging service (domain "mirello").
    static void logMessage(bool outgoing, const SipMessage &message);
};

} // namespace tavrel
