/*
 * Plays the far end of SIP calls against the client, steered by a script and by direct calls from
 * a test. Requests from the client enter through handle(), which returns the immediate answers;
 * delayed answers and the party's own requests go out through toClient(), and the client's answers
 * to those requests come back through handleResponse(). Both directions share one list of dialogs,
 * looked up by Call-ID and marked over instead of being removed. The two handlers also set the
 * clock that delays are counted from, and one counter feeds tags, branches and Call-IDs so that
 * they do not repeat.
 */
#include "sdk/engine/SimulatedCallParty.h"

#include "sdk/Address.h"
#include "sdk/engine/Sdp.h"

#include <algorithm>

namespace tavrel {

namespace {
// The methods a simulated party takes, as its INVITE and provisional answers say.
constexpr const char *kPartyAllow = "INVITE, ACK, CANCEL, BYE, UPDATE, INFO, REFER, NOTIFY, OPTIONS";
} // namespace

namespace {
// Takes what lies between ";tag=" (5 characters) and the next semicolon or the end:
// "...;tag=p3;x=1" gives "p3". Empty when the header has no tag.
std::string tagOf(const std::string &headerValue) {
    const auto pos = headerValue.find(";tag=");
    if (pos == std::string::npos)
        return {};
    const auto end = headerValue.find(';', pos + 5);
    return headerValue.substr(pos + 5, end == std::string::npos ? std::string::npos : end - pos - 5);
}

// Empty when the header does not parse; callers test for that and keep or choose another address.
std::string uriOf(const std::string &headerValue) {
    auto address = Address::parse(headerValue);
    return address ? address->asStringUriOnly() : std::string();
}
} // namespace

SimulatedCallParty::SimulatedCallParty(SimulatedNetwork *network, std::string user, std::string domain)
    : m_network(network), m_user(std::move(user)), m_domain(std::move(domain)) {}

// Walks from the newest dialog back, so when the latest call ends an older one still open becomes
// current again. The pointer goes into m_dialogs and is good only until the next push_back there.
SimulatedCallParty::Dialog *SimulatedCallParty::current() {
    for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it)
        if (!it->over)
            return &*it;
    return nullptr;
}

// Finds dialogs that are over as well, so a late BYE or INFO is still answered with the dialog's
// own tag, and a final response to a cancelled INVITE is still recorded.
SimulatedCallParty::Dialog *SimulatedCallParty::find(const std::string &callId) {
    for (auto &dialog : m_dialogs)
        if (dialog.callId == callId)
            return &dialog;
    return nullptr;
}

bool SimulatedCallParty::inCall() const {
    for (const auto &dialog : m_dialogs)
        if (!dialog.over && dialog.answered)
            return true;
    return false;
}

std::vector<SipMessage> SimulatedCallParty::invites() const {
    std::vector<SipMessage> out;
    for (const auto &request : m_requests)
        if (request.method() == "INVITE")
            out.push_back(request);
    return out;
}

// The script's own text wins unchanged; otherwise the answer is built from the offer, taking over
// its encryption and video and keeping only its first audio codec.
std::string SimulatedCallParty::answerSdp(const std::string &offerText) const {
    if (!m_script.answerSdp.empty())
        return m_script.answerSdp;
    const Sdp offer = Sdp::parse(offerText);
    Sdp answer;
    answer.audio = offer.audio;
    answer.audioCodecs = offer.audioCodecs;
    // The check matters because resize(1) on an empty list would add an empty codec name.
    if (!answer.audioCodecs.empty())
        answer.audioCodecs.resize(1);
    answer.telephoneEvent = offer.telephoneEvent && m_script.telephoneEvent;
    // What the party does with the offered direction, limited by its own wish.
    MediaDirection direction = Sdp::reversed(offer.audioDirection);
    // The script can only narrow a two-way offer. When the offer already restricts the direction,
    // its reversed form stands, whatever the script says.
    if (m_script.audioDirection != MediaDirection::SendRecv && direction == MediaDirection::SendRecv)
        direction = m_script.audioDirection;
    answer.audioDirection = direction;
    answer.video = offer.video;
    answer.videoDirection = Sdp::reversed(offer.videoDirection);
    answer.encryption = offer.encryption;
    return answer.toString();
}

void SimulatedCallParty::toClient(SipMessage message, int64_t delayMs) {
    SimulatedNetwork::ClientBound item;
    // Delays count from the time of the last handle() or handleResponse() call: a delay of 500 at
    // 2000 is due at 2500. Without a delay the due time is 0.
    item.dueMs = delayMs > 0 ? m_now + delayMs : 0;
    item.message = std::move(message);
    // shared_from_this() needs the party to be owned by a shared_ptr already.
    m_network->sendToClient(shared_from_this(), std::move(item));
}

// Every call uses up a branch number and raises the dialog's CSeq before writing it, so a dialog
// that starts at 0 sends its first request as 1. ACK and CANCEL, which must repeat the INVITE's
// number, overwrite the header afterwards.
SipMessage SimulatedCallParty::inDialogRequest(Dialog &dialog, const std::string &method) {
    SipMessage request = SipMessage::request(method, dialog.clientUri);
    request.addHeader("Via", "SIP/2.0/TLS 198.51.100.7:5061;branch=z9hG4bKp" + std::to_string(++m_counter));
    const std::string own = '<' + uri() + ">;tag=" + dialog.localTag;
    std::string peer = '<' + dialog.clientUri + '>';
    // The client's tag is unknown until it first responds, so the opening INVITE of call() goes
    // out with no To tag.
    if (!dialog.remoteTag.empty())
        peer += ";tag=" + dialog.remoteTag;
    request.addHeader("From", own);
    request.addHeader("To", peer);
    request.addHeader("Call-ID", dialog.callId);
    request.addHeader("CSeq", std::to_string(++dialog.cseq) + ' ' + method);
    request.addHeader("Contact", "<sip:" + m_user + "@198.51.100.7:5061;transport=tls>");
    return request;
}

std::vector<SipMessage> SimulatedCallParty::handle(const SipMessage &request, int64_t nowMs) {
    // Must come before any toClient() call below, which adds the script's delay to this time.
    m_now = nowMs;
    // Recorded before anything is decided, so requests() and invites() also show INVITEs that were
    // challenged or left unanswered.
    m_requests.push_back(request);
    const std::string method = request.method();
    Dialog *dialog = find(request.callId());

    // Only an INVITE with an unknown Call-ID is challenged; re-INVITEs pass. No dialog is stored
    // for a challenged one, so the client's second try, even with the same Call-ID, comes through
    // here again.
    if (method == "INVITE" && !dialog && m_script.challengeCode != 0) {
        const bool proxy = m_script.challengeCode == 407;
        const std::string user = m_script.challengeUser.empty() ? m_user : m_script.challengeUser;
        if (!SimulatedNetwork::digestAnswerValid(request, proxy, user, m_script.challengeRealm,
                                                 m_script.challengePassword, "MD5", m_nonce)) {
            // Each failed try gets a new nonce that replaces the previous one, and the next INVITE
            // is checked against it.
            m_nonce = m_network->nextNonce();
            SipMessage reply = SipMessage::response(request, m_script.challengeCode,
                                                    proxy ? "Proxy Authentication Required" : "Unauthorized",
                                                    "p" + std::to_string(++m_counter));
            reply.addHeader(proxy ? "Proxy-Authenticate" : "WWW-Authenticate",
                            "Digest realm=\"" + m_script.challengeRealm + "\", nonce=\"" + m_nonce +
                                "\", algorithm=MD5, qop=\"auth\"");
            return {reply};
        }
    }
    if (method == "INVITE" && !dialog) {
        Dialog fresh;
        fresh.callId = request.callId();
        fresh.invite = request;
        fresh.localTag = "p" + std::to_string(++m_counter);
        fresh.remoteTag = tagOf(request.header("From"));
        fresh.clientUri = uriOf(request.header("Contact"));
        if (fresh.clientUri.empty())
            fresh.clientUri = uriOf(request.header("From"));
        // Replaces the default of 1, so the party's first own request in this dialog carries CSeq
        // 1.
        fresh.cseq = 0;
        m_dialogs.push_back(fresh);
        Dialog &d = m_dialogs.back();
        std::vector<SipMessage> out;
        // The dialog is stored even when the party stays silent, so a later CANCEL finds it and
        // gets its 200 and 487.
        if (m_script.onInvite == OnInvite::Silent)
            return out;
        out.push_back(SipMessage::response(request, 100, "Trying"));
        switch (m_script.onInvite) {
        case OnInvite::Ring:
            out.push_back(SipMessage::response(request, 180, "Ringing", d.localTag));
            out.back().addHeader("Allow", kPartyAllow);
            break;
        // Carries a session description but leaves the dialog unanswered, so answer(), refuse()
        // and update() still work on it.
        case OnInvite::EarlyMedia: {
            SipMessage progress = SipMessage::response(request, 183, "Session Progress", d.localTag);
            progress.addHeader("Allow", kPartyAllow);
            progress.addHeader("Content-Type", "application/sdp");
            progress.setBody(answerSdp(request.body()));
            out.push_back(progress);
            break;
        }
        case OnInvite::Answer:
        case OnInvite::Refuse: {
            out.push_back(SipMessage::response(request, 180, "Ringing", d.localTag));
            out.back().addHeader("Allow", kPartyAllow);
            // A placeholder that both branches below replace; status 0 is not sent.
            SipMessage final = SipMessage::response(request, 0, "", d.localTag);
            if (m_script.onInvite == OnInvite::Answer) {
                final = SipMessage::response(request, 200, "OK", d.localTag);
                addAnswerHeaders(final);
                final.addHeader("Content-Type", "application/sdp");
                final.setBody(answerSdp(request.body()));
                // Set now even if the 200 goes out later, so during the delay inCall() is true and
                // a CANCEL brings no 487.
                d.answered = true;
            } else {
                final = SipMessage::response(request, m_script.refuseCode, "Refused", d.localTag);
                d.over = true;
            }
            // Without a delay the final response follows the 100 and 180 in the returned list;
            // with one it leaves on its own through toClient().
            if (m_script.delayMs > 0)
                toClient(final, m_script.delayMs);
            else
                out.push_back(final);
            break;
        }
        case OnInvite::Silent: break;
        }
        return out;
    }
    if (method == "MESSAGE" && !dialog) {
        const int code = m_script.messageAnswer;
        return {SipMessage::response(request, code, code < 300 ? "OK" : "Refused", "p" + std::to_string(++m_counter))};
    }
    // Everything below may rely on a known dialog.
    if (!dialog)
        return {SipMessage::response(request, 481, "Call/Transaction Does Not Exist", "x")};
    // SIP has no response to an ACK.
    if (method == "ACK")
        return {};
    if (method == "INVITE") {
        // A re-INVITE of the client: hold, resume or another update.
        const Sdp offer = Sdp::parse(request.body());
        // Updated before the script is asked, so the hold state follows the offer even when the
        // re-INVITE is left waiting.
        m_heldByClient = offer.audioDirection == MediaDirection::SendOnly || offer.audioDirection == MediaDirection::Inactive;
        if (!m_script.answerReInvites)
            return {};
        SipMessage ok = SipMessage::response(request, 200, "OK", dialog->localTag);
        ok.addHeader("Content-Type", "application/sdp");
        ok.setBody(answerSdp(request.body()));
        return {ok};
    }
    // A result of 0 gives no answer and 300 or more refuses with that code; any other value is
    // sent as a plain 200. Unlike a re-INVITE, a refused UPDATE leaves the hold state as it was.
    if (method == "UPDATE") {
        if (m_script.updateResult == 0)
            return {};
        if (m_script.updateResult >= 300)
            return {SipMessage::response(request, m_script.updateResult, "Refused", dialog->localTag)};
        SipMessage ok = SipMessage::response(request, 200, "OK", dialog->localTag);
        // An UPDATE without a body offers nothing, so its 200 carries no description and the hold
        // state stays.
        if (!request.body().empty()) {
            const Sdp offer = Sdp::parse(request.body());
            m_heldByClient = offer.audioDirection == MediaDirection::SendOnly || offer.audioDirection == MediaDirection::Inactive;
            ok.addHeader("Content-Type", "application/sdp");
            ok.setBody(answerSdp(request.body()));
        }
        return {ok};
    }
    if (method == "BYE") {
        dialog->over = true;
        return {SipMessage::response(request, 200, "OK", dialog->localTag)};
    }
    // A CANCEL that comes in time needs two responses: 200 to the CANCEL itself and 487 to the
    // INVITE, built from the stored request so that it matches that transaction. Once the call is
    // answered or over, only the 200 is due.
    if (method == "CANCEL") {
        SipMessage ok = SipMessage::response(request, 200, "OK", dialog->localTag);
        if (!dialog->answered && !dialog->over) {
            dialog->over = true;
            SipMessage terminated = SipMessage::response(dialog->invite, 487, "Request Terminated", dialog->localTag);
            return {ok, terminated};
        }
        return {ok};
    }
    if (method == "INFO") {
        const std::string body = request.body();
        const auto pos = body.find("Signal=");
        // "Signal=" is 7 characters long, so "Signal=5" yields 5. The bound skips a body that ends
        // right after the equals sign; the INFO still gets its 200.
        if (pos != std::string::npos && pos + 7 < body.size()) {
            m_digits += body[pos + 7];
            m_digitMethods.push_back("info");
        }
        return {SipMessage::response(request, 200, "OK", dialog->localTag)};
    }
    if (method == "REFER")
        return handleRefer(*dialog, request);
    return {SipMessage::response(request, 200, "OK", dialog->localTag)};
}

// Takes the transfer request and reports its progress without placing a call. The target is noted
// first, so referTargets() also lists refused ones; a 403 ends there with no NOTIFY.
std::vector<SipMessage> SimulatedCallParty::handleRefer(Dialog &dialog, const SipMessage &request) {
    const std::string referTo = request.header("Refer-To");
    m_referTargets.push_back(referTo);
    if (m_script.referResult == 403)
        return {SipMessage::response(request, 403, "Forbidden", dialog.localTag)};
    int outcome = m_script.referResult;
    if (outcome == 0) {
        auto target = Address::parse(referTo);
        // A target that does not parse counts as not found, the same as a user without an
        // endpoint.
        outcome = target && m_network->endpoint(target->getUsername()) ? 200 : 404;
    }
    // The outcome of the new call reaches the transferor in NOTIFYs of sipfrags (RFC 3515).
    auto notify = [&](const std::string &frag, bool final) {
        SipMessage n = inDialogRequest(dialog, "NOTIFY");
        n.addHeader("Event", "refer");
        n.addHeader("Subscription-State", final ? "terminated;reason=noresource" : "active;expires=60");
        n.addHeader("Content-Type", "message/sipfrag");
        n.setBody(frag);
        toClient(n);
    };
    notify("SIP/2.0 100 Trying", false);
    // A negative result stops after the "100 Trying" NOTIFY, leaving the client's subscription
    // open with no outcome.
    if (outcome < 0)
        return {SipMessage::response(request, 202, "Accepted", dialog.localTag)};
    // A result of 486, for example, is reported as "SIP/2.0 486 Failed", and this NOTIFY ends the
    // subscription.
    notify("SIP/2.0 " + std::to_string(outcome) + (outcome < 300 ? " OK" : " Failed"), true);
    return {SipMessage::response(request, 202, "Accepted", dialog.localTag)};
}

// Takes the client's responses to requests the party sent. MESSAGE comes first because it has no
// dialog; of the rest, only final answers to UPDATE and INVITE are recorded, though any response
// in a dialog can supply the missing tag.
void SimulatedCallParty::handleResponse(const SipMessage &response, int64_t nowMs) {
    m_now = nowMs;
    if (response.cseqMethod() == "MESSAGE") {
        // Provisional responses and unknown Call-IDs are skipped. A message sent twice and
        // answered twice adds two entries.
        if (response.statusCode() >= 200 &&
            std::find(m_messageCallIds.begin(), m_messageCallIds.end(), response.callId()) != m_messageCallIds.end())
            m_messageAnswers.push_back(response.statusCode());
        return;
    }
    Dialog *dialog = find(response.callId());
    if (!dialog)
        return;
    // The first tag seen is kept. A provisional response is enough, which is what lets update()
    // work before the call is answered.
    if (dialog->remoteTag.empty())
        dialog->remoteTag = tagOf(response.header("To"));
    if (response.cseqMethod() == "UPDATE" && response.statusCode() >= 200) {
        m_lastUpdateAnswer = response.statusCode();
        m_lastUpdateAnswerBody = response.body();
        return;
    }
    if (response.cseqMethod() != "INVITE" || response.statusCode() < 200)
        return;
    m_lastInviteAnswer = response;
    // CSeq 1 marks the opening INVITE only in dialogs the party started. In a dialog the client
    // started, the party's own INVITE is a re-INVITE even with number 1.
    if (dialog->clientInitiated || response.cseqNumber() != 1)
        m_lastReInviteAnswer = response.statusCode();
    if (!dialog->clientInitiated && response.cseqNumber() == 1) {
        m_lastFinal = response.statusCode();
        // Only a refused opening INVITE ends the dialog; a refused re-INVITE leaves the call up.
        if (response.statusCode() >= 300) {
            dialog->over = true;
            return;
        }
        dialog->answered = true;
        // Must precede the ACK below: from here on requests go to the client's Contact instead of
        // the address that was called.
        const std::string contact = uriOf(response.header("Contact"));
        if (!contact.empty())
            dialog->clientUri = contact;
    }
    if (response.statusCode() < 300) {
        SipMessage ack = inDialogRequest(*dialog, "ACK");
        ack.setHeader("CSeq", std::to_string(response.cseqNumber()) + " ACK");
        // The ACK repeats the INVITE's number, so the one inDialogRequest() took is given back:
        // INVITE 1, ACK 1, then BYE 2.
        --dialog->cseq;
        toClient(ack);
    }
}

void SimulatedCallParty::handleDtmf(const std::string &callId, char digit, bool inBand) {
    if (!find(callId))
        return;
    m_digits += digit;
    m_digitMethods.push_back(inBand ? "inband" : "rfc2833");
}

void SimulatedCallParty::addAnswerHeaders(SipMessage &answer) const {
    // The comparison is exact, so only a script header spelled "Contact" suppresses the party's
    // own.
    const bool ownContact = std::none_of(m_script.answerHeaders.begin(), m_script.answerHeaders.end(),
                                         [](const auto &header) { return header.first == "Contact"; });
    if (ownContact)
        answer.addHeader("Contact", "<sip:" + m_user + "@198.51.100.7:5061;transport=tls>");
    for (const auto &[name, value] : m_script.answerHeaders)
        answer.addHeader(name, value);
}

// Works only on a call the client placed and that is still unanswered. The description answers the
// offer in the stored INVITE, and the script's delay does not apply here.
bool SimulatedCallParty::answer() {
    Dialog *d = current();
    if (!d || !d->clientInitiated || d->answered)
        return false;
    SipMessage ok = SipMessage::response(d->invite, 200, "OK", d->localTag);
    addAnswerHeaders(ok);
    ok.addHeader("Content-Type", "application/sdp");
    ok.setBody(answerSdp(d->invite.body()));
    d->answered = true;
    toClient(ok);
    return true;
}

bool SimulatedCallParty::refuse(int code) {
    Dialog *d = current();
    if (!d || !d->clientInitiated || d->answered)
        return false;
    d->over = true;
    toClient(SipMessage::response(d->invite, code, "Refused", d->localTag));
    return true;
}

bool SimulatedCallParty::hangUp() {
    Dialog *d = current();
    if (!d || !d->answered)
        return false;
    // Marked over without waiting for the client's response; the dialog stays in the list, so d
    // remains valid for the BYE.
    d->over = true;
    toClient(inDialogRequest(*d, "BYE"));
    return true;
}

bool SimulatedCallParty::hold() {
    return reInvite(MediaDirection::SendOnly);
}

bool SimulatedCallParty::resume() {
    return reInvite(MediaDirection::SendRecv);
}

bool SimulatedCallParty::reInvite(MediaDirection audioDirection) {
    Dialog *d = current();
    if (!d || !d->answered)
        return false;
    sendOffer(*d, "INVITE", audioDirection);
    return true;
}

// The reverse of reInvite(): it needs a dialog not yet answered, and a known client tag.
bool SimulatedCallParty::update(MediaDirection audioDirection) {
    Dialog *d = current();
    if (!d || d->answered || d->remoteTag.empty())
        return false;
    sendOffer(*d, "UPDATE", audioDirection);
    return true;
}

void SimulatedCallParty::sendOffer(Dialog &dialog, const std::string &method, MediaDirection audioDirection) {
    SipMessage request = inDialogRequest(dialog, method);
    Sdp sdp;
    sdp.audioCodecs = {"PCMU/8000"};
    sdp.telephoneEvent = m_script.telephoneEvent;
    sdp.audioDirection = audioDirection;
    request.addHeader("Content-Type", "application/sdp");
    // A scripted offer goes out as written, so the direction asked for by hold(), resume() or
    // update() has no effect on it.
    request.setBody(m_script.offerSdp.empty() ? sdp.toString() : m_script.offerSdp);
    toClient(request);
}

// With viaInfo, 5 travels as a "Signal=5" body, the same form handle() reads. Otherwise the item
// holds just the Call-ID and the digit, with no SIP message set, which is why it bypasses
// toClient().
bool SimulatedCallParty::sendDtmf(char digit, bool viaInfo) {
    Dialog *d = current();
    if (!d || !d->answered)
        return false;
    if (viaInfo) {
        SipMessage info = inDialogRequest(*d, "INFO");
        info.addHeader("Content-Type", "application/dtmf-relay");
        info.setBody(std::string("Signal=") + digit + "\r\nDuration=100\r\n");
        toClient(info);
        return true;
    }
    SimulatedNetwork::ClientBound item;
    item.callId = d->callId;
    item.digit = digit;
    m_network->sendToClient(shared_from_this(), std::move(item));
    return true;
}

bool SimulatedCallParty::cancel() {
    Dialog *d = current();
    if (!d || d->clientInitiated || d->answered)
        return false;
    d->over = true;
    // A CANCEL must match the INVITE it withdraws, so the next CSeq number and any To tag learned
    // from a provisional response are replaced by the INVITE's number 1 and its untagged To.
    SipMessage cancel = inDialogRequest(*d, "CANCEL");
    cancel.setHeader("CSeq", "1 CANCEL");
    cancel.setHeader("To", '<' + d->clientUri + '>');
    toClient(cancel);
    return true;
}

// Stores no dialog; the Call-ID is remembered instead, so that handleResponse() can recognise the
// answer. The counter moves three times: from 4, the Call-ID ends in 5, the branch in 6 and the
// tag in 7.
std::string SimulatedCallParty::sendMessage(const std::string &user, const std::string &domain,
                                            const std::string &text, const std::string &contentType) {
    const std::string callId = "party-message-" + m_user + '-' + std::to_string(++m_counter);
    SipMessage request = SipMessage::request("MESSAGE", "sip:" + user + '@' + domain);
    request.addHeader("Via", "SIP/2.0/TLS 198.51.100.7:5061;branch=z9hG4bKp" + std::to_string(++m_counter));
    request.addHeader("Max-Forwards", "70");
    request.addHeader("From", '<' + uri() + ">;tag=p" + std::to_string(++m_counter));
    request.addHeader("To", "<sip:" + user + '@' + domain + '>');
    request.addHeader("Call-ID", callId);
    request.addHeader("CSeq", "1 MESSAGE");
    request.addHeader("Content-Type", contentType);
    request.setBody(text);
    m_messageCallIds.push_back(callId);
    m_lastMessage = request;
    toClient(request);
    return callId;
}

bool SimulatedCallParty::repeatLastMessage() {
    if (!m_lastMessage)
        return false;
    // The stored copy keeps its branch and tag too, and its Call-ID is already on the list of
    // expected answers.
    toClient(*m_lastMessage);
    return true;
}

std::string SimulatedCallParty::call(const std::string &user, const std::string &domain, const Headers &headers) {
    Dialog d;
    d.clientInitiated = false;
    d.callId = "party-" + m_user + '-' + std::to_string(++m_counter);
    d.localTag = "p" + std::to_string(++m_counter);
    d.clientUri = "sip:" + user + '@' + domain;
    // Makes the INVITE number 1, which handleResponse() and cancel() both take as the mark of the
    // opening INVITE.
    d.cseq = 0;
    SipMessage invite = inDialogRequest(d, "INVITE");
    invite.addHeader("Allow", kPartyAllow);
    for (const auto &[name, value] : headers)
        invite.addHeader(name, value);
    Sdp sdp;
    sdp.audioCodecs = {"PCMU/8000", "PCMA/8000"};
    sdp.telephoneEvent = m_script.telephoneEvent;
    sdp.audioDirection = m_script.audioDirection;
    invite.addHeader("Content-Type", "application/sdp");
    invite.setBody(m_script.offerSdp.empty() ? sdp.toString() : m_script.offerSdp);
    d.invite = invite;
    // The list holds a copy, so this comes after the INVITE is built: the copy then carries the
    // raised CSeq and the INVITE itself.
    m_dialogs.push_back(d);
    toClient(invite);
    return d.callId;
}

} // namespace tavrel
