#include "sdk/engine/InviteSession.h"

#include "sdk/Address.h"
#include "sdk/engine/AsciiText.h"
#include "sdk/engine/Engine.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/SipCapabilities.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace tavrel {

namespace {
constexpr const char *kAnonymous = "\"Anonymous\" <sip:anonymous@anonymous.invalid>";

// The address as a name-addr without its tag; Address quotes and escapes the display name.
std::string nameAddr(const Address &address) {
    auto copy = address.clone();
    copy->removeParam("tag");
    const std::string out = copy->asString();
    return !out.empty() && (out.front() == '"' || out.front() == '<') ? out : '<' + out + '>';
}

// The values of Record-Route headers, one per route: a header may list several.
std::vector<std::string> recordRoutes(const SipMessage &message) {
    std::vector<std::string> out;
    for (const auto &header : message.headers("Record-Route"))
        for (auto &value : SipMessage::listValues(header))
            out.push_back(std::move(value));
    return out;
}

// The URI of a message's Contact; empty without one.
std::string contactOf(const SipMessage &message) {
    const auto values = SipMessage::listValues(message.header("Contact"));
    if (values.empty())
        return {};
    const auto contact = Address::parse(values.front());
    return contact ? contact->asStringUriOnly() : std::string();
}

bool isSuccess(int code) {
    return code >= 200 && code < 300;
}

// The text inside a quoted-string (RFC 3261 section 25.1): quotes and backslashes escaped,
// line breaks and other controls left out.
std::string quoted(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    }
    return out;
}

// The text as the value of a URI header (hvalue, RFC 3261 section 25.1): every character
// outside unreserved and hnv-unreserved percent-encoded, so '@', ';', '=', '&' and '%' of a
// Call-ID cannot end the value or the header.
std::string uriHeaderValue(const std::string &text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::string_view("-_.!~*'()[]/?:+$").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// The transport a request came over: the protocol of its top Via, in lower case; "udp" when
// it names none we know.
std::string arrivalTransport(const SipMessage &request) {
    const auto vias = SipMessage::listValues(request.header("Via"));
    if (vias.empty())
        return "udp";
    std::string protocol = vias.front().substr(0, vias.front().find_first_of(" \t"));
    protocol = protocol.substr(protocol.rfind('/') + 1);
    std::transform(protocol.begin(), protocol.end(), protocol.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return protocol == "tcp" || protocol == "tls" ? protocol : std::string("udp");
}

bool isSips(const std::string &uri) {
    const auto address = Address::parse(uri);
    return address && address->getSecure();
}

// Our Contact URI on the transport: sips: when the request or its first hop is (RFC 3261
// section 8.1.1.8), else the transport named as a parameter.
std::string contactOn(const Engine &engine, const std::string &user, const std::string &transport, bool sips) {
    const std::string userPart = user.empty() ? std::string() : user + '@';
    if (sips)
        return "sips:" + userPart + engine.contactHost("tls");
    return "sip:" + userPart + engine.contactHost(transport) + Engine::contactTransportParam(transport);
}

// The methods of an Allow value, in upper case.
std::vector<std::string> methodsOf(const std::string &allow) {
    std::vector<std::string> out;
    for (auto value : SipMessage::listValues(allow)) {
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        out.push_back(value);
    }
    return out;
}
} // namespace

InviteSession::InviteSession(Engine &engine, const Setup &setup)
    : m_engine(engine), m_anonymous(setup.anonymous), m_contactUser(setup.contactUser) {
    for (const auto &route : setup.routes)
        if (const auto uri = Address::parse(route))
            m_accountRoutes.push_back('<' + uri->asStringUriOnly() + (uri->hasUriParam("lr") ? "" : ";lr") + '>');
    m_localTag = randomHex(10);
    if (!setup.invite) {
        m_outgoing = true;
        m_valid = setup.local && setup.remote;
        if (!m_valid)
            return;
        m_local = nameAddr(*setup.local);
        m_remote = nameAddr(*setup.remote);
        m_callId = randomHex(24);
        m_remoteTarget = setup.remote->asStringUriOnly();
        return;
    }
    // The remote party's INVITE opens the dialog (RFC 3261 section 12.1.1).
    const SipMessage &invite = *setup.invite;
    m_outgoing = false;
    const auto from = SipMessage::headerAddress(invite.header("From"));
    const auto to = SipMessage::headerAddress(invite.header("To"));
    m_valid = from && to;
    if (!m_valid)
        return;
    m_remoteTag = from->getParam("tag");
    if (m_contactUser.empty())
        m_contactUser = to->getUsername();
    m_local = nameAddr(*to);
    m_remote = nameAddr(*from);
    m_callId = invite.callId();
    m_remoteTarget = contactOf(invite);
    if (m_remoteTarget.empty())
        m_remoteTarget = from->asStringUriOnly();
    m_routeSet = recordRoutes(invite);
    m_routeSetFixed = true;
    m_remoteCSeq = unsigned(std::max(0, invite.cseqNumber()));
    m_invite = invite;
    notePeerAllow(invite);
    if (!invite.body().empty())
        m_offer = Offer::Remote;
}

InviteSession::~InviteSession() = default;

std::shared_ptr<Address> InviteSession::remoteAddress() const {
    return Address::parse(m_remote);
}

std::shared_ptr<Address> InviteSession::localAddress() const {
    return Address::parse(m_local);
}

std::vector<std::string> InviteSession::routes() const {
    return m_routeSetFixed ? m_routeSet : m_accountRoutes;
}

std::string InviteSession::transport() const {
    // The first hop is the first route, loose or strict, else the remote target.
    const auto hops = routes();
    if (!hops.empty())
        if (const auto first = Address::parse(hops.front()))
            return Engine::transportOf(first->asStringUriOnly());
    return Engine::transportOf(m_remoteTarget);
}

std::string InviteSession::contactUri() const {
    const auto hops = routes();
    const bool sips = isSips(m_remoteTarget) || (!hops.empty() && isSips(hops.front()));
    return contactOn(m_engine, m_contactUser, transport(), sips);
}

std::string InviteSession::contactUriFor(const SipMessage &request) const {
    return contactOn(m_engine, m_contactUser, arrivalTransport(request), isSips(request.requestUri()));
}

bool InviteSession::awaitsAnswer(Exchange exchange) const {
    return std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const SipMessage &request) {
        return !isOurInvite(request.method(), request.cseqNumber()) && exchangeOf(request) == exchange;
    });
}

bool InviteSession::isOurInvite(const std::string &method, int cseq) const {
    return method == "INVITE" && m_outgoing && m_invite && cseq == m_invite->cseqNumber();
}

std::vector<SipMessage>::iterator InviteSession::inFlight(const std::string &method, int cseq) {
    return std::find_if(m_inFlight.begin(), m_inFlight.end(), [&](const SipMessage &request) {
        return request.cseqNumber() == cseq && request.method() == method;
    });
}

void InviteSession::notePeerAllow(const SipMessage &message) {
    const auto allows = message.headers("Allow");
    if (allows.empty())
        return;
    std::vector<std::string> methods;
    for (const auto &allow : allows)
        for (auto &method : methodsOf(allow))
            methods.push_back(std::move(method));
    m_peerAllow = std::move(methods);
}

bool InviteSession::peerAllows(const std::string &method) const {
    return m_peerAllow && std::find(m_peerAllow->begin(), m_peerAllow->end(), method) != m_peerAllow->end();
}

SipMessage InviteSession::newRequest(const std::string &method, unsigned int cseq) {
    std::vector<std::string> hops = routes();
    std::string requestUri = m_remoteTarget;
    // A strict router wants to be the request URI, and the target moves to the last Route
    // (RFC 3261 section 12.2.1.1).
    if (!hops.empty())
        if (const auto first = Address::parse(hops.front()); first && !first->hasUriParam("lr")) {
            requestUri = first->asStringUriOnly();
            hops.erase(hops.begin());
            hops.push_back('<' + m_remoteTarget + '>');
        }
    const std::string via = transport();
    SipMessage request = SipMessage::request(method, requestUri);
    request.addHeader("Via", Engine::viaProtocol(via) + ' ' + m_engine.contactHost(via) + ";branch=z9hG4bK" +
                                 randomHex(16));
    request.addHeader("Max-Forwards", "70");
    for (const auto &route : hops)
        request.addHeader("Route", route);
    // The dialog's local URI is the From of its first request: anonymous stays anonymous.
    request.addHeader("From", (m_anonymous ? std::string(kAnonymous) : m_local) + ";tag=" + m_localTag);
    request.addHeader("To", m_remote + (m_remoteTag.empty() ? "" : ";tag=" + m_remoteTag));
    request.addHeader("Call-ID", m_callId);
    request.addHeader("CSeq", std::to_string(cseq ? cseq : ++m_cseq) + ' ' + method);
    if (method != "BYE")
        request.addHeader("Contact", '<' + contactUri() + '>');
    return request;
}

SipMessage InviteSession::answer(const SipMessage &request, int code, const std::string &phrase,
                                 const std::string &sdp) {
    SipMessage response = SipMessage::response(request, code, phrase.empty() ? reasonPhrase(code) : phrase, m_localTag);
    const std::string method = request.method();
    if (code > 100 && code < 300 && (method == "INVITE" || method == "UPDATE")) {
        // Answers that make the dialog carry the proxies' Record-Route back (section 12.1.1),
        // and every answer to a target refresh our Contact (RFC 3311 section 5.2).
        if (method == "INVITE")
            for (const auto &route : request.headers("Record-Route"))
                response.addHeader("Record-Route", route);
        response.addHeader("Contact", '<' + contactUriFor(request) + '>');
        response.addHeader("Allow", SipCapabilities::kAllow);
    }
    if (code == 405)
        response.addHeader("Allow", SipCapabilities::kAllow); // what we do take (section 21.4.6)
    if (method == "OPTIONS" && isSuccess(code)) {
        response.addHeader("Allow", SipCapabilities::kAllow);
        response.addHeader("Accept", SipCapabilities::kAccept);
        response.addHeader("Supported", SipCapabilities::kSupported);
    }
    if (!sdp.empty()) {
        response.addHeader("Content-Type", "application/sdp");
        response.setBody(sdp);
    }
    return response;
}

void InviteSession::send(const SipMessage &request) {
    const std::string method = request.method();
    if (method != "ACK" && method != "CANCEL")
        m_inFlight.push_back(request);
    m_engine.sendRequest(request);
}

bool InviteSession::awaitsAnswerTo(const std::string &method) const {
    return std::any_of(m_inFlight.begin(), m_inFlight.end(),
                       [&](const SipMessage &request) { return request.method() == method; });
}

void InviteSession::respond(const SipMessage &response) {
    m_engine.sendResponse(response);
}

void InviteSession::sendAck(unsigned int cseq, const SipMessage &invite) {
    // The ACK of a 2xx is a request of its own (new branch) with the INVITE's CSeq number and
    // the INVITE's credentials (section 13.2.2.4); the ACK of a refusal belongs to the INVITE
    // transaction.
    SipMessage ack = newRequest("ACK", cseq);
    for (const char *name : {"Authorization", "Proxy-Authorization"})
        for (const auto &value : invite.headers(name))
            ack.addHeader(name, value);
    send(ack);
}

InviteSession::Exchange InviteSession::exchangeOf(const SipMessage &request) {
    const std::string method = request.method();
    if (method == "INVITE")
        return Exchange::ReInvite;
    if (method == "UPDATE")
        return Exchange::Update;
    if (method == "REFER")
        return Exchange::Refer;
    if (method == "INFO")
        return Exchange::Info;
    return Exchange::None;
}

void InviteSession::offerSent() {
    // A description in a request is an offer; in an answer it answers the remote offer, or
    // offers when the remote request had none.
    m_offer = m_offer == Offer::Remote ? Offer::None : Offer::Local;
}

void InviteSession::offerReceived() {
    m_offer = m_offer == Offer::Local ? Offer::None : Offer::Remote;
}

// --- Requests

void InviteSession::invite(const std::string &sdp, const std::string &userAgent, const Headers &customHeaders,
                           const std::string &privacy) {
    SipMessage request = newRequest("INVITE");
    request.addHeader("User-Agent", userAgent);
    request.addHeader("Allow", SipCapabilities::kAllow);
    for (const auto &[name, value] : customHeaders)
        request.addHeader(name, value);
    if (!privacy.empty() && request.header("Privacy").empty())
        request.addHeader("Privacy", privacy);
    if (!sdp.empty()) {
        request.addHeader("Content-Type", "application/sdp");
        request.setBody(sdp);
        m_offer = Offer::Local;
    }
    m_invite = request;
    send(request);
}

bool InviteSession::answerChallenge(const SipMessage &response, const ChallengeAnswer::Keyring &keyring) {
    const int code = response.statusCode();
    if (code != 401 && code != 407)
        return false;
    const int cseq = response.cseqNumber();
    const std::string method = response.cseqMethod();
    const bool initial = isOurInvite(method, cseq);
    if (initial && m_confirmed)
        return false;
    const auto challenged = inFlight(method, cseq);
    if (!initial && challenged == m_inFlight.end())
        return false;
    SipMessage request = initial ? *m_invite : *challenged;
    // Not answered: the challenge is the request's final answer (see receiveResponse()).
    if (m_auth.take(response, keyring, &request) != ChallengeAnswer::Outcome::Answer)
        return false;
    if (challenged != m_inFlight.end())
        m_inFlight.erase(challenged);
    // The same request in a new transaction of the dialog (RFC 3261 section 22.2), with fresh
    // answers in place of the last ones.
    const std::string via = transport();
    request.setHeader("Via", Engine::viaProtocol(via) + ' ' + m_engine.contactHost(via) + ";branch=z9hG4bK" +
                                 randomHex(16));
    request.setHeader("CSeq", std::to_string(++m_cseq) + ' ' + method);
    request.removeHeader("Authorization");
    request.removeHeader("Proxy-Authorization");
    m_auth.authorize(request, keyring);
    if (initial)
        m_invite = request;
    send(request); // it waits for its answer under its new CSeq
    return true;
}

void InviteSession::cancel() {
    if (!m_outgoing || !m_invite)
        return;
    // Identical to the INVITE but for the method (RFC 3261 section 9.1): the same branch lets
    // the callee match the INVITE it cancels.
    SipMessage request = SipMessage::request("CANCEL", m_invite->requestUri());
    for (const char *name : {"Via", "Max-Forwards", "Route", "From", "To", "Call-ID"})
        for (const auto &value : m_invite->headers(name))
            request.addHeader(name, value);
    request.addHeader("CSeq", std::to_string(m_invite->cseqNumber()) + " CANCEL");
    send(request);
}

void InviteSession::bye(int reasonCode, const std::string &reasonText) {
    if (m_byeSent)
        return;
    m_byeSent = true;
    SipMessage request = newRequest("BYE");
    if (reasonCode > 0)
        request.addHeader("Reason", "SIP ;cause=" + std::to_string(reasonCode) + " ;text=\"" + quoted(reasonText) + '"');
    send(request);
}

void InviteSession::reInvite(const std::string &sdp) {
    sendOffer("INVITE", sdp);
}

void InviteSession::update(const std::string &sdp) {
    sendOffer("UPDATE", sdp);
}

void InviteSession::sendOffer(const char *method, const std::string &sdp) {
    SipMessage request = newRequest(method);
    request.addHeader("Content-Type", "application/sdp");
    request.setBody(sdp);
    m_offer = Offer::Local;
    send(request);
}

void InviteSession::refer(const Address &target, const Address &referredBy, const InviteSession *replaced) {
    std::string referTo = target.asStringUriOnly();
    if (replaced)
        // RFC 3891: the target matches its own tag as to-tag and ours as from-tag.
        referTo += "?Replaces=" + uriHeaderValue(replaced->m_callId) + "%3Bto-tag%3D" +
                   uriHeaderValue(replaced->m_remoteTag) + "%3Bfrom-tag%3D" + uriHeaderValue(replaced->m_localTag);
    SipMessage request = newRequest("REFER");
    request.addHeader("Refer-To", '<' + referTo + '>');
    request.addHeader("Referred-By", nameAddr(referredBy));
    send(request);
}

void InviteSession::infoDtmf(char digit) {
    SipMessage request = newRequest("INFO");
    request.addHeader("Content-Type", "application/dtmf-relay");
    request.setBody(std::string("Signal=") + digit + "\r\nDuration=100\r\n");
    send(request);
}

// --- Answers

void InviteSession::answerInvite(int code, const std::string &sdp, const std::string &phrase) {
    if (m_outgoing || !m_invite)
        return;
    if (isSuccess(code))
        m_confirmed = true;
    if (!sdp.empty() && isSuccess(code))
        offerSent();
    respond(answer(*m_invite, code, phrase, sdp));
}

void InviteSession::reply(const SipMessage &request, int code, const std::string &sdp) {
    const std::string method = request.method();
    if (method == "INVITE" || method == "UPDATE") {
        if (isSuccess(code)) {
            // A target refresh accepted: its Contact is where the dialog's requests go now
            // (section 12.2.2).
            if (const std::string target = contactOf(request); !target.empty())
                m_remoteTarget = target;
        } else if (code >= 300 && !request.body().empty() && m_offer == Offer::Remote) {
            m_offer = Offer::None; // the offer refused leaves the session as it was
        }
    }
    if (!sdp.empty() && isSuccess(code))
        offerSent();
    respond(answer(request, code, {}, sdp));
}

void InviteSession::refuse(Engine &engine, const SipMessage &invite, int code) {
    engine.sendResponse(SipMessage::response(invite, code, reasonPhrase(code), randomHex(10)));
}

// --- What arrives

InviteSession::Request InviteSession::receiveRequest(const SipMessage &request) {
    const std::string method = request.method();
    Request kind = Request::Other;
    if (method == "ACK")
        kind = Request::Ack;
    else if (method == "CANCEL")
        kind = Request::Cancel;
    else if (method == "BYE")
        kind = Request::Bye;
    else if (method == "INVITE")
        kind = Request::Invite;
    else if (method == "UPDATE")
        kind = Request::Update;
    else if (method == "INFO")
        kind = Request::Info;
    else if (method == "NOTIFY" && request.header("Event").rfind("refer", 0) == 0)
        kind = Request::ReferNotify;
    if (kind == Request::Ack) {
        // The ACK answers the offer of our 2xx to an INVITE that had none (RFC 3264 section 5).
        if (!request.body().empty() && m_offer == Offer::Local)
            m_offer = Offer::None;
        return kind;
    }
    if (kind == Request::Cancel)
        return kind; // the INVITE's CSeq number
    const unsigned int cseq = unsigned(std::max(0, request.cseqNumber()));
    if (m_remoteCSeq != 0 && cseq < m_remoteCSeq) {
        respond(answer(request, 500, "Out of Order", {}));
        return Request::OutOfOrder;
    }
    m_remoteCSeq = cseq;
    // Glare leaves our offer waiting (the request is refused); otherwise theirs waits for us.
    if ((kind == Request::Invite || kind == Request::Update) && !request.body().empty() && m_offer != Offer::Local)
        m_offer = Offer::Remote;
    return kind;
}

InviteSession::Exchange InviteSession::receiveResponse(const SipMessage &response) {
    const int code = response.statusCode();
    const std::string method = response.cseqMethod();
    const unsigned int cseq = unsigned(std::max(0, response.cseqNumber()));
    // The request this answers, while it waits for its final answer; a challenge that
    // answerChallenge() did not answer is final too.
    const auto sent = inFlight(method, int(cseq));
    if (isOurInvite(method, int(cseq))) {
        if (code >= 200 && sent != m_inFlight.end())
            m_inFlight.erase(sent);
        const std::string tag = SipMessage::tagOf(response.header("To"));
        // The dialog the answer makes (section 12.1.2): the callee's tag, its Contact as the
        // target, and the route set from its Record-Route, reversed.
        auto takeDialog = [this, &response, &tag] {
            m_remoteTag = tag;
            if (const std::string target = contactOf(response); !target.empty())
                m_remoteTarget = target;
            m_routeSet = recordRoutes(response);
            std::reverse(m_routeSet.begin(), m_routeSet.end());
            m_routeSetFixed = true;
        };
        if (code > 100 && code < 300)
            notePeerAllow(response);
        if (code < 200) {
            // A provisional answer with a tag opens the early dialog: its route set and target
            // hold until the 2xx (section 12.1.2).
            if (code > 100 && !tag.empty() && m_remoteTag.empty()) {
                takeDialog();
            }
            return Exchange::Invite;
        }
        if (!isSuccess(code))
            return Exchange::Invite; // the INVITE transaction acknowledges a refusal
        if (!m_confirmed) {
            m_confirmed = true;
            takeDialog();
            if (!response.body().empty())
                offerReceived();
        } else if (tag != m_remoteTag) {
            // Another branch's answer: a dialog of its own, confirmed and ended at once.
            endForkedDialog(response, tag);
            return Exchange::None;
        }
        // Every 2xx is acknowledged, retransmissions too: our ACK may have been lost.
        sendAck(cseq, *m_invite);
        return Exchange::Invite;
    }
    if (sent != m_inFlight.end()) {
        if (code < 200)
            return Exchange::None;
        const SipMessage answered = *sent;
        m_inFlight.erase(sent);
        const Exchange exchange = exchangeOf(answered);
        if (exchange == Exchange::ReInvite || exchange == Exchange::Update) {
            if (isSuccess(code)) {
                if (const std::string target = contactOf(response); !target.empty())
                    m_remoteTarget = target;
                if (m_offer == Offer::Local)
                    m_offer = Offer::None;
            } else if (m_offer == Offer::Local) {
                m_offer = Offer::None; // refused: the session stays as it was
            }
        }
        if (exchange == Exchange::ReInvite && isSuccess(code)) {
            m_lastReInviteAcked = cseq;
            m_lastReInvite = answered;
            sendAck(cseq, answered);
        }
        return exchange;
    }
    if (method == "INVITE" && isSuccess(code) && cseq != 0 && cseq == m_lastReInviteAcked && m_lastReInvite)
        sendAck(cseq, *m_lastReInvite); // a retransmitted 2xx of a re-INVITE
    return Exchange::None;
}

InviteSession::Exchange InviteSession::requestFailed(const SipMessage &request) {
    const int cseq = std::max(0, request.cseqNumber());
    const auto sent = inFlight(request.method(), cseq);
    const bool waiting = sent != m_inFlight.end();
    if (waiting)
        m_inFlight.erase(sent);
    if (isOurInvite(request.method(), cseq))
        return Exchange::Invite;
    if (!waiting)
        return request.method() == "REFER" ? Exchange::Refer : Exchange::None;
    const Exchange exchange = exchangeOf(request);
    // Our offer went nowhere: the session stays as it was.
    if ((exchange == Exchange::ReInvite || exchange == Exchange::Update) && m_offer == Offer::Local)
        m_offer = Offer::None;
    return exchange;
}

void InviteSession::endForkedDialog(const SipMessage &response, const std::string &tag) {
    const unsigned int cseq = unsigned(std::max(0, response.cseqNumber()));
    const bool again = std::find(m_forkedTags.begin(), m_forkedTags.end(), tag) != m_forkedTags.end();
    // Requests in that dialog: its tag, its Contact as the target, its route set.
    const std::string tagKept = m_remoteTag, targetKept = m_remoteTarget;
    const std::vector<std::string> routesKept = m_routeSet;
    m_remoteTag = tag;
    if (const std::string target = contactOf(response); !target.empty())
        m_remoteTarget = target;
    m_routeSet = recordRoutes(response);
    std::reverse(m_routeSet.begin(), m_routeSet.end());
    send(newRequest("ACK", cseq)); // each copy of the 2xx is acknowledged
    if (!again) {
        m_forkedTags.push_back(tag);
        send(newRequest("BYE", cseq + 1));
    }
    m_remoteTag = tagKept;
    m_remoteTarget = targetKept;
    m_routeSet = routesKept;
}

bool InviteSession::redirect(const SipMessage &response) {
    const int code = response.statusCode();
    if (!m_outgoing || !m_invite || m_confirmed || code < 300)
        return false;
    const std::string current = m_invite->requestUri();
    if (m_triedTargets.empty())
        m_triedTargets.push_back(current);
    const auto tried = [this](const std::string &uri) {
        const auto address = Address::parse(uri);
        return std::any_of(m_triedTargets.begin(), m_triedTargets.end(), [&](const std::string &done) {
            const auto other = Address::parse(done);
            return address && other ? address->equal(other) : done == uri;
        });
    };
    if (code == 300 || code == 301 || code == 302) {
        // A sips: call stays on TLS: a redirection elsewhere is not followed.
        const bool secure = isSips(m_triedTargets.front());
        for (const auto &header : response.headers("Contact"))
            for (const auto &value : SipMessage::listValues(header)) {
                const auto contact = SipMessage::headerAddress(value);
                if (!contact || !contact->isValid())
                    continue;
                const std::string uri = contact->asStringUriOnly();
                if ((secure && Engine::transportOf(uri) != "tls") || tried(uri))
                    continue;
                double q = 1.0;
                if (contact->hasParam("q"))
                    q = std::atof(contact->getParam("q").c_str());
                const bool queued = std::any_of(m_redirectTargets.begin(), m_redirectTargets.end(),
                                                [&](const auto &target) { return target.second == uri; });
                if (!queued)
                    m_redirectTargets.emplace_back(q, uri);
            }
        std::stable_sort(m_redirectTargets.begin(), m_redirectTargets.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
    }
    while (!m_redirectTargets.empty() && tried(m_redirectTargets.front().second))
        m_redirectTargets.erase(m_redirectTargets.begin());
    if (m_redirectTargets.empty() || int(m_triedTargets.size()) >= kMaxTargets)
        return false;
    const std::string target = m_redirectTargets.front().second;
    m_redirectTargets.erase(m_redirectTargets.begin());
    m_triedTargets.push_back(target);
    // A new target: the early dialog of the last one, if any, is over.
    m_remoteTag.clear();
    m_remoteTarget = target;
    m_routeSet.clear();
    m_routeSetFixed = false;
    SipMessage request = newRequest("INVITE");
    for (const auto &[name, value] : m_invite->allHeaders()) {
        const std::string lower = lowerAscii(name);
        if (lower != "via" && lower != "v" && lower != "max-forwards" && lower != "route" && lower != "from" &&
            lower != "f" && lower != "to" && lower != "t" && lower != "call-id" && lower != "i" && lower != "cseq" &&
            lower != "contact" && lower != "m")
            request.addHeader(name, value);
    }
    request.setBody(m_invite->body());
    m_invite = request;
    send(request);
    return true;
}

std::optional<char> InviteSession::dtmfDigit(const SipMessage &info) {
    const std::string body = info.body();
    const auto pos = body.find("Signal=");
    if (info.header("Content-Type") != "application/dtmf-relay" || pos == std::string::npos || pos + 7 >= body.size())
        return std::nullopt;
    return body[pos + 7];
}

int InviteSession::referProgress(const SipMessage &notify) {
    // The body is a sipfrag: "SIP/2.0 200 OK".
    const std::string frag = notify.body();
    return frag.size() > 11 && frag.rfind("SIP/2.0 ", 0) == 0 ? std::atoi(frag.c_str() + 8) : 0;
}

std::string InviteSession::reasonPhrase(int code) {
    switch (code) {
    case 100: return "Trying";
    case 180: return "Ringing";
    case 183: return "Session Progress";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 480: return "Temporarily Unavailable";
    case 481: return "Call/Transaction Does Not Exist";
    case 482: return "Loop Detected";
    case 486: return "Busy Here";
    case 487: return "Request Terminated";
    case 488: return "Not Acceptable Here";
    case 491: return "Request Pending";
    case 500: return "Server Internal Error";
    case 501: return "Not Implemented";
    case 600: return "Busy Everywhere";
    case 603: return "Decline";
    default: return code < 300 ? "OK" : "Error";
    }
}

} // namespace tavrel
