// A remote call party of the simulated network, scripted by tests through the test control face; SDK thread.
#pragma once

#include "sdk/Enums.h"
#include "sdk/engine/SimulatedNetwork.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// Answers INVITEs addressed to its user as its script says, and acts on its current dialog
// (the last one not over) when a test asks: answers, refuses, hangs up, holds, resumes, sends
// DTMF, calls the client. Everything it sends reaches the client through the network at the
// next Core::iterate() (or later, for the script's delayed answers).
class SimulatedCallParty : public SimulatedNetwork::Endpoint, public std::enable_shared_from_this<SimulatedCallParty> {
public:
    enum class OnInvite {
        Ring,       // 100 and 180, then waits for answer() or refuse()
        Answer,     // 100, 180 and 200 (the 200 after delayMs)
        Refuse,     // 100, 180 and refuseCode (after delayMs)
        Silent,     // no answer at all: the client's transaction times out
        EarlyMedia  // 100 and 183 with a session description, then waits
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;
    struct Script {
        OnInvite onInvite = OnInvite::Ring;
        int refuseCode = 486;
        int64_t delayMs = 0;
        // Offers and accepts telephone events (RFC 4733).
        bool telephoneEvent = true;
        MediaDirection audioDirection = MediaDirection::SendRecv;
        // Added to the party's 200 answers; a Contact among them replaces the party's own (a
        // focus answers with its conference's address and isfocus).
        Headers answerHeaders;
        // Outcome of a transfer asked of this party: 0 lets the network decide (200 when the
        // target user has a party, 404 otherwise); 403 refuses the REFER itself; any other
        // code is reported as the final outcome; -1 accepts the REFER and never sends its final
        // NOTIFY (a peer that loses the outcome).
        int referResult = 0;
        // Answer to the client's UPDATE: 200 with a session description, another final code
        // (491, 488 ...) to refuse it, 0 for no answer at all.
        int updateResult = 200;
        // Whether the party answers the client's re-INVITEs (false: it keeps them waiting).
        bool answerReInvites = true;
        // 401 or 407: a new INVITE must carry a digest answer of challengeUser (the To user
        // when empty) for the realm and password, else it is challenged; 0 asks for none.
        int challengeCode = 0;
        std::string challengeRealm = "sip.example.org";
        std::string challengeUser;
        std::string challengePassword;
        // The answer to an instant message (MESSAGE outside a dialog).
        int messageAnswer = 200;
        // Descriptions written out as a real peer writes them (several a=crypto suites, a c=
        // line per m= line, its own payload numbers, 30 ms packets ...), sent as they are in
        // place of the party's own: offerSdp in its INVITEs and re-INVITEs, answerSdp in its
        // answers. Empty: the party writes its own.
        std::string offerSdp;
        std::string answerSdp;
    };

    SimulatedCallParty(SimulatedNetwork *network, std::string user, std::string domain);

    std::string user() const { return m_user; }
    std::string uri() const { return "sip:" + m_user + '@' + m_domain; }
    void setScript(const Script &script) { m_script = script; }
    const Script &script() const { return m_script; }

    // --- Actions on the current dialog; false when there is none fit for it.
    bool answer();
    bool refuse(int code);
    bool hangUp();
    bool hold();
    bool resume();
    // Sends an UPDATE with a new offer in the current early dialog (RFC 3311): the call is not
    // answered yet and the client's tag is known.
    bool update(MediaDirection audioDirection = MediaDirection::SendRecv);
    // As a telephone event on the media, or as SIP INFO (application/dtmf-relay).
    bool sendDtmf(char digit, bool viaInfo);
    // Withdraws its own unanswered INVITE (CANCEL).
    bool cancel();
    // Calls a user of the client with the headers added to the INVITE; returns its Call-ID.
    std::string call(const std::string &user, const std::string &domain, const Headers &headers = {});

    // Sends an instant message (MESSAGE outside any dialog, RFC 3428) to a user of the client;
    // returns its Call-ID. The client's final answer is in messageAnswers().
    std::string sendMessage(const std::string &user, const std::string &domain, const std::string &text,
                            const std::string &contentType = "text/plain;charset=UTF-8");
    // Sends the last instant message again as it was (a retransmission: same Call-ID and CSeq).
    bool repeatLastMessage();
    // The client's final answers to the party's instant messages, in order.
    const std::vector<int> &messageAnswers() const { return m_messageAnswers; }

    // --- What the party saw.
    const std::vector<SipMessage> &requests() const { return m_requests; }
    std::vector<SipMessage> invites() const;
    // Digits received, in order, and how each came: "rfc2833", "info" or "inband".
    std::string receivedDigits() const { return m_digits; }
    const std::vector<std::string> &digitMethods() const { return m_digitMethods; }
    // The last final response of the client to the party's own INVITE (0 before any).
    int lastFinalResponse() const { return m_lastFinal; }
    bool inCall() const;
    // Whether the client put the party on hold (its last offer does not send to us).
    bool heldByClient() const { return m_heldByClient; }
    std::vector<std::string> referTargets() const { return m_referTargets; }
    // The client's final answer to the party's last UPDATE (0 before any) and its body.
    int lastUpdateAnswer() const { return m_lastUpdateAnswer; }
    // The client's last final answer to one of the party's re-INVITEs (0 before any).
    int lastReInviteAnswer() const { return m_lastReInviteAnswer; }
    std::string lastUpdateAnswerBody() const { return m_lastUpdateAnswerBody; }
    // The client's last final answer to one of the party's INVITEs or re-INVITEs, with its
    // body and Warning header.
    const SipMessage &lastInviteAnswer() const { return m_lastInviteAnswer; }
    // Sends a re-INVITE with the script's offer (or the party's own in the direction), as a
    // session refresh or a new offer does.
    bool sendReInvite(MediaDirection audioDirection = MediaDirection::SendRecv) { return reInvite(audioDirection); }

    std::vector<SipMessage> handle(const SipMessage &request, int64_t nowMs) override;
    void handleResponse(const SipMessage &response, int64_t nowMs) override;
    void handleDtmf(const std::string &callId, char digit, bool inBand) override;

private:
    // The party's Contact (unless the script gives one) and the script's headers.
    void addAnswerHeaders(SipMessage &answer) const;
    // An in-dialog INVITE offering audio in the given direction (hold or resume).
    bool reInvite(MediaDirection audioDirection);
    struct Dialog {
        std::string callId;
        bool clientInitiated = true;
        SipMessage invite = SipMessage::request("INVITE", "");
        std::string localTag;
        std::string remoteTag;
        bool answered = false; // a 2xx was sent or received
        bool over = false;
        int cseq = 1;
        std::string clientUri;
    };

    Dialog *current();
    Dialog *find(const std::string &callId);
    std::string answerSdp(const std::string &offer) const;
    SipMessage inDialogRequest(Dialog &dialog, const std::string &method);
    // An in-dialog request (INVITE or UPDATE) carrying an audio offer in the given direction.
    void sendOffer(Dialog &dialog, const std::string &method, MediaDirection audioDirection);
    void toClient(SipMessage message, int64_t delayMs = 0);
    std::vector<SipMessage> handleRefer(Dialog &dialog, const SipMessage &request);

    SimulatedNetwork *m_network;
    std::string m_user, m_domain;
    Script m_script;
    std::vector<Dialog> m_dialogs;
    std::vector<SipMessage> m_requests;
    std::string m_digits;
    std::vector<std::string> m_digitMethods;
    std::vector<std::string> m_referTargets;
    int m_lastFinal = 0;
    int m_lastUpdateAnswer = 0;
    int m_lastReInviteAnswer = 0;
    std::string m_lastUpdateAnswerBody;
    SipMessage m_lastInviteAnswer = SipMessage::response(SipMessage::request("INVITE", ""), 0, "", "");
    std::vector<std::string> m_messageCallIds;
    std::optional<SipMessage> m_lastMessage;
    std::vector<int> m_messageAnswers;
    bool m_heldByClient = false;
    int64_t m_now = 0;
    unsigned int m_counter = 0;
    std::string m_nonce;
};

} // namespace tavrel
