// An account's instant messages outside any dialog (RFC 3428 pager mode), both ways: texts as
// CPIM (RFC 3862) with disposition notifications (RFC 5438) or as text/plain, composing
// indications (RFC 3994); SDK thread.
#pragma once

#include "sdk/engine/ChallengeAnswer.h"

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {

class Account;
class Address;
class ChatMessage;
class ChatRoom;
class ConferenceInfo;
class Content;
class SipMessage;
struct CpimMessage;

// Each outgoing request is one MESSAGE of its own (new Call-ID, no Contact), sent through the
// account's routes; a 401 or 407 is answered with the account's credential (ChallengeAnswer:
// once per kind unless the nonce was stale), in the same Call-ID with the next CSeq.
//
// A text goes as CPIM with imdn.Message-ID, DateTime and "Disposition-Notification:
// positive-delivery, display" when the account's cpimInBasicChatRoomEnabled is on, as
// text/plain otherwise. A 2xx makes it Delivered; the peer's notifications make it
// DeliveredToUser, then Displayed (never back), a failure notification NotDelivered. A 415 to a
// CPIM text sends the text again once as text/plain (its notifications are then lost); any other
// final answer, a time-out or a transport error makes it NotDelivered, as does the account
// leaving its core or the core stopping before the answer came (abandon()).
//
// Incoming: while the core's chat is off every MESSAGE is answered 603 and nothing is kept.
// Otherwise text/plain (or an empty body) and CPIM carrying text/plain are answered 200 and
// reach the one-to-one room of the sender (the SIP From, which the proxy vouches for; the CPIM
// From is not trusted), a "delivered" notification going back at once when the sender asks for
// one; notifications move the state of our message of that Message-ID in the sender's room only;
// composing indications reach the room's listeners; a file description (RCS file transfer over
// HTTP, also inside CPIM) makes a message with one file-transfer content, or is answered 400 when
// it does not read; other bodies are answered 415 with Accept. Outgoing files go as their
// descriptions once uploaded, one file a MESSAGE.
// A retransmission of a MESSAGE already taken is answered again and reported once.
class PagerMessages {
public:
    explicit PagerMessages(Account &account) : m_account(account) {}
    // Messages still waiting for their answer cannot get one any more.
    ~PagerMessages() { abandon(); }

    // Sends the message to the peer's URI; false (and the message NotDelivered) when the
    // account cannot send.
    bool send(const std::shared_ptr<ChatMessage> &message, const std::string &peerUri);
    // A "delivered" or "displayed" notification of a received message to its sender.
    void sendNotification(const std::shared_ptr<ChatRoom> &room, const std::shared_ptr<ChatMessage> &message, bool displayed);
    void sendComposing(const std::shared_ptr<ChatRoom> &room, bool active, int refresh);
    // Our reaction to a message (empty withdraws ours), and the withdrawal of one of our
    // messages: CPIM only (our headers), so nothing goes while the account sends text/plain.
    void sendReaction(const std::shared_ptr<ChatRoom> &room, const std::shared_ptr<ChatMessage> &message, const std::string &body);
    void sendRetraction(const std::shared_ptr<ChatRoom> &room, const std::string &messageId);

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
        std::shared_ptr<ChatMessage> message; // null for notifications, composing, reactions
        std::string target;                   // the request URI
        std::string callId, fromTag;
        unsigned int cseq = 0;
        ChallengeAnswer auth;
        std::string contentType, body;
        bool cpimText = false; // a text as CPIM, which a 415 sends again as text/plain
    };
    bool cpimEnabled() const;
    std::string ourUri() const;
    void queue(const std::string &target, const std::string &contentType, std::string body,
               const std::shared_ptr<ChatMessage> &message, bool cpimText);
    // A CPIM message about another one (a reaction, a withdrawal) to the room's peer; only while
    // the account speaks CPIM, since plain text has no header to carry it. `what` names it in the log.
    void sendAbout(const std::shared_ptr<ChatRoom> &room, const char *what, const std::function<void(CpimMessage &)> &fill);
    void sendRequest(Outgoing &outgoing);
    void finish(std::list<Outgoing>::iterator it, bool delivered);
    void answer(const SipMessage &request, int code, const std::string &phrase, const char *accept = nullptr);
    void takeNotification(const std::shared_ptr<const Address> &from, const std::string &xml);
    // A meeting invitation read and checked: stored, reported, and shown in the sender's room.
    void takeInvitation(const std::shared_ptr<const Address> &from, const CpimMessage *cpim, const std::string &body,
                        const std::shared_ptr<ConferenceInfo> &info);
    // A received message (its text, or one content) appended to the room and announced.
    void appendReceived(const std::shared_ptr<ChatRoom> &room, const std::shared_ptr<const Address> &from,
                        const CpimMessage *cpim, const std::string &text, const std::shared_ptr<Content> &content);
    void takeComposing(const std::shared_ptr<const Address> &from, const std::string &xml);
    // A text, or (file set) a file announced by its description.
    void takeText(const SipMessage &request, const std::shared_ptr<const Address> &from, const CpimMessage *cpim,
                  const std::string &text, const std::shared_ptr<Content> &file = nullptr);
    // One body to the target, as CPIM (asking for notifications) while the account speaks it.
    void sendBody(const std::shared_ptr<ChatMessage> &message, const std::string &target, const std::string &contentType,
                  const std::string &body, const std::string &messageId);

    Account &m_account;
    std::list<Outgoing> m_outgoing;
    // Call-ID and CSeq of the MESSAGEs last taken, oldest first: a retransmission is not new.
    std::deque<std::string> m_seen;
};

} // namespace tavrel
