// An account's instant messages outside any dialog (RFC 3428 pager mode), both ways; SDK thread.
#pragma once

#include "sdk/engine/ChallengeAnswer.h"

#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {

class Account;
class ChatMessage;
class ChatRoom;
class SipMessage;

// Each outgoing message is one MESSAGE request of its own (new Call-ID, no Contact), sent through
// the account's routes; a 401 or 407 is answered with the account's credential (ChallengeAnswer:
// once per kind unless the nonce was stale), in the same Call-ID with the next CSeq. A 2xx makes
// the message Delivered, any other final answer, a time-out or a transport error NotDelivered;
// so does the account leaving its core or the core stopping before the answer came (abandon()). An incoming MESSAGE with a text/plain
// body (or none) is answered 200 and reaches the core's listeners in the one-to-one room of its
// sender, made on the first message; other bodies are answered 415. A retransmission of a
// MESSAGE already taken is answered 200 again and reported once.
class PagerMessages {
public:
    explicit PagerMessages(Account &account) : m_account(account) {}
    // Messages still waiting for their answer cannot get one any more.
    ~PagerMessages() { abandon(); }

    // Sends the text of the message to the peer's URI; false (and the message NotDelivered)
    // when the account cannot send.
    bool send(const std::shared_ptr<ChatMessage> &message, const std::string &peerUri);
    bool ownsCallId(const std::string &callId) const;
    void handleResponse(const SipMessage &response);
    void handleRequestFailed(const SipMessage &request);
    // An incoming MESSAGE addressed to the account.
    void receive(const SipMessage &request);
    // Every message still waiting for its answer becomes NotDelivered, and a late answer
    // changes nothing: the account left its core, or the core stopped.
    void abandon();

private:
    struct Outgoing {
        std::shared_ptr<ChatMessage> message;
        std::string target; // the request URI
        std::string callId, fromTag;
        unsigned int cseq = 0;
        ChallengeAnswer auth;
    };
    void sendRequest(Outgoing &outgoing);
    void finish(std::list<Outgoing>::iterator it, bool delivered);
    std::shared_ptr<ChatRoom> roomFor(const std::string &peerUri);

    Account &m_account;
    std::list<Outgoing> m_outgoing;
    // Call-ID and CSeq of the MESSAGEs last taken, oldest first: a retransmission is not new.
    std::deque<std::string> m_seen;
};

} // namespace tavrel
