// The core's calls: the engine's call events, the call list and current call, placing calls,
// the call history and DTMF tones; members of Core beside Core.cpp, SDK thread.
#include "sdk/Core.h"

#include "sdk/CallLogStore.h"
#include "sdk/LoggingService.h"
#include "sdk/SdkHooks.h"
#include "sdk/engine/DialogMatch.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/engine/Sdp.h"
#include "sdk/engine/SdpAnswer.h"
#include "sdk/engine/SipCapabilities.h"

#include <algorithm>

namespace tavrel {

// --- Calls

bool Core::handleCallEvent(EngineEvent &event) {
    if (auto *received = std::get_if<MessageReceived>(&event)) {
        const SipMessage &message = received->message;
        const auto call = getCallByCallid(message.callId());
        if (!message.isRequest()) {
            if (call) {
                call->handleResponse(message);
                return true;
            }
            for (const auto &cancelled : m_cancelledInvites)
                if (cancelled.call->m_callId == message.callId()) {
                    cancelled.call->handleResponse(message);
                    return true;
                }
            return false;
        }
        // An extension the request requires and we lack: refused before anyone reads it.
        if (const auto tags = SipCapabilities::unsupported(message); !tags.empty()) {
            m_engine->sendResponse(SipCapabilities::badExtension(message, tags, randomHex(10)));
            return true;
        }
        if (call) {
            switch (matchDialog(*call->m_session, message)) {
            case DialogMatch::InDialog: call->handleRequest(message); return true;
            case DialogMatch::Merged:
                // Another copy of an INVITE being answered (RFC 3261 section 8.2.2.2).
                InviteSession::refuse(*m_engine, message, 482);
                return true;
            case DialogMatch::OtherDialog:
                if (message.method() != "ACK")
                    InviteSession::refuse(*m_engine, message, 481);
                return true;
            case DialogMatch::Outside:
                // The Call-ID is the call's: a new INVITE with it could not be told apart from
                // the call in the media and the call log.
                if (message.method() != "INVITE")
                    return false;
                InviteSession::refuse(*m_engine, message, 482);
                return true;
            }
        }
        // An INVITE with a To tag is a re-INVITE of a dialog we do not have: refused 481 below.
        if (message.method() != "INVITE" || !SipMessage::tagOf(message.header("To")).empty())
            return false;
        auto self = selfAs<Core>();
        if (m_globalState != GlobalState::On) {
            InviteSession::refuse(*m_engine, message, 480);
            return true;
        }
        // Required SRTP and an offer of audio in the clear: refused before it rings, since
        // answering could only carry the call unencrypted. Only an engine that carries media
        // has any to protect; the simulated network's parties offer plain descriptions.
        if (isMediaEncryptionMandatory() && getMediaEncryption() == MediaEncryption::SRTP && !message.body().empty() &&
            dynamic_cast<MediaEngine *>(m_engine.get())) {
            const Sdp offer = Sdp::parse(message.body());
            if (offer.audio && offer.encryption != MediaEncryption::SRTP) {
                LoggingService::get()->write("tavrel", LogLevel::Warning,
                                             "Incoming call refused: media encryption required, offer without SRTP");
                InviteSession::refuse(*m_engine, message, 488);
                return true;
            }
        }
        // An offer of which nothing can be taken (no common codec, no profile we run, no
        // address) is refused before it rings: 488 with a Warning telling why (RFC 3264 section 6).
        if (!message.body().empty()) {
            const SdpAnswer answer = SdpAnswer::build(message.body(), Call::coreWish(self, *createCallParams(nullptr)));
            if (answer.code != 200) {
                LoggingService::get()->write("tavrel", LogLevel::Warning, "Incoming call refused: " + answer.warning);
                SipMessage refusal = SipMessage::response(message, answer.code, InviteSession::reasonPhrase(answer.code),
                                                          randomHex(10));
                refusal.addHeader("Warning", answer.warning);
                m_engine->sendResponse(refusal);
                return true;
            }
        }
        auto incoming = Call::createIncoming(self, message);
        if (!incoming) {
            InviteSession::refuse(*m_engine, message, 400);
            return true;
        }
        callCreated(incoming);
        incoming->ring();
        return true;
    }
    if (auto *failed = std::get_if<RequestFailed>(&event)) {
        const auto call = getCallByCallid(failed->request.callId());
        if (!call)
            return false;
        call->handleRequestFailed(failed->request, failed->timeout);
        return true;
    }
    if (auto *dtmf = std::get_if<DtmfReceived>(&event)) {
        if (const auto call = getCallByCallid(dtmf->callId))
            call->handleDtmf(dtmf->digit);
        return true;
    }
    if (auto *unacknowledged = std::get_if<AnswerUnacknowledged>(&event)) {
        // The caller never confirmed our answer: hang up (BYE) and report the call ended.
        if (const auto call = getCallByCallid(unacknowledged->callId))
            call->terminateWithErrorInfo(ErrorInfo::create(Reason::NoResponse, 408, "ACK Timeout"));
        return true;
    }
    return false;
}

void Core::tickCalls(int64_t nowMs) {
    for (const auto &call : std::list(m_calls))
        call->tick(nowMs);
    m_cancelledInvites.remove_if([nowMs](const CancelledInvite &c) { return nowMs >= c.untilMs; });
    m_players.remove_if([](const std::weak_ptr<Player> &p) { return p.expired(); });
    for (const auto &weak : std::list(m_players))
        if (auto player = weak.lock())
            player->tick(nowMs);
    // A local sound that reached its end (the player pauses there) is let go.
    if (m_localSound && m_localSound->getState() != Player::State::Playing)
        m_localSound.reset();
    if (m_playingDtmf && m_dtmfToneEndMs >= 0 && nowMs >= m_dtmfToneEndMs)
        stopDtmf();
}

void Core::callCreated(const std::shared_ptr<Call> &call) {
    const bool first = m_calls.empty();
    m_calls.push_back(call);
    call->m_input = getInputAudioDevice();
    call->m_output = getOutputAudioDevice();
    // In the history from now on, unfinished: a crash during the call does not lose it.
    if (!callLogStore().begin(call->m_log))
        LoggingService::get()->write("tavrel", LogLevel::Error,
                                     "Unable to store the call log " + call->m_callId + " at its start (" +
                                         callLogStore().lastError() + ")");
    // Told at once, before the call's first state is applied: a listener that attaches to the
    // call from here finds it Idle and hears every state from the first one on.
    const auto self = selfAs<Core>();
    notify([&](CoreListener &l) { l.onCallCreated(self, call); });
    if (first)
        report([](const std::shared_ptr<Core> &self, CoreListener &l) { l.onFirstCallStarted(self); });
}

void Core::callReleased(const std::shared_ptr<Call> &call) {
    const auto it = std::find(m_calls.begin(), m_calls.end(), call);
    if (it == m_calls.end())
        return;
    m_calls.erase(it);
    // 64 x T1: how long the peer may still answer the INVITE (RFC 3261 section 17.1.1.2).
    constexpr int64_t kInviteTransactionMs = 64 * 500;
    // A call whose BYE waits for its answer still hears it: a challenge to it is answered.
    if (call->m_cancelled || call->m_session->awaitsAnswerTo("BYE"))
        m_cancelledInvites.push_back({call, nowMs() + kInviteTransactionMs});
    if (m_currentCall.lock() == call)
        m_currentCall.reset();
    if (m_calls.empty()) {
        report([](const std::shared_ptr<Core> &self, CoreListener &l) { l.onLastCallEnded(self); });
    }
}

void Core::callLogged(const std::shared_ptr<CallLog> &log) {
    if (!log)
        return;
    if (!callLogStore().complete(log) || !callLogStore().prune(getMaxCallLogs()))
        LoggingService::get()->write("tavrel", LogLevel::Error,
                                     "Unable to store the call log " + log->getCallId() + " at its end (" +
                                         callLogStore().lastError() + ")");
    report([log](const std::shared_ptr<Core> &self, CoreListener &l) { l.onCallLogUpdated(self, log); });
}

void Core::retryCallLogs(int64_t nowMs) {
    // Every few seconds while the history holds a finished call's log its database refused.
    constexpr int64_t kRetryMs = 2000;
    if (!m_callLogStore || !m_callLogStore->hasUnsaved() || nowMs < m_callLogRetryMs)
        return;
    m_callLogRetryMs = nowMs + kRetryMs;
    if (m_callLogStore->retryUnsaved())
        LoggingService::get()->write("tavrel", LogLevel::Message, "Call logs refused before are stored now");
}

void Core::callLogChanged(const std::shared_ptr<CallLog> &log) {
    if (log && log->storageId() > 0 && !log->isFinished())
        callLogStore().update(*log);
}

void Core::setCurrentCall(const std::shared_ptr<Call> &call) {
    m_currentCall = call;
}

std::shared_ptr<Call> Core::getCurrentCall() const {
    auto call = m_currentCall.lock();
    if (!call || call->isEnded())
        return nullptr;
    const auto state = call->getState();
    if (state == Call::State::Paused || state == Call::State::Pausing)
        return nullptr;
    return call;
}

std::shared_ptr<Call> Core::getCallByCallid(const std::string &callId) const {
    if (callId.empty())
        return nullptr;
    for (const auto &call : m_calls)
        if (call->m_callId == callId)
            return call;
    return nullptr;
}

std::shared_ptr<Call> Core::getCallByRemoteAddress2(const std::shared_ptr<const Address> &address) const {
    if (!address)
        return nullptr;
    for (const auto &call : m_calls)
        if (!call->isEnded() && call->getRemoteAddress()->weakEqual(address))
            return call;
    return nullptr;
}

int Core::terminateAllCalls() {
    for (const auto &call : std::list(m_calls))
        call->terminate();
    return 0;
}

int Core::getIncTimeout() const {
    return m_config->getInt("sip", "inc_timeout", 30);
}

void Core::setIncTimeout(int seconds) {
    m_config->setInt("sip", "inc_timeout", seconds);
}

std::shared_ptr<CallParams> Core::createCallParams(const std::shared_ptr<Call> &call) {
    if (call) {
        auto params = call->m_params->clone();
        params->m_recording = false;
        return params;
    }
    auto params = CallParams::create();
    params->setMediaEncryption(getMediaEncryption());
    return params;
}

std::shared_ptr<Call> Core::inviteAddressWithParams(const std::shared_ptr<const Address> &address,
                                                    const std::shared_ptr<const CallParams> &params) {
    const char *refusal = !address                             ? "no address"
                          : m_globalState != GlobalState::On   ? "the core is not running"
                          : !isNetworkReachable()              ? "the network is unreachable"
                                                               : nullptr;
    if (refusal) {
        LoggingService::get()->write("tavrel", LogLevel::Warning, std::string("Cannot place the call: ") + refusal);
        return nullptr;
    }
    auto call = Call::createOutgoing(selfAs<Core>(), address, params);
    callCreated(call);
    setCurrentCall(call);
    // A listener may have ended the call while it was told of it.
    if (!call->isEnded())
        call->startInvite();
    return call;
}

// --- Call history

CallLogStore &Core::callLogStore() const {
    if (!m_callLogStore) {
        m_callLogStore = CallLogStore::open(m_config->getString("storage", "call_logs_db_uri", ""));
        if (!m_callLogStore) {
            LoggingService::get()->write("tavrel", LogLevel::Error, "Call history unavailable: kept in memory");
            m_callLogStore = CallLogStore::open("");
        } else if (const std::string aside = m_callLogStore->movedAside(); !aside.empty()) {
            // The history opens on the first look at it, from readers that change nothing else.
            const_cast<Core *>(this)->report([aside](const std::shared_ptr<Core> &self, CoreListener &l) {
                l.onHistoryMovedAside(self, "Call history", aside);
            });
        }
    }
    return *m_callLogStore;
}

std::list<std::shared_ptr<CallLog>> Core::getCallLogs() const {
    return callLogStore().list(getMaxCallLogs());
}

bool Core::keepsRemovedCallLog() const {
    auto *hooks = SdkHooks::installed();
    return hooks && hooks->keepRemovedCallLog(*this);
}

void Core::removeCallLog(const std::shared_ptr<CallLog> &log) {
    if (log && !keepsRemovedCallLog())
        callLogStore().remove(log);
}

void Core::clearCallLogs() {
    callLogStore().clear();
}

int Core::getMaxCallLogs() const {
    return m_config->getInt("misc", "max_call_logs", -1);
}

void Core::setMaxCallLogs(int max) {
    m_config->setInt("misc", "max_call_logs", max < 0 ? -1 : max);
}

std::list<std::shared_ptr<CallLog>> Core::getCallHistory(const std::shared_ptr<const Address> &remote,
                                                         const std::shared_ptr<const Address> &local) const {
    std::list<std::shared_ptr<CallLog>> between;
    if (!remote || !local)
        return between;
    for (const auto &log : callLogStore().list(-1)) {
        const auto logRemote = log->getRemoteAddress();
        const auto logLocal = log->getLocalAddress();
        if (logRemote && logLocal && remote->weakEqual(logRemote) && local->weakEqual(logLocal))
            between.push_back(log);
    }
    return between;
}

std::shared_ptr<CallLog> Core::findCallLogFromCallId(const std::string &callId) const {
    if (const auto call = getCallByCallid(callId))
        return call->getCallLog();
    return callLogStore().findByCallId(callId);
}

std::shared_ptr<CallLog> Core::getLastOutgoingCallLog() const {
    for (const auto &log : callLogStore().list(-1))
        if (log->getDir() == Call::Dir::Outgoing)
            return log;
    return nullptr;
}

// --- DTMF

void Core::setUseRfc2833ForDtmf(bool use) { m_config->setBool("sip", "use_rfc2833", use); }
bool Core::getUseRfc2833ForDtmf() const { return m_config->getBool("sip", "use_rfc2833", true); }
void Core::setUseInfoForDtmf(bool use) { m_config->setBool("sip", "use_info", use); }
bool Core::getUseInfoForDtmf() const { return m_config->getBool("sip", "use_info", false); }

void Core::playDtmf(char dtmf, int durationMs) {
    m_playingDtmf = dtmf;
    m_dtmfToneEndMs = durationMs > 0 ? nowMs() + durationMs : -1;
}

void Core::stopDtmf() {
    m_playingDtmf = 0;
    m_dtmfToneEndMs = -1;
}

} // namespace tavrel
