// Sends a meeting's invitations, one text/calendar chat message to each participant, and tells
// which did not arrive once every message has its final state; SDK thread.
#pragma once

#include "sdk/ChatMessageListener.h"

#include <functional>
#include <list>
#include <memory>

namespace tavrel {

class Account;
class Address;
class ConferenceInfo;
class ConferenceParams;
class Core;

// Each participant but the account itself gets a message in its one-to-one room (the params'
// chat settings, the account's identity) carrying the meeting as RFC 5546 REQUEST, or CANCEL
// for a cancelled meeting. A participant whose room cannot be made, whose message ends
// NotDelivered, or every participant when the meeting has no start or chat is off, is failed.
// The delivery is held by its messages' listener lists only while one is under way; it holds
// them weakly, so nothing keeps a cycle alive.
class InvitationDelivery : public ChatMessageListener, public std::enable_shared_from_this<InvitationDelivery> {
public:
    using Done = std::function<void(const std::list<std::shared_ptr<Address>> &failed)>;

    // done is called once, from Core::iterate() or at once when nothing could be sent.
    static void start(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account,
                      const std::shared_ptr<const ConferenceParams> &params, const ConferenceInfo &info, Done done);

    void onMsgStateChanged(const std::shared_ptr<ChatMessage> &message, ChatMessage::State state) override;

    // The text each participant receives; empty when the meeting has no valid start.
    static std::string invitationText(const ConferenceInfo &info);

private:
    explicit InvitationDelivery(Done done) : m_done(std::move(done)) {}
    struct Pending {
        std::shared_ptr<Address> to;
        std::weak_ptr<ChatMessage> message;
    };
    void finishWhenDone();

    Done m_done;
    std::list<Pending> m_pending;
    std::list<std::shared_ptr<Address>> m_failed;
};

} // namespace tavrel
