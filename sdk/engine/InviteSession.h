// The INVITE dialog of one call and the wire form of every request and answer in it; SDK thread.
#pragma once

#include "sdk/engine/ChallengeAnswer.h"
#include "sdk/engine/SipMessage.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

class Address;
class Engine;

// Keeps the dialog state of RFC 3261 section 12 (Call-ID, local and remote tags, local and
// remote CSeq, route set, remote target), the request waiting for its final answer and which
// side's offer waits for an answer (RFC 3264), builds each request and answer and hands it to
// the engine. What the messages mean for the call (its states, media, listeners) is the
// call's: the session only says what an incoming message is to the dialog.
//
// The route set comes from Record-Route: the incoming INVITE's as it is, a provisional or 2xx
// answer's reversed for an outgoing call; before that the account's routes (outbound proxy)
// are the Route headers. A first route without ";lr" is a strict router (section 12.2.1.1):
// it becomes the request URI and the remote target the last Route. Via and Contact name the
// transport of the first hop.
//
// Engines make sessions through Engine::createInviteSession; this class is the one that
// speaks SIP text over the engine's sendRequest/sendResponse, and its operations are virtual
// so that an engine with a dialog layer of its own can supply another.
class InviteSession {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Setup {
        // Outgoing: our identity (From) and the callee (To, and the first remote target).
        std::shared_ptr<const Address> local;
        std::shared_ptr<const Address> remote;
        // The account's routes (URIs, first hop first), used until the dialog has its own.
        std::vector<std::string> routes;
        // The user part of our Contact; may be empty.
        std::string contactUser;
        // User privacy (RFC 3323 section 4.1): From is anonymous in every request of the dialog.
        bool anonymous = false;
        // Incoming: the INVITE that opens the dialog; local, remote and the route set are read
        // from it.
        std::optional<SipMessage> invite;
    };

    // What an incoming request is to the dialog.
    enum class Request { Ack, Cancel, Bye, Invite, Update, Info, ReferNotify, OutOfOrder, Other };
    // What an answer, or a request that failed, belongs to: our INVITE, or a request of ours
    // in the dialog (None: a BYE, or nothing waiting).
    enum class Exchange { Invite, ReInvite, Update, Refer, Info, None };
    // Whose offer waits for its answer.
    enum class Offer { None, Local, Remote };

    InviteSession(Engine &engine, const Setup &setup);
    virtual ~InviteSession();

    // False for an incoming INVITE whose From or To does not parse.
    bool isValid() const { return m_valid; }
    bool isOutgoing() const { return m_outgoing; }

    const std::string &callId() const { return m_callId; }
    const std::string &localTag() const { return m_localTag; }
    const std::string &remoteTag() const { return m_remoteTag; }
    const std::string &remoteTarget() const { return m_remoteTarget; }
    // The dialog's route set once it has one (Route values, first hop first).
    const std::vector<std::string> &routeSet() const { return m_routeSet; }
    unsigned int localCSeq() const { return m_cseq; }
    // The CSeq number of the last request of the remote party in the dialog; 0 before any.
    unsigned int remoteCSeq() const { return m_remoteCSeq; }
    // The transport of the next request's first hop: "udp", "tcp" or "tls".
    std::string transport() const;
    // The remote party (From of an incoming INVITE) and we (its To), without tags.
    std::shared_ptr<Address> remoteAddress() const;
    std::shared_ptr<Address> localAddress() const;
    Offer offer() const { return m_offer; }
    // Whether a request of ours of that exchange waits for its final answer (the INVITE that
    // opens our call is no re-INVITE).
    bool awaitsAnswer(Exchange exchange) const;
    // Whether the remote party listed the method in the Allow of its INVITE or of an answer to
    // ours (RFC 3261 section 20.5); false when it sent no Allow.
    bool peerAllows(const std::string &method) const;

    // --- Requests we send.
    // The initial INVITE with our offer, the User-Agent, the custom headers and a Privacy
    // header (unless the custom ones have one).
    virtual void invite(const std::string &sdp, const std::string &userAgent, const Headers &customHeaders,
                        const std::string &privacy);
    // Sends the challenged request again after a 401 or 407 (same Call-ID and tags, next CSeq, a
    // new branch; RFC 3261 section 22.2), answering every challenge of the dialog's series so far
    // (a registrar's and proxies' together) from the keyring: the INVITE before the dialog is
    // confirmed, and any request of the dialog still waiting for its answer (BYE, re-INVITE,
    // UPDATE, INFO, REFER). False when the answer is to no such request, carries no digest
    // challenge we can compute, there is no credential for it, or the request already carried
    // this secret's answer and the nonce was not stale (the secret was refused) or was found
    // stale a third time in a row (see ChallengeAnswer): each request answers its challenge once.
    virtual bool answerChallenge(const SipMessage &response, const ChallengeAnswer::Keyring &keyring);
    // After a redirection (3xx) or a refusal of a target the redirection gave, sends the INVITE
    // to the next of the Contacts received, highest q first (section 8.1.3.4): same Call-ID,
    // From and To, the next CSeq. A target is never tried twice, at most kMaxTargets are
    // tried, and a call to a sips: URI only follows a redirection to a TLS target. False when
    // there is none left to try.
    virtual bool redirect(const SipMessage &response);
    static constexpr int kMaxTargets = 5;
    // Whether a request of ours with that method still waits for its final answer.
    bool awaitsAnswerTo(const std::string &method) const;
    // CANCEL of our INVITE (section 9.1): its request URI, Call-ID, From, To, Route, Via (the
    // same branch) and CSeq number.
    virtual void cancel();
    // BYE, with a Reason header (RFC 3326) when code is not 0. Sent once: later calls do nothing.
    virtual void bye(int reasonCode = 0, const std::string &reasonText = {});
    virtual void reInvite(const std::string &sdp);
    // UPDATE with an offer (RFC 3311), in the early or confirmed dialog.
    virtual void update(const std::string &sdp);
    // REFER of the remote party to the target (RFC 3515), with Replaces naming the other
    // session's dialog for an attended transfer (RFC 3891).
    virtual void refer(const Address &target, const Address &referredBy, const InviteSession *replaced = nullptr);
    // One DTMF digit as INFO (application/dtmf-relay).
    virtual void infoDtmf(char digit);

    // --- Answers we send.
    // An answer to the incoming INVITE; 1xx and 2xx carry our Contact and the Record-Route,
    // a 2xx the description.
    virtual void answerInvite(int code, const std::string &sdp = {}, const std::string &phrase = {});
    // An answer to a request of the dialog; 2xx to INVITE and UPDATE carry our Contact and
    // the description, and a 2xx to a target refresh adopts its Contact as the remote target.
    virtual void reply(const SipMessage &request, int code, const std::string &sdp = {});
    // Refuses an INVITE that opens no call (no session for it).
    static void refuse(Engine &engine, const SipMessage &invite, int code);

    // --- What arrives.
    // Takes a request of the remote party: its CSeq number, and the answer an ACK carries. A
    // request older than the last one is answered 500 here and reported as OutOfOrder
    // (section 12.2.2).
    virtual Request receiveRequest(const SipMessage &request);
    // Takes an answer: a provisional answer with a tag opens the early dialog, a 2xx to our
    // INVITE confirms it (tag, target, route set) and is acknowledged (each retransmission
    // too), and the final answer to the request in flight ends its wait (a 2xx to a re-INVITE
    // is acknowledged, its Contact becomes the target).
    virtual Exchange receiveResponse(const SipMessage &response);
    // A request of ours that the engine could not complete.
    virtual Exchange requestFailed(const SipMessage &request);

    // The digit of an INFO carrying application/dtmf-relay; nullopt for any other.
    static std::optional<char> dtmfDigit(const SipMessage &info);
    // The status code of the sipfrag a NOTIFY of a REFER reports; 0 when it has none.
    static int referProgress(const SipMessage &notify);
    static std::string reasonPhrase(int code);

protected:
    // A request in the dialog: Via with a new branch, Max-Forwards, the route set, From, To,
    // Call-ID, CSeq (the next number unless given) and Contact.
    SipMessage newRequest(const std::string &method, unsigned int cseq = 0);
    // A re-INVITE or UPDATE carrying our offer; it waits for its final answer.
    void sendOffer(const char *method, const std::string &sdp);
    SipMessage answer(const SipMessage &request, int code, const std::string &phrase, const std::string &sdp);
    // The Route values of the next request; the request URI and the remote target's Route for
    // a strict first hop.
    std::vector<std::string> routes() const;
    std::string contactUri() const;
    // Our Contact in an answer to the request: on the transport the request came over (its top
    // Via), sips: when the request URI is (section 12.1.1).
    std::string contactUriFor(const SipMessage &request) const;
    // The Allow of a message of the remote party, when it has one.
    void notePeerAllow(const SipMessage &message);
    // ACK and BYE of a dialog another branch of our INVITE made with its 2xx, once
    // (section 13.2.2.4): the call keeps the first.
    void endForkedDialog(const SipMessage &response, const std::string &tag);
    void send(const SipMessage &request);
    void respond(const SipMessage &response);
    // The ACK of a 2xx carries the credentials of the INVITE it acknowledges (section 13.2.2.4).
    void sendAck(unsigned int cseq, const SipMessage &invite);
    // The offer/answer state after a description went out or came in.
    void offerSent();
    void offerReceived();
    static Exchange exchangeOf(const SipMessage &request);
    // Whether the method and CSeq number are those of the INVITE that opens our outgoing call.
    bool isOurInvite(const std::string &method, int cseq) const;
    // Our request of that method and CSeq number still waiting for its final answer; end() when none.
    std::vector<SipMessage>::iterator inFlight(const std::string &method, int cseq);

    Engine &m_engine;
    bool m_valid = true;
    bool m_outgoing = true;
    std::string m_local;  // our name-addr, no tag
    std::string m_remote; // theirs
    bool m_anonymous = false;
    std::string m_contactUser;
    std::vector<std::string> m_accountRoutes;

    std::string m_callId, m_localTag, m_remoteTag, m_remoteTarget;
    std::vector<std::string> m_routeSet;
    bool m_routeSetFixed = false;
    bool m_confirmed = false; // a 2xx to the INVITE was sent or received
    unsigned int m_cseq = 0;
    unsigned int m_remoteCSeq = 0;
    std::optional<SipMessage> m_invite;  // our INVITE as last sent, or the remote party's
    unsigned int m_lastReInviteAcked = 0; // CSeq of the last re-INVITE whose 2xx we acknowledged
    std::optional<SipMessage> m_lastReInvite; // that re-INVITE, whose credentials its ACKs carry
    ChallengeAnswer m_auth; // the challenges of the dialog's requests and their answers
    // Our requests without their final answer yet, in the order sent (not ACK or CANCEL): the
    // INVITE, BYE, re-INVITE, UPDATE, INFO, REFER. The CSeq number and method find one.
    std::vector<SipMessage> m_inFlight;
    bool m_byeSent = false;
    std::optional<std::vector<std::string>> m_peerAllow; // the methods of the remote party's last Allow
    std::vector<std::string> m_forkedTags;               // other dialogs of our INVITE, ended
    std::vector<std::string> m_triedTargets;              // the request URIs our INVITE went to
    std::vector<std::pair<double, std::string>> m_redirectTargets; // still to try, best first
    Offer m_offer = Offer::None;
};

} // namespace tavrel
