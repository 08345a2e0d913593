#include "sdk/PagerMessages.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/LoggingService.h"
#include "sdk/engine/AsciiText.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/SipMessage.h"

#include <algorithm>

namespace tavrel {

namespace {

constexpr size_t kSeenKept = 64;

void logPager(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, text);
}

// The media type of a Content-Type value, without parameters, in lower case.
std::string mediaTypeOf(const std::string &contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    type.erase(0, type.find_first_not_of(" \t"));
    type.erase(type.find_last_not_of(" \t") + 1);
    return lowerAscii(type);
}

} // namespace

bool PagerMessages::send(const std::shared_ptr<ChatMessage> &message, const std::string &peerUri) {
    if (!message)
        return false;
    auto core = m_account.getCore();
    const auto peer = Address::parse(peerUri);
    if (!core || !m_account.m_params || !m_account.m_params->getIdentityAddress() || !peer) {
        logPager(LogLevel::Warning, "Message not sent: no account or no valid recipient");
        message->m_state = ChatMessage::State::NotDelivered;
        return false;
    }
    Outgoing outgoing;
    outgoing.message = message;
    outgoing.target = peer->asStringUriOnly();
    outgoing.callId = randomHex(20);
    outgoing.fromTag = randomHex(10);
    message->m_state = ChatMessage::State::InProgress;
    m_outgoing.push_back(std::move(outgoing));
    sendRequest(m_outgoing.back());
    return true;
}

void PagerMessages::sendRequest(Outgoing &outgoing) {
    auto core = m_account.getCore();
    if (!core)
        return;
    std::string contactUri; // a MESSAGE carries no Contact (RFC 3428 section 4)
    SipMessage request = m_account.newRequest("MESSAGE", outgoing.target, '<' + outgoing.target + '>',
                                              outgoing.callId, outgoing.fromTag, ++outgoing.cseq, contactUri);
    request.addHeader("User-Agent", core->getUserAgent());
    outgoing.auth.authorize(request, m_account.keyring());
    request.addHeader("Content-Type", "text/plain;charset=UTF-8");
    request.setBody(outgoing.message->m_text);
    core->engine().sendRequest(request);
}

bool PagerMessages::ownsCallId(const std::string &callId) const {
    return std::any_of(m_outgoing.begin(), m_outgoing.end(),
                       [&callId](const Outgoing &outgoing) { return outgoing.callId == callId; });
}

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
    if ((code == 401 || code == 407) && it->auth.take(response, m_account.keyring()) == ChallengeAnswer::Outcome::Answer) {
        sendRequest(*it);
        return;
    }
    logPager(LogLevel::Warning, "Message not delivered: " + std::to_string(code) + ' ' + response.reasonPhrase());
    finish(it, false);
}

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
    logPager(LogLevel::Warning, "Message not delivered: the account or its core went away before the answer");
    while (!m_outgoing.empty())
        finish(m_outgoing.begin(), false);
}

void PagerMessages::finish(std::list<Outgoing>::iterator it, bool delivered) {
    it->message->m_state = delivered ? ChatMessage::State::Delivered : ChatMessage::State::NotDelivered;
    m_outgoing.erase(it);
}

std::shared_ptr<ChatRoom> PagerMessages::roomFor(const std::string &peerUri) {
    const auto peer = Address::parse(peerUri);
    if (!peer)
        return nullptr;
    for (const auto &room : m_account.m_chatRooms)
        if (room->getPeerAddress() && room->getPeerAddress()->weakEqual(peer))
            return room;
    std::shared_ptr<ChatRoom> room(new ChatRoom);
    auto bare = peer->clone();
    bare->clean();
    room->m_peerAddress = bare;
    if (const auto identity = m_account.m_params ? m_account.m_params->getIdentityAddress() : nullptr)
        room->m_localAddress = identity->clone();
    room->m_state = ChatRoom::State::Created;
    room->m_account = m_account.selfAs<Account>();
    m_account.m_chatRooms.push_back(room);
    return room;
}

void PagerMessages::receive(const SipMessage &request) {
    auto core = m_account.getCore();
    if (!core)
        return;
    const std::string contentType = request.header("Content-Type");
    if (!request.body().empty() && mediaTypeOf(contentType) != "text/plain") {
        SipMessage refusal = SipMessage::response(request, 415, "Unsupported Media Type", randomHex(10));
        refusal.addHeader("Accept", "text/plain");
        core->engine().sendResponse(refusal);
        return;
    }
    const auto from = Address::parse(request.header("From"));
    if (!from) {
        core->engine().sendResponse(SipMessage::response(request, 400, "Bad From", randomHex(10)));
        return;
    }
    core->engine().sendResponse(SipMessage::response(request, 200, "OK", randomHex(10)));

    const std::string key = request.callId() + ' ' + std::to_string(request.cseqNumber());
    if (std::find(m_seen.begin(), m_seen.end(), key) != m_seen.end())
        return;
    m_seen.push_back(key);
    if (m_seen.size() > kSeenKept)
        m_seen.pop_front();

    const auto room = roomFor(from->asStringUriOnly());
    if (!room)
        return;
    std::shared_ptr<ChatMessage> message(new ChatMessage);
    auto sender = from->clone();
    sender->clean();
    message->m_fromAddress = sender;
    message->m_toAddress = room->getLocalAddress();
    message->m_outgoing = false;
    message->m_text = request.body();
    message->m_state = ChatMessage::State::Delivered;
    message->m_room = room;
    ++room->m_unread;
    ++m_account.m_unreadChatMessages;
    core->report([room, message](const std::shared_ptr<Core> &self, CoreListener &l) {
        l.onMessageReceived(self, room, message);
    });
}

} // namespace tavrel
