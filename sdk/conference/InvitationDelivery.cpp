/*
 * Sends the same calendar text to the invitees over one-to-one chats and collects those it did not
 * reach. start builds the text and the messages; onMsgStateChanged then takes each message out of
 * m_pending as it reaches a final state, adding its invitee to m_failed when it did not arrive.
 * finishWhenDone hands m_failed to the callback once m_pending is empty.
 */
#include "sdk/conference/InvitationDelivery.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/ChatRoom.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/conference/IcalendarWriter.h"

namespace tavrel {
namespace {
void logDelivery(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, "Meeting invitations: " + text);
}

QString appText(const std::string &text) {
    return QString::fromStdString(text);
}

// A state not listed here leaves the message pending, so a new final state must be added or the
// delivery would not finish.
bool isFinal(ChatMessage::State state) {
    switch (state) {
    case ChatMessage::State::Delivered:
    case ChatMessage::State::DeliveredToUser:
    case ChatMessage::State::Displayed:
    case ChatMessage::State::NotDelivered:
    case ChatMessage::State::FileTransferError:
        return true;
    default:
        return false;
    }
}

// Asked after isFinal, so what is left, NotDelivered and FileTransferError, counts as failed.
bool arrived(ChatMessage::State state) {
    return state == ChatMessage::State::Delivered || state == ChatMessage::State::DeliveredToUser ||
           state == ChatMessage::State::Displayed;
}
} // namespace

std::string InvitationDelivery::invitationText(const ConferenceInfo &info) {
    IcalendarWriter::Meeting meeting;
    for (const auto &participant : info.getParticipantInfos()) {
        // Skipping before either append keeps addresses and displayNames paired by index.
        if (!participant || !participant->getAddress())
            continue;
        meeting.addresses << appText(participant->getAddress()->asStringUriOnly());
        meeting.displayNames << appText(participant->getAddress()->getDisplayName());
    }
    if (const auto uri = info.getUri())
        meeting.uri = appText(uri->asStringUriOnly());
    if (const auto organizer = info.getOrganizer()) {
        meeting.organizerAddress = appText(organizer->asStringUriOnly());
        meeting.organizerName = appText(organizer->getDisplayName());
    }
    meeting.subject = appText(info.getSubject());
    meeting.description = appText(info.getDescription());
    // -1 is how a meeting without start is kept.
    if (info.getDateTime() != time_t(-1)) {
        meeting.start = QDateTime::fromSecsSinceEpoch(qint64(info.getDateTime()), Qt::UTC);
        // The duration is in minutes: 90 becomes 5400 seconds.
        meeting.end = meeting.start.addSecs(qint64(info.getDuration()) * 60);
    }
    meeting.cancelled = info.getState() == ConferenceInfo::State::Cancelled;
    // Updated and Cancelled both give 1, which marks them as revisions of the invitation sent with
    // 0.
    meeting.sequence = info.getState() == ConferenceInfo::State::New ? 0 : 1;
    return IcalendarWriter::compose(meeting, QDateTime::currentDateTimeUtc()).toStdString();
}

void InvitationDelivery::start(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account,
                               const std::shared_ptr<const ConferenceParams> &params, const ConferenceInfo &info, Done done) {
    std::shared_ptr<InvitationDelivery> delivery(new InvitationDelivery(std::move(done)));
    std::list<std::shared_ptr<Address>> invitees;
    // Without an account or its params there is no own address, and no participant is left out.
    const auto self = account && account->getParams() ? account->getParams()->getIdentityAddress() : nullptr;
    // The invitees are gathered before the checks below, so that a refusal can report them all as
    // failed. Clones keep the list independent of the addresses held by info.
    for (const auto &participant : info.getParticipantInfos())
        if (participant && participant->getAddress() && !(self && participant->getAddress()->weakEqual(self)))
            invitees.push_back(participant->getAddress()->clone());

    // Made once for all: the text lists the whole set of participants, the account's own address
    // included.
    const std::string text = invitationText(info);
    std::string refusal;
    // The order matters: core and account are tested before core is used, and params before its
    // chat setting is read.
    if (!core || !account)
        refusal = "no account";
    else if (!core->meetingInvitationsEnabled() || !params || !params->chatEnabled())
        refusal = "chat is off";
    else if (text.empty())
        refusal = "the meeting has no start";
    if (!refusal.empty()) {
        if (!invitees.empty())
            logDelivery(LogLevel::Warning, std::to_string(invitees.size()) + " not sent: " + refusal);
        delivery->m_failed = invitees;
        // Nothing is pending here, so done runs before start returns.
        delivery->finishWhenDone();
        return;
    }

    // The caller's params are const, so the account and the group setting go into a copy.
    auto roomParams = params->clone();
    roomParams->setAccount(account);
    roomParams->enableGroup(false);
    for (const auto &invitee : invitees) {
        const auto room = core->createChatRoom(roomParams, {invitee});
        if (!room) {
            // One missing room fails its invitee alone; the loop goes on with the others.
            delivery->m_failed.push_back(invitee);
            continue;
        }
        auto content = core->createContent();
        content->setType("text");
        content->setSubtype("calendar");
        content->setUtf8Text(text);
        auto message = room->createEmptyMessage();
        message->addContent(content);
        message->addListener(delivery);
        delivery->m_pending.push_back({invitee, message});
        message->send();
        // A message that cannot leave at all ends at once, told or not.
        if (message->getState() == ChatMessage::State::NotDelivered) {
            message->removeListener(delivery);
            delivery->m_pending.pop_back();
            delivery->m_failed.push_back(invitee);
        }
    }
    // Counts the failures known by now; a message that fails later is reported through done, not
    // in this line.
    if (!delivery->m_failed.empty())
        logDelivery(LogLevel::Warning, std::to_string(delivery->m_failed.size()) + " could not be sent");
    // Calls done right away when nothing is pending, with an empty list if there was nobody to
    // invite. Otherwise the last final state report does it.
    delivery->finishWhenDone();
}

void InvitationDelivery::onMsgStateChanged(const std::shared_ptr<ChatMessage> &message, ChatMessage::State) {
    // The state now, not the one of the report: a later report may already be queued behind it.
    const ChatMessage::State state = message->getState();
    if (!isFinal(state))
        return;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        // An expired message locks to null, which matches no reported message.
        if (it->message.lock() != message)
            continue;
        // The invitee is copied out before the erase, which destroys the entry and invalidates the
        // iterator. The return below ends the loop for that reason.
        if (!arrived(state))
            m_failed.push_back(it->to);
        m_pending.erase(it);
        // Keep ourselves alive past the removal: the message's list may hold the last reference.
        const auto keep = shared_from_this();
        message->removeListener(keep);
        finishWhenDone();
        return;
    }
}

void InvitationDelivery::finishWhenDone() {
    if (!m_pending.empty() || !m_done)
        return;
    // The callback is moved out and m_done cleared before the call, so a further call, even from
    // within done, finds it empty and returns. The null is set explicitly because a moved-from
    // std::function has no specified content. done gets a reference to m_failed and must copy what
    // it wants to keep.
    const Done done = std::move(m_done);
    m_done = nullptr;
    done(m_failed);
}

} // namespace tavrel
