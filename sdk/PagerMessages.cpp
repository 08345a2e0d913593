/*
 * Carries an account's chat in SIP MESSAGE requests. Everything sent goes through queue(), which
 * keeps an entry until its final response or failure is matched by Call-ID and CSeq; finish() then
 * removes the entry and settles the state of the message behind it, if there is one. A received
 * request is checked, answered and tested for repeats in receive(), then handed to the function
 * for its kind: invitation, disposition notification, composing indication or text. CPIM wrapping,
 * where the account enables it, adds the message ids that notifications, reactions, edits and
 * retractions refer to.
 */
#include "sdk/PagerMessages.h"

#include "sdk/chat/MultipartBody.h"
#include "sdk/conference/IcalendarInvitation.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/ChatRoomListener.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/EventLog.h"
#include "sdk/LoggingService.h"
#include "sdk/chat/ChatRooms.h"
#include "sdk/chat/CpimMessage.h"
#include "sdk/chat/FileTransferDescription.h"
#include "sdk/chat/ImdnDocument.h"
#include "sdk/chat/IsComposingDocument.h"
#include "sdk/engine/AsciiText.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/SipMessage.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace tavrel {

namespace {

// How many received requests are remembered to recognise repeats; the oldest is dropped beyond
// that, so the list stays bounded.
constexpr size_t kSeenKept = 64;
constexpr const char *kPlainText = "text/plain;charset=UTF-8";
// Goes into the Accept header of a 415 answer, so that the sender can choose another type.
constexpr const char *kAccepted =
    "text/plain, message/cpim, application/im-iscomposing+xml, application/vnd.gsma.rcs-ft-http+xml, text/calendar, "
    "multipart/mixed";
// Meeting invitations (RFC 5546), read by IcalendarInvitation within its limits.
constexpr const char *kCalendar = "text/calendar";
// Several contents in one message (RFC 2046); nested ones kept to this depth.
constexpr const char *kMultipart = "multipart/mixed";
// The outer body is depth 0 and a multipart inside it depth 1; one nested deeper reaches 2 and
// makes the whole message unreadable.
constexpr int kMultipartDepth = 2;

void logPager(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, text);
}

// The media type of a Content-Type value, without parameters, in lower case.
std::string mediaTypeOf(const std::string &contentType) {
    // " Text/Plain ; charset=x" gives "text/plain". Without a semicolon find() returns npos and
    // the whole value is kept; a blank value ends up empty.
    std::string type = contentType.substr(0, contentType.find(';'));
    type.erase(0, type.find_first_not_of(" \t"));
    type.erase(type.find_last_not_of(" \t") + 1);
    return lowerAscii(type);
}

// The Content-Type of an invitation names its method (RFC 6047 section 2.4).
std::string calendarContentType(const std::string &body) {
    // The line breaks on both sides make this match a whole line, so the same words inside a
    // description do not count. Whatever is not a cancellation is labelled REQUEST.
    const bool cancel = body.find("\r\nMETHOD:CANCEL\r\n") != std::string::npos;
    return std::string(kCalendar) + (cancel ? ";method=CANCEL" : ";method=REQUEST") + ";charset=UTF-8";
}

std::string angle(const std::string &uri) {
    return '<' + uri + '>';
}

// The sender's message time: its DateTime when it reads and is not far in the future, else now.
time_t messageTime(const CpimMessage *cpim) {
    const time_t now = std::time(nullptr);
    if (!cpim)
        return now;
    const long long sent = CpimMessage::secondsOf(cpim->dateTime);
    // 86400 seconds is one day: a clock running an hour ahead is accepted, one two days ahead is
    // replaced by the local time. A result of zero or less counts as unreadable.
    return sent > 0 && sent <= now + 86400 ? time_t(sent) : now;
}

// The description of an uploaded file of ours, as the peer will read it.
std::string describe(const Content &content) {
    FileTransferDescription description;
    description.size = content.getFileSize();
    description.name = content.getName();
    // Missing halves are filled in separately, so a content with no type at all is described as
    // application/octet-stream.
    const std::string type = content.getType().empty() ? "application" : content.getType();
    description.contentType = type + '/' + (content.getSubtype().empty() ? "octet-stream" : content.getSubtype());
    description.url = content.getFileTransferUrl();
    description.until = content.getFileTransferExpiry();
    description.voiceRecording = content.isVoiceRecording();
    // Rounds thousandths up to whole units: 1500 gives (1500 + 999) / 1000 = 2, and 0 stays 0.
    description.playingLength = (content.getFileDuration() + 999) / 1000;
    return description.toXml();
}

// A received description as the message's content: a file transfer until it is downloaded.
std::shared_ptr<Content> contentOf(const FileTransferDescription &description) {
    auto content = std::make_shared<Content>();
    // Without a slash the whole text becomes the type and the subtype stays empty.
    const auto slash = description.contentType.find('/');
    content->setType(description.contentType.substr(0, slash));
    content->setSubtype(slash == std::string::npos ? std::string() : description.contentType.substr(slash + 1));
    content->setName(description.name);
    content->setSize(size_t(description.size));
    content->setFileTransfer(true);
    content->setFileTransferUrl(description.url);
    content->setFileTransferExpiry(description.until);
    content->setVoiceRecording(description.voiceRecording);
    // Back to the finer unit; a recording of 1500 described as 2 arrives as 2000.
    content->setFileDuration(description.playingLength * 1000);
    return content;
}

// The multipart body as one content whose parts are its texts, files sent by upload and other
// contents; null when it, or a part that must read (a file description, a nested multipart),
// does not.
std::shared_ptr<Content> multipartContentOf(const std::string &contentType, const std::string &body, int depth = 0) {
    // The content type is needed along with the body because its boundary parameter separates the
    // parts.
    const auto parts = MultipartBody::parse(contentType, body);
    if (!parts || depth >= kMultipartDepth)
        return nullptr;
    auto multipart = std::make_shared<Content>();
    multipart->setType("multipart");
    const std::string media = mediaTypeOf(contentType);
    // Takes what follows the slash; for a value without one, npos + 1 wraps to 0 and the whole
    // value is used.
    multipart->setSubtype(media.substr(media.find('/') + 1));
    for (const auto &part : *parts) {
        const std::string type = mediaTypeOf(part.contentType);
        std::shared_ptr<Content> content;
        if (type == FileTransferDescription::kMediaType) {
            const auto file = FileTransferDescription::parse(part.body);
            if (!file)
                return nullptr;
            content = contentOf(*file);
        } else if (type.rfind("multipart/", 0) == 0) {
            content = multipartContentOf(part.contentType, part.body, depth + 1);
            if (!content)
                return nullptr;
        } else {
            content = std::make_shared<Content>();
            const auto slash = type.find('/');
            content->setType(type.substr(0, slash));
            content->setSubtype(slash == std::string::npos ? std::string() : type.substr(slash + 1));
            // Parts of other types are kept as text under their own type rather than refused,
            // unlike a file description that does not read.
            content->setUtf8Text(part.body);
        }
        multipart->addPart(content);
    }
    return multipart;
}

} // namespace

// An account without params counts as plain text only.
bool PagerMessages::cpimEnabled() const {
    return m_account.m_params && m_account.m_params->cpimInBasicChatRoomEnabled();
}

std::string PagerMessages::ourUri() const {
    const auto identity = m_account.m_params ? m_account.m_params->getIdentityAddress() : nullptr;
    return identity ? identity->asStringUriOnly() : std::string();
}

// True means that the message was handed over for sending, not that it arrived; the outcome comes
// later through its state. The first case that applies decides the form: a meeting invitation,
// uploaded files, plain text, then CPIM. A missing account part or an invalid recipient sets
// NotDelivered at once.
bool PagerMessages::send(const std::shared_ptr<ChatMessage> &message, const std::string &peerUri) {
    if (!message)
        return false;
    auto core = m_account.getCore();
    const auto peer = Address::parse(peerUri);
    if (!core || !m_account.m_params || !m_account.m_params->getIdentityAddress() || !peer) {
        logPager(LogLevel::Warning, "Message not sent: no account or no valid recipient");
        message->setState(ChatMessage::State::NotDelivered);
        return false;
    }
    // An id already set is kept, since replies and notifications name the message by it. It must
    // exist before a body is built, because the CPIM header carries it.
    if (message->m_messageId.empty())
        message->m_messageId = randomHex(12);
    const std::string target = peer->asStringUriOnly();
    // Uploaded files travel as their descriptions (RCS: one file a MESSAGE): the first carries
    // the message's own id and state; further files and the text follow as messages of their own.
    std::vector<std::string> descriptions;
    for (const auto &content : message->m_contents)
        if (content && !content->getFileTransferUrl().empty())
            descriptions.push_back(describe(*content));
    // Set before anything is queued: finish() moves a message to Delivered only from InProgress.
    message->setState(ChatMessage::State::InProgress);
    // A meeting invitation goes inline as the calendar itself (RFC 5546 in the MESSAGE's body,
    // as iMIP of RFC 6047 carries it), so any peer reads it, whether it speaks CPIM or not.
    for (const auto &content : message->m_contents)
        if (content && content->isIcalendar()) {
            // The last argument is false because this body is not CPIM text, so a 415 ends the
            // attempt instead of triggering a resend as plain text.
            queue(target, calendarContentType(content->getUtf8Text()), content->getUtf8Text(), message, false);
            return true;
        }
    if (!descriptions.empty()) {
        // Two files and a text make three requests. The first is tied to the message and its id;
        // the others carry a null message and fresh ids, so their outcome does not touch the
        // message's state.
        for (size_t i = 0; i < descriptions.size(); ++i)
            sendBody(i == 0 ? message : nullptr, target, FileTransferDescription::kMediaType, descriptions[i],
                     i == 0 ? message->m_messageId : randomHex(12));
        if (!message->m_text.empty())
            sendBody(nullptr, target, "text/plain;charset=UTF-8", message->m_text, randomHex(12));
        return true;
    }
    if (!cpimEnabled()) {
        // Nothing in this form carries the message id, so the peer cannot refer to it in a
        // notification or a reaction.
        queue(target, kPlainText, message->m_text, message, false);
        return true;
    }
    CpimMessage cpim;
    cpim.from = angle(ourUri());
    cpim.to = angle(target);
    cpim.dateTime = CpimMessage::dateTimeOf(message->m_time ? message->m_time : std::time(nullptr));
    cpim.messageId = message->m_messageId;
    // Asks the peer for both reports; takeNotification() uses them to move the state on to
    // DeliveredToUser and Displayed.
    cpim.dispositionNotification = "positive-delivery, display";
    cpim.replyTo = message->m_replyTo;
    cpim.replaces = message->m_replaces;
    cpim.ephemeralLifetime = int(message->m_ephemeralLifetime);
    cpim.body = message->m_text;
    // True allows one resend as plain text if the peer refuses CPIM with a 415.
    queue(target, "message/cpim", cpim.toString(), message, true);
    return true;
}

// Sends one body of a message made of several; a null message means that nobody waits for the
// outcome. The caller supplies the id, which travels only in the CPIM form.
void PagerMessages::sendBody(const std::shared_ptr<ChatMessage> &message, const std::string &target, const std::string &contentType,
                             const std::string &body, const std::string &messageId) {
    if (!cpimEnabled()) {
        queue(target, contentType, body, message, false);
        return;
    }
    CpimMessage cpim;
    cpim.from = angle(ourUri());
    cpim.to = angle(target);
    cpim.dateTime = CpimMessage::dateTimeOf(message && message->m_time ? message->m_time : std::time(nullptr));
    cpim.messageId = messageId;
    cpim.dispositionNotification = "positive-delivery, display";
    cpim.contentType = contentType;
    cpim.body = body;
    // The 415 fallback must stay off here: it would replace this body with the message's text,
    // which is not what was being sent.
    queue(target, "message/cpim", cpim.toString(), message, false);
}

// Tells the peer that its message arrived or was displayed. Without a message id there is nothing
// the report could name, so none is sent. It goes out as CPIM whatever cpimEnabled() says, because
// the report relies on the CPIM headers.
void PagerMessages::sendNotification(const std::shared_ptr<ChatRoom> &room, const std::shared_ptr<ChatMessage> &message,
                                     bool displayed) {
    if (!room || !room->getPeerAddress() || !message || message->m_messageId.empty())
        return;
    const std::string target = room->getPeerAddress()->asStringUriOnly();
    ImdnDocument imdn;
    imdn.messageId = message->m_messageId;
    imdn.dateTime = CpimMessage::dateTimeOf(std::time(nullptr));
    imdn.recipientUri = ourUri();
    imdn.notification = displayed ? ImdnDocument::Notification::Display : ImdnDocument::Notification::Delivery;
    imdn.status = displayed ? ImdnDocument::Status::Displayed : ImdnDocument::Status::Delivered;
    CpimMessage cpim;
    cpim.from = angle(ourUri());
    cpim.to = angle(target);
    cpim.dateTime = imdn.dateTime;
    // The report gets an id of its own; the id of the message it is about sits inside the IMDN
    // document. No disposition notification is requested, so reports do not cause further reports.
    cpim.messageId = randomHex(12);
    cpim.contentType = ImdnDocument::kMediaType;
    cpim.contentDisposition = "notification";
    cpim.body = imdn.toXml();
    queue(target, "message/cpim", cpim.toString(), nullptr, false);
}

// Sent bare, without CPIM, and tied to no message: a lost indication changes no state.
void PagerMessages::sendComposing(const std::shared_ptr<ChatRoom> &room, bool active, int refresh) {
    if (!room || !room->getPeerAddress())
        return;
    IsComposingDocument composing;
    composing.active = active;
    composing.refresh = refresh;
    queue(room->getPeerAddress()->asStringUriOnly(), IsComposingDocument::kMediaType, composing.toXml(), nullptr, false);
}

// Shared by reactions and retractions, which exist only as CPIM headers and so cannot be sent as
// plain text. The room and its peer address must not be null; both callers check that first.
void PagerMessages::sendAbout(const std::shared_ptr<ChatRoom> &room, const char *what,
                              const std::function<void(CpimMessage &)> &fill) {
    if (!cpimEnabled()) {
        logPager(LogLevel::Message, std::string(what) + " kept here only: the account sends plain text");
        return;
    }
    const std::string target = room->getPeerAddress()->asStringUriOnly();
    CpimMessage cpim;
    cpim.from = angle(ourUri());
    cpim.to = angle(target);
    cpim.dateTime = CpimMessage::dateTimeOf(std::time(nullptr));
    cpim.messageId = randomHex(12);
    // Runs after the common headers are set and before the text is built, so it can add to them or
    // override them. It is called right here, which is why callers may capture by reference.
    fill(cpim);
    queue(target, "message/cpim", cpim.toString(), nullptr, false);
}

// An empty body withdraws the reaction; takeText() reads it that way on the receiving side.
void PagerMessages::sendReaction(const std::shared_ptr<ChatRoom> &room, const std::shared_ptr<ChatMessage> &message,
                                 const std::string &body) {
    if (!room || !room->getPeerAddress() || !message || message->m_messageId.empty())
        return;
    sendAbout(room, "Reaction", [&](CpimMessage &cpim) {
        cpim.reactionTo = message->m_messageId;
        cpim.body = body;
    });
}

void PagerMessages::sendRetraction(const std::shared_ptr<ChatRoom> &room, const std::string &messageId) {
    if (!room || !room->getPeerAddress() || messageId.empty())
        return;
    sendAbout(room, "Retraction", [&](CpimMessage &cpim) { cpim.retracts = messageId; });
}

// The one way into m_outgoing. The message may be null for traffic whose outcome nobody follows.
void PagerMessages::queue(const std::string &target, const std::string &contentType, std::string body,
                          const std::shared_ptr<ChatMessage> &message, bool cpimText) {
    if (!m_account.getCore())
        return;
    Outgoing outgoing;
    outgoing.message = message;
    outgoing.target = target;
    // Each entry gets its own Call-ID, by which responses find their way back to it.
    outgoing.callId = randomHex(20);
    outgoing.fromTag = randomHex(10);
    outgoing.contentType = contentType;
    outgoing.body = std::move(body);
    outgoing.cpimText = cpimText;
    m_outgoing.push_back(std::move(outgoing));
    // The stored entry is sent, not the local one that was moved from, because sendRequest()
    // advances its CSeq and uses its authentication state.
    sendRequest(m_outgoing.back());
}

// Serves the first attempt and later ones alike. A repeat keeps the Call-ID and From tag but
// raises the CSeq, so a late response to the earlier attempt no longer matches the entry.
void PagerMessages::sendRequest(Outgoing &outgoing) {
    auto core = m_account.getCore();
    if (!core)
        return;
    std::string contactUri; // a MESSAGE carries no Contact (RFC 3428 section 4)
    SipMessage request = m_account.newRequest("MESSAGE", outgoing.target, angle(outgoing.target), outgoing.callId,
                                              outgoing.fromTag, ++outgoing.cseq, contactUri);
    request.addHeader("User-Agent", core->getUserAgent());
    // Comes after the request line and CSeq are set; on a repeat it uses the challenge that
    // handleResponse() stored in the entry.
    outgoing.auth.authorize(request, m_account.keyring());
    request.addHeader("Content-Type", outgoing.contentType);
    request.setBody(outgoing.body);
    core->engine().sendRequest(request);
}

bool PagerMessages::ownsCallId(const std::string &callId) const {
    return std::any_of(m_outgoing.begin(), m_outgoing.end(),
                       [&callId](const Outgoing &outgoing) { return outgoing.callId == callId; });
}

// Settles an entry or sends it again. Provisional responses (below 200) and those that match no
// current attempt are ignored, leaving the entry waiting.
void PagerMessages::handleResponse(const SipMessage &response) {
    const auto it = std::find_if(m_outgoing.begin(), m_outgoing.end(), [&response](const Outgoing &outgoing) {
        return outgoing.callId == response.callId() && int(outgoing.cseq) == response.cseqNumber();
    });
    const int code = response.statusCode();
    if (it == m_outgoing.end() || code < 200)
        return;
    if (code < 300) {
        finish(it, true);
        return;
    }
    // Only a challenge that can be answered leads to another attempt; any other outcome falls
    // through and ends as not delivered.
    if ((code == 401 || code == 407) && it->auth.take(response, m_account.keyring()) == ChallengeAnswer::Outcome::Answer) {
        sendRequest(*it);
        return;
    }
    if (code == 415 && it->cpimText && it->message) {
        // The peer takes no CPIM: the text once more as plain text, without notifications.
        logPager(LogLevel::Message, "Message refused as CPIM (415): sent again as plain text");
        // Cleared before the resend, so a second 415 counts as a failure instead of looping.
        it->cpimText = false;
        it->contentType = kPlainText;
        it->body = it->message->m_text;
        sendRequest(*it);
        return;
    }
    logPager(LogLevel::Warning, "Message not delivered: " + std::to_string(code) + ' ' + response.reasonPhrase());
    finish(it, false);
}

// For a request that got no response at all; it is not retried here. The CSeq must match, so the
// failure of a superseded attempt does not end the current one.
void PagerMessages::handleRequestFailed(const SipMessage &request) {
    const auto it = std::find_if(m_outgoing.begin(), m_outgoing.end(), [&request](const Outgoing &outgoing) {
        return outgoing.callId == request.callId() && int(outgoing.cseq) == request.cseqNumber();
    });
    if (it == m_outgoing.end())
        return;
    logPager(LogLevel::Warning, "Message not delivered: no answer or network error");
    finish(it, false);
}

void PagerMessages::abandon() {
    if (m_outgoing.empty())
        return;
    // Unanswered reports and composing indications go without a warning; only a lost chat message
    // is worth one.
    if (std::any_of(m_outgoing.begin(), m_outgoing.end(), [](const Outgoing &o) { return o.message != nullptr; }))
        logPager(LogLevel::Warning, "Message not delivered: the account or its core went away before the answer");
    // Takes the front again on each round, since finish() erases the entry and the iterator with
    // it.
    while (!m_outgoing.empty())
        finish(m_outgoing.begin(), false);
}

// The message is copied out first because erasing destroys the entry. The erase comes before the
// state change, so whatever that sets off no longer finds the entry in the list.
void PagerMessages::finish(std::list<Outgoing>::iterator it, bool delivered) {
    const auto message = it->message;
    m_outgoing.erase(it);
    if (!message)
        return;
    // A report from the peer can overtake the 200 OK; a message already DeliveredToUser or
    // Displayed must not fall back to Delivered.
    if (!delivered)
        message->setState(ChatMessage::State::NotDelivered);
    else if (message->m_state == ChatMessage::State::InProgress)
        message->setState(ChatMessage::State::Delivered);
}

// A null accept adds no header; receive() passes a list only with the 415.
void PagerMessages::answer(const SipMessage &request, int code, const std::string &phrase, const char *accept) {
    auto core = m_account.getCore();
    if (!core)
        return;
    SipMessage response = SipMessage::response(request, code, phrase, randomHex(10));
    if (accept)
        response.addHeader("Accept", accept);
    core->engine().sendResponse(response);
}

// Each check that fails answers with its own code and returns, so nothing is stored or shown for a
// refused request. Only after the 200 does the content reach the take functions.
void PagerMessages::receive(const SipMessage &request) {
    auto core = m_account.getCore();
    if (!core)
        return;
    // Chat is off: the sender learns it, and nothing of the message is kept; only a meeting
    // invitation, when those are let through, is read on.
    const bool chat = core->chatEnabled();
    const std::string outerType = mediaTypeOf(request.header("Content-Type"));
    // With chat off, a CPIM wrapper is let through for now because its inner type is not known
    // yet; the check after parsing declines it unless it holds a calendar.
    if (!chat && !(core->meetingInvitationsEnabled() && (outerType == kCalendar || outerType == "message/cpim"))) {
        answer(request, 603, "Decline");
        return;
    }
    const auto from = Address::parse(request.header("From"));
    if (!from) {
        answer(request, 400, "Bad From");
        return;
    }
    // A request without a body is treated as empty plain text, whatever its Content-Type says.
    const std::string type = request.body().empty() ? std::string("text/plain") : mediaTypeOf(request.header("Content-Type"));
    std::optional<CpimMessage> cpim;
    std::string inner = type;
    if (type == "message/cpim") {
        cpim = CpimMessage::parse(request.body());
        if (!cpim) {
            answer(request, 400, "Bad CPIM Body");
            return;
        }
        // From here on the inner type decides, so wrapped and bare content follow the same path.
        inner = cpim->mediaType();
    }
    if (!chat && inner != kCalendar) {
        answer(request, 603, "Decline");
        return;
    }
    if (inner != "text/plain" && inner != ImdnDocument::kMediaType && inner != IsComposingDocument::kMediaType &&
        inner != FileTransferDescription::kMediaType && inner != kCalendar && inner != kMultipart) {
        answer(request, 415, "Unsupported Media Type", kAccepted);
        return;
    }
    const std::string &body = cpim ? cpim->body : request.body();
    std::optional<FileTransferDescription> file;
    if (inner == FileTransferDescription::kMediaType) {
        // A peer's description: nothing of one that does not read is kept (see the reader's rules).
        file = FileTransferDescription::parse(body);
        if (!file) {
            logPager(LogLevel::Warning, "File description refused: it does not read or names no https file");
            answer(request, 400, "Bad File Description");
            return;
        }
    }
    std::shared_ptr<Content> multipart;
    if (inner == kMultipart) {
        // The boundary stands in the Content-Type next to the body itself: the inner one for CPIM,
        // otherwise the request's.
        multipart = multipartContentOf(cpim ? cpim->contentType : request.header("Content-Type"), body);
        if (!multipart) {
            logPager(LogLevel::Warning, "Multipart message refused: its body does not read");
            answer(request, 400, "Bad Multipart Body");
            return;
        }
    }
    std::shared_ptr<ConferenceInfo> invitation;
    if (inner == kCalendar) {
        // Outside input: a meeting is taken only whole and within the limits, and one that
        // cannot be joined (no SIP address) is of no use here.
        auto reading = IcalendarInvitation::read(body);
        // Turned into a refusal here, so that the code below can use getUri() without testing it.
        if (reading.info && !reading.info->getUri())
            reading = {nullptr, "no meeting address"};
        if (!reading.info) {
            logPager(LogLevel::Warning, "Meeting invitation refused: " + reading.refusal);
            answer(request, 400, "Bad Calendar Body");
            return;
        }
        // A stored meeting is changed or cancelled by its organizer only, never by another party
        // that names its address.
        const auto stored = core->findConferenceInformationFromUri(reading.info->getUri());
        // A meeting not stored yet, or stored without an organizer, passes; otherwise the
        // request's From must match the stored organizer.
        if (stored && stored->getOrganizer() && !stored->getOrganizer()->weakEqual(from)) {
            logPager(LogLevel::Warning, "Meeting invitation refused: the sender is not the meeting's organizer");
            answer(request, 403, "Not The Organizer");
            return;
        }
        invitation = reading.info;
    }
    // Answered before the test for repeats: a peer that missed the first 200 sends again and needs
    // another one, although the message is not taken twice.
    answer(request, 200, "OK");

    // The CSeq is part of the key because a request sent again after a challenge or refusal keeps
    // its Call-ID with a higher number and is not a repeat.
    const std::string key = request.callId() + ' ' + std::to_string(request.cseqNumber());
    if (std::find(m_seen.begin(), m_seen.end(), key) != m_seen.end())
        return;
    m_seen.push_back(key);
    if (m_seen.size() > kSeenKept)
        m_seen.pop_front();

    // Cloned so that clean() does not change the address parsed from the request.
    auto sender = from->clone();
    sender->clean();
    // The order matters: file and multipart bodies must reach takeText() as contents with an empty
    // text, or their raw XML or MIME source would be shown as the message.
    if (invitation)
        takeInvitation(sender, cpim ? &*cpim : nullptr, body, invitation);
    else if (inner == ImdnDocument::kMediaType)
        takeNotification(sender, body);
    else if (inner == IsComposingDocument::kMediaType)
        takeComposing(sender, body);
    else if (file)
        takeText(request, sender, cpim ? &*cpim : nullptr, {}, contentOf(*file));
    else if (multipart)
        takeText(request, sender, cpim ? &*cpim : nullptr, {}, multipart);
    else
        takeText(request, sender, cpim ? &*cpim : nullptr, body);
}

// Applies a peer's report to the message it names, which must be an outgoing one in a room with
// that peer; other reports are dropped silently.
void PagerMessages::takeNotification(const std::shared_ptr<const Address> &from, const std::string &xml) {
    const auto imdn = ImdnDocument::parse(xml);
    if (!imdn) {
        logPager(LogLevel::Warning, "Disposition notification ignored: it does not read");
        return;
    }
    // Only the peer of the room a message went to can tell of it.
    std::shared_ptr<ChatMessage> message;
    for (const auto &room : m_account.m_chatRooms)
        if (room->getPeerAddress() && room->getPeerAddress()->weakEqual(from))
            if (auto found = room->findMessage(imdn->messageId); found && found->isOutgoing())
                message = found;
    if (!message)
        return;
    using State = ChatMessage::State;
    const State now = message->getState();
    // A failure report that comes late does not undo Displayed, which already proves that the
    // message arrived.
    if (!imdn->positive()) {
        if (now != State::Displayed)
            message->setState(State::NotDelivered);
    } else if (imdn->status == ImdnDocument::Status::Displayed) {
        message->setState(State::Displayed);
    } else if (now == State::InProgress || now == State::Delivered) {
        // Reports may arrive out of order: after Displayed, a delivery report changes nothing.
        // NotDelivered is not lifted by one either.
        message->setState(State::DeliveredToUser);
    }
}

// Passes a typing indication on to the listeners of the first room with that peer, then to the
// core's; nothing is stored.
void PagerMessages::takeComposing(const std::shared_ptr<const Address> &from, const std::string &xml) {
    const auto composing = IsComposingDocument::parse(xml);
    auto core = m_account.getCore();
    if (!composing || !core)
        return;
    // A composing indication makes no room.
    for (const auto &room : m_account.m_chatRooms) {
        if (!room->getPeerAddress() || !room->getPeerAddress()->weakEqual(from))
            continue;
        const bool active = composing->active;
        room->notify([from, active](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onIsComposingReceived(r, from, active); });
        core->report([room](const std::shared_ptr<Core> &self, CoreListener &l) { l.onIsComposingReceived(self, room); });
        return;
    }
}

// Tries the CPIM references in order, retraction, reaction, then edit, and otherwise appends a new
// message. The request has been answered by now, so whatever is dropped here is dropped without
// telling the peer.
void PagerMessages::takeText(const SipMessage &, const std::shared_ptr<const Address> &from, const CpimMessage *cpim,
                             const std::string &text, const std::shared_ptr<Content> &file) {
    auto core = m_account.getCore();
    const auto room = core ? core->chatRooms().roomOfSender(m_account.selfAs<Account>(), from) : nullptr;
    if (!room)
        return;
    // A file is a message of its own, never a withdrawal, reaction or edit of another.
    if (file && cpim && (!cpim->retracts.empty() || !cpim->reactionTo.empty() || !cpim->replaces.empty()))
        return;
    // The sender's withdrawal, reaction or edit of its own earlier message.
    if (cpim && !cpim->retracts.empty()) {
        const auto target = room->findMessage(cpim->retracts);
        // Only a received message can be withdrawn this way; the peer cannot retract one of ours.
        if (!target || target->isOutgoing())
            return;
        // The message stays in the room as an emptied entry marked retracted. It is saved before
        // the listeners run, so they see the final content.
        target->m_retracted = true;
        target->m_text.clear();
        target->m_contents.clear();
        target->save();
        target->notify([](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onRetracted(m); });
        room->notify([target](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onMessageRetracted(r, target); });
        return;
    }
    if (cpim && !cpim->reactionTo.empty()) {
        // Unlike a retraction, a reaction may name one of our own messages as well as a received
        // one.
        const auto target = room->findMessage(cpim->reactionTo);
        if (!target)
            return;
        // Leaves one reaction for each sender: after "a" and then "b" only "b" remains. The
        // removal also serves the withdrawal below, where an empty text adds nothing back.
        target->m_reactions.remove_if([&from](const std::shared_ptr<const ChatMessageReaction> &r) {
            return r->getFromAddress() && r->getFromAddress()->weakEqual(from);
        });
        if (text.empty()) {
            target->save();
            target->notify([from](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onReactionRemoved(m, from); });
            core->report([room, target, from](const std::shared_ptr<Core> &self, CoreListener &l) {
                l.onReactionRemoved(self, room, target, from);
            });
            return;
        }
        std::shared_ptr<ChatMessageReaction> reaction(new ChatMessageReaction);
        reaction->m_body = text;
        reaction->m_fromAddress = from;
        reaction->m_message = target;
        target->m_reactions.push_back(reaction);
        target->save();
        // Listeners are given a const view of the reaction that the message keeps.
        std::shared_ptr<const ChatMessageReaction> shown = reaction;
        target->notify([shown](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onNewMessageReaction(m, shown); });
        room->notify([target, shown](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onNewMessageReaction(r, target, shown); });
        core->report([room, target, shown](const std::shared_ptr<Core> &self, CoreListener &l) {
            l.onNewMessageReaction(self, room, target, shown);
        });
        return;
    }
    if (cpim && !cpim->replaces.empty()) {
        // Our own messages and retracted ones are not edited, so a retracted text is not filled in
        // again.
        if (const auto target = room->findMessage(cpim->replaces); target && !target->isOutgoing() && !target->isRetracted()) {
            target->m_text = text;
            target->m_edited = true;
            target->save();
            target->notify([](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onContentEdited(m); });
            room->notify([target](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) { l.onMessageContentEdited(r, target); });
            return;
        }
        // The edited message is not here: the new text is shown as a message of its own.
    }

    appendReceived(room, from, cpim, text, file);
}

// Stores the meeting first, so that listeners can already look it up, then shows the invitation in
// the sender's conversation when chat is on.
void PagerMessages::takeInvitation(const std::shared_ptr<const Address> &from, const CpimMessage *cpim,
                                   const std::string &body, const std::shared_ptr<ConferenceInfo> &info) {
    auto core = m_account.getCore();
    if (!core)
        return;
    core->storeConferenceInformation(*info);
    std::shared_ptr<const ConferenceInfo> received = info;
    core->report([received](const std::shared_ptr<Core> &self, CoreListener &l) { l.onConferenceInfoReceived(self, received); });
    // Without chat the meeting is all that is kept: no conversation shows the invitation.
    if (!core->chatEnabled())
        return;
    if (const auto room = core->chatRooms().basicRoom(m_account.selfAs<Account>(), from)) {
        auto content = std::make_shared<Content>();
        content->setType("text");
        content->setSubtype("calendar");
        content->setUtf8Text(body);
        // The calendar goes in as a content and the text stays empty, so the raw source is not
        // taken for the message's text.
        appendReceived(room, from, cpim, std::string(), content);
    }
}

// Common end for received texts, files and invitations: builds the message and its event, counts
// it as unread, saves the room, sends the delivery report and then tells the listeners.
void PagerMessages::appendReceived(const std::shared_ptr<ChatRoom> &room, const std::shared_ptr<const Address> &from,
                                   const CpimMessage *cpim, const std::string &text,
                                   const std::shared_ptr<Content> &content) {
    auto core = m_account.getCore();
    if (!core)
        return;
    std::shared_ptr<ChatMessage> message(new ChatMessage);
    message->m_fromAddress = from;
    message->m_toAddress = room->getLocalAddress();
    message->m_outgoing = false;
    message->m_text = text;
    if (content)
        message->m_contents.push_back(content);
    message->m_state = ChatMessage::State::Delivered;
    message->m_room = room;
    message->m_time = messageTime(cpim);
    // A message without an id gets a random one, so that it can still be found here; the sender
    // does not know that id.
    message->m_messageId = cpim && !cpim->messageId.empty() ? cpim->messageId : randomHex(12);
    if (cpim) {
        message->m_replyTo = cpim->replyTo;
        message->m_ephemeralLifetime = cpim->ephemeralLifetime;
        // A report must name an id the sender knows, so none is owed for a message whose id was
        // made up here.
        message->m_wantsDelivery = cpim->asksDelivery() && !cpim->messageId.empty();
        message->m_wantsDisplay = cpim->asksDisplay() && !cpim->messageId.empty();
    }
    std::shared_ptr<EventLog> event(new EventLog);
    event->m_type = EventLog::Type::ConferenceChatMessage;
    event->m_time = message->m_time;
    event->m_message = message;
    message->m_event = event;
    // The room's and the account's unread counts go up together; code that lowers one must keep
    // the other in step.
    ++room->m_unread;
    ++m_account.m_unreadChatMessages;
    room->append(event);
    // Saved before the delivery report goes out, so the peer is not told of a message that is not
    // yet stored.
    room->save();
    if (message->m_wantsDelivery)
        sendNotification(room, message, false);

    std::shared_ptr<const EventLog> shown = event;
    // The room's listeners get the same arrival in three forms: the message, its event, and a list
    // holding that one event. The core's listeners follow.
    room->notify([message, shown, event](const std::shared_ptr<ChatRoom> &r, ChatRoomListener &l) {
        l.onMessageReceived(r, message);
        l.onChatMessageReceived(r, shown);
        l.onChatMessagesReceived(r, {event});
    });
    core->report([room, message](const std::shared_ptr<Core> &self, CoreListener &l) { l.onMessageReceived(self, room, message); });
}

} // namespace tavrel
