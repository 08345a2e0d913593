// A call's life: how it is made, its states, answering, ending, hold, update and transfer, and
// its timers; SDK thread. Its signalling is in CallSignaling.cpp, its media in CallMedia.cpp and
// its offer/answer exchange in CallNegotiation.cpp.
#include "sdk/Call.h"

#include "sdk/AudioDevice.h"
#include "sdk/CallListener.h"
#include "sdk/CallLog.h"
#include "sdk/CallStats.h"
#include "sdk/Conference.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/Player.h"
#include "sdk/engine/MediaEngine.h"
#include "sdk/engine/InviteSession.h"
#include "sdk/engine/SipMessage.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cctype>

namespace tavrel {

namespace {
// The code a refusal of the reason is answered with.
int refusalFor(Reason reason) {
    // NotAnswered and TemporarilyUnavailable share 480; a reason without a case of its own,
    // Declined among them, is answered with 603.
    switch (reason) {
    case Reason::Busy: return 486;
    case Reason::DoNotDisturb: return 600;
    case Reason::NotAnswered: return 480;
    case Reason::TemporarilyUnavailable: return 480;
    case Reason::Forbidden: return 403;
    case Reason::NotFound: return 404;
    case Reason::Gone: return 410;
    case Reason::NotAcceptable: return 488;
    default: return 603;
    }
}
} // namespace

MediaEngine *Call::mediaOf(const std::shared_ptr<Core> &core) {
    // Null for a null core and for an engine that does not implement MediaEngine. The callers here
    // test the result and skip the media work, so signalling goes on without it.
    return core ? dynamic_cast<MediaEngine *>(&core->engine()) : nullptr;
}

Call::~Call() = default;

bool Call::isMediaRunning(State state) {
    // The states of holding and being held (Pausing, Paused, Resuming, PausedByRemote) count as
    // not running, so tick keeps queued DTMF digits until the call is back in one of these states.
    switch (state) {
    case State::OutgoingEarlyMedia:
    case State::Connected:
    case State::StreamsRunning:
    case State::UpdatedByRemote:
    case State::IncomingEarlyMedia:
    case State::Updating:
    case State::EarlyUpdatedByRemote:
    case State::EarlyUpdating: return true;
    default: return false;
    }
}

std::shared_ptr<Call> Call::createOutgoing(const std::shared_ptr<Core> &core, const std::shared_ptr<const Address> &to,
                                           const std::shared_ptr<const CallParams> &params) {
    // Only prepares the call: the INVITE goes out in startInvite. The session has to be made
    // before the Call-ID is read from it for m_callId and the log.
    std::shared_ptr<Call> call(new Call());
    call->m_core = core;
    call->m_dir = Dir::Outgoing;
    call->m_params = params ? params->clone() : core->createCallParams(nullptr);
    // Asked with the microphone off (a meeting joined muted): the call starts muted.
    call->m_micMuted = !call->m_params->micEnabled();
    auto account = call->m_params->getAccount() ? call->m_params->getAccount() : core->getDefaultAccount();
    if (account && !call->m_params->getAccount())
        call->m_params->setAccount(account);
    // A call without an account, or with one that has no identity address, goes out as anonymous.
    // The clone keeps clean() from stripping the account's own address.
    auto local = account && account->getParams()->getIdentityAddress()
                     ? account->getParams()->getIdentityAddress()->clone()
                     : Address::parse("sip:anonymous@anonymous.invalid");
    local->clean();
    call->m_local = local;
    auto remote = to->clone();
    // A tag belongs to one dialog. This INVITE opens a new one, whose remote tag has to come from
    // the callee, so a tag copied along with the target must go.
    remote->removeParam("tag");
    call->m_remote = remote;
    InviteSession::Setup setup;
    setup.local = local;
    setup.remote = remote;
    setup.contactUser = local->getUsername();
    setup.anonymous = (call->m_params->getPrivacy() & CallParams::User) != 0;
    if (account)
        for (const auto &route : account->getParams()->getRoutesAddresses())
            setup.routes.push_back(route->asStringUriOnly());
    call->m_session = core->engine().createInviteSession(setup);
    // m_params holds what was asked for and m_current what is in force. They are separate clones,
    // so the recording flag and the negotiated audio kept in m_current do not leak into the next
    // offer's parameters.
    call->m_current = call->m_params->clone();
    call->m_audioStats = CallStats::create(CallStats::Type::Audio);
    call->m_callId = call->m_session->callId();
    call->m_createdMs = core->nowMs();
    call->m_log = CallLog::create(Dir::Outgoing, local, remote);
    call->m_log->m_callId = call->m_callId;
    call->m_log->m_conferenceInfo = core->findConferenceInformationFromUri(remote);
    call->m_log->m_video = call->m_params->videoEnabled();
    return call;
}

std::shared_ptr<Call> Call::createIncoming(const std::shared_ptr<Core> &core, const SipMessage &invite) {
    InviteSession::Setup setup;
    setup.invite = invite;
    auto session = core->engine().createInviteSession(setup);
    // Both refusals come before the Call object is made, so a failed INVITE leaves no log entry
    // and no state change behind.
    if (!session)
        return nullptr;
    auto from = session->remoteAddress();
    auto to = session->localAddress();
    if (!from || !to)
        return nullptr;
    std::shared_ptr<Call> call(new Call());
    call->m_core = core;
    call->m_dir = Dir::Incoming;
    call->m_session = std::move(session);
    call->m_remote = from;
    call->m_local = to;
    call->m_callId = call->m_session->callId();
    call->m_params = core->createCallParams(nullptr);
    // The first account whose identity has the user, host and port of the local address takes the
    // call. Without a match the default account does.
    for (const auto &account : core->getAccountList())
        if (account->getParams()->getIdentityAddress() && account->getParams()->getIdentityAddress()->weakEqual(to)) {
            call->m_params->setAccount(account);
            break;
        }
    if (!call->m_params->getAccount())
        call->m_params->setAccount(core->getDefaultAccount());
    call->m_current = call->m_params->clone();
    call->m_audioStats = CallStats::create(CallStats::Type::Audio);
    call->adoptRemoteHeaders(invite);
    call->applyRemoteSdp(invite.body());
    call->m_createdMs = core->nowMs();
    call->m_log = CallLog::create(Dir::Incoming, from, to);
    call->m_log->m_callId = call->m_callId;
    call->m_log->m_conferenceInfo = core->findConferenceInformationFromUri(from);
    // Missed is the starting assumption: connected() turns it into Success, and finish() writes
    // the final status.
    call->m_log->m_status = Status::Missed;
    return call;
}

std::shared_ptr<const Address> Call::getToAddress() const {
    return m_dir == Dir::Outgoing ? m_remote : m_local;
}

Reason Call::getReason() const {
    return m_errorInfo ? m_errorInfo->getReason() : Reason::None;
}

int Call::getDuration() const {
    // Counts whole seconds from the answer: answered at 10000 ms and ended at 15900 ms gives 5. A
    // call never answered gives 0, and so does one whose core is gone before an end time was
    // stored, as the answer time then stands in for the end.
    if (m_connectedMs < 0)
        return 0;
    auto core = getCore();
    const int64_t end = m_endedMs >= 0 ? m_endedMs : (core ? core->nowMs() : m_connectedMs);
    return int((end - m_connectedMs) / 1000);
}

void Call::addListener(const std::shared_ptr<CallListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Call::removeListener(const std::shared_ptr<CallListener> &listener) {
    m_listeners.remove(listener);
}

void Call::notifyListeners(const std::function<void(CallListener &)> &fn) {
    // Walks a copy, so a callback may add or remove listeners. The second lookup skips a listener
    // that an earlier callback of the same round removed; one added during the round waits for the
    // next event.
    for (const auto &listener : std::list(m_listeners))
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            fn(*listener);
}

void Call::setState(State state, const std::string &message) {
    // The state changes at once and the conference hears of it directly, while the listeners are
    // told through the core's queue.
    m_state = state;
    if (auto conference = m_conference.lock())
        conference->callStateChanged(selfAs<Call>());
    auto core = getCore();
    if (!core)
        return;
    auto self = selfAs<Call>();
    std::weak_ptr<Core> weakCore = core;
    // State and message are captured by value, so two changes in a row, as in connected(), are
    // each reported with their own value even if m_state has moved on. The lambda keeps the call
    // alive until it has run, but holds the core weakly so as not to prolong its life.
    core->post([self, weakCore, state, message]() {
        self->notifyListeners([&](CallListener &l) { l.onStateChanged(self, state, message); });
        if (auto c = weakCore.lock())
            c->notify([&](CoreListener &l) { l.onCallStateChanged(c, self, state, message); });
    });
}

void Call::setTransferState(State state) {
    // Tracked apart from m_state, because the call itself goes on while its transfer is pending.
    m_transferState = state;
    auto core = getCore();
    if (!core)
        return;
    auto self = selfAs<Call>();
    std::weak_ptr<Core> weakCore = core;
    core->post([self, weakCore, state]() {
        self->notifyListeners([&](CallListener &l) { l.onTransferStateChanged(self, state); });
        if (auto c = weakCore.lock())
            c->notify([&](CoreListener &l) { l.onTransferStateChanged(c, self, state); });
    });
}

void Call::adoptRemoteHeaders(const SipMessage &message) {
    if (!m_remoteParams)
        m_remoteParams = CallParams::create();
    // Each message replaces the whole header set; nothing of an earlier message is merged in.
    m_remoteParams->m_headers = message.allHeaders();
}

void Call::ring() {
    m_session->answerInvite(180);
    setState(State::IncomingReceived, "Incoming call");
}

void Call::startInvite() {
    auto core = getCore();
    if (!core)
        return;
    setState(State::OutgoingInit, "Starting outgoing call");
    m_session->invite(localSdp(m_params->getAudioDirection()), core->getUserAgent(), m_params->getCustomHeaders(),
                      CallParams::privacyHeaderValue(m_params->getPrivacy()));
    setState(State::OutgoingProgress, "Outgoing call in progress");
}

void Call::connected() {
    auto core = getCore();
    // A value of 0 or more marks the call as answered for getDuration, isUnansweredIncoming and
    // terminateWithErrorInfo. It is therefore set before the state changes, and to 0 rather than
    // left negative when the core is gone.
    m_connectedMs = core ? core->nowMs() : 0;
    m_log->m_status = Status::Success;
    if (core)
        core->callLogChanged(m_log);
    setState(State::Connected, "Connected");
    setState(State::StreamsRunning, "Streams running");
    if (core)
        core->setCurrentCall(selfAs<Call>());
    if (auto conference = m_conference.lock())
        conference->callAnswered(selfAs<Call>());
}

void Call::end(Status status, const std::shared_ptr<const ErrorInfo> &error, const std::string &message) {
    // The first end wins: a later end() or fail() changes neither the error, the log nor the
    // state.
    if (isEnded())
        return;
    if (error)
        m_errorInfo = error;
    if (m_player)
        m_player->close();
    // Taken before finish() tells the conference that the call has ended. A mark set earlier
    // stays, so a call that was once in a conference is still logged as such.
    m_log->m_conference = m_log->m_conference || !m_conference.expired();
    finish(State::End, status, message);
}

void Call::fail(const std::shared_ptr<const ErrorInfo> &error, const std::string &message) {
    if (isEnded())
        return;
    m_errorInfo = error;
    // A Declined reason wins over the direction. With any other error, or a null one, an incoming
    // call is logged as Missed and an outgoing one as Aborted.
    const Status status = error && error->getReason() == Reason::Declined ? Status::Declined
                          : m_dir == Dir::Incoming                        ? Status::Missed
                                                                          : Status::Aborted;
    finish(State::Error, status, message);
}

void Call::finish(State finalState, Status status, const std::string &message) {
    auto core = getCore();
    // The common tail of end() and fail(), which test isEnded() first so that it runs once. The
    // end time must be set before getDuration() below, which would otherwise count up to the
    // current time.
    m_endedMs = core ? core->nowMs() : 0;
    m_dtmfQueue.clear();
    if (m_recordingSinceMs >= 0)
        stopRecording();
    if (auto *media = mediaOf(core))
        media->closeMedia(m_callId);
    m_log->m_status = status;
    m_log->m_duration = getDuration();
    m_log->m_errorInfo = m_errorInfo;
    // m_state still has its old value while the conference handles callEnded; the final state is
    // set further down.
    if (auto conference = m_conference.lock())
        conference->callEnded(selfAs<Call>());
    // The history gets the log before anyone hears of the end, so that End listeners find it.
    if (core)
        core->callLogged(m_log);
    setState(finalState, message);
    if (!core)
        return;
    auto self = selfAs<Call>();
    std::weak_ptr<Core> weakCore = core;
    // Released is queued behind the notification of the final state, so listeners hear of the end
    // first. The captured pointer keeps the call alive until the core has been told to let go of
    // it.
    core->post([self, weakCore]() {
        self->setState(State::Released, "Call released");
        if (auto c = weakCore.lock())
            c->callReleased(self);
    });
}

int Call::acceptWithParams(const std::shared_ptr<const CallParams> &params) {
    auto core = getCore();
    // Only a ringing incoming call can be answered. EarlyUpdating is refused as well, so during an
    // UPDATE of ours the call can be declined but not accepted.
    if (!core || m_dir != Dir::Incoming || (m_state != State::IncomingReceived && m_state != State::IncomingEarlyMedia))
        return -1;
    if (params) {
        auto account = m_params->getAccount();
        m_params = params->clone();
        if (!m_params->getAccount())
            m_params->setAccount(account);
        auto remote = m_remoteParams;
        // m_usedAudio results from the negotiation, not from the caller's parameters, so it is
        // carried over to the new m_current before the offer is applied again.
        auto used = m_current->m_usedAudio;
        m_current = m_params->clone();
        m_current->m_usedAudio = used;
        // The latest offer: the INVITE's, or that of an UPDATE in the early dialog.
        applyRemoteSdp(m_remoteSdp);
    }
    if (m_remoteSdp.empty()) {
        // An INVITE without an offer: ours goes in the 200, the answer comes in the ACK.
        m_session->answerInvite(200, localSdp(m_params->getAudioDirection()));
        connected();
        return 0;
    }
    const SdpAnswer answer = answerOffer(m_remoteSdp, m_params->getAudioDirection());
    // An offer that cannot be met is refused with the code of the answer and ends the call. The
    // result is still 0, as -1 is kept for a call that cannot be answered in its present state.
    if (answer.code != 200) {
        const std::string phrase = InviteSession::reasonPhrase(answer.code);
        m_session->answerInvite(answer.code, {}, phrase);
        end(Status::Declined, ErrorInfo::create(Reason::NotAcceptable, answer.code, phrase), "No common media");
        return 0;
    }
    m_session->answerInvite(200, answer.text);
    connected();
    return 0;
}

int Call::decline(Reason reason) {
    auto core = getCore();
    if (!core || !isUnansweredIncoming())
        return -1;
    // The same code goes to the caller and into the error info: Reason::Busy sends 486 and records
    // 486.
    const int code = refusalFor(reason);
    const std::string phrase = InviteSession::reasonPhrase(code);
    m_session->answerInvite(code, {}, phrase);
    end(Status::Declined, ErrorInfo::create(reason, code, phrase), "Call declined");
    return 0;
}

int Call::terminate() {
    return terminateWithErrorInfo(nullptr);
}

int Call::terminateWithErrorInfo(const std::shared_ptr<const ErrorInfo> &info) {
    auto core = getCore();
    // The way to end depends on how far the call got: a final refusal for an incoming call not yet
    // answered, CANCEL for an outgoing one, BYE after the answer. With nothing to end the result
    // is -1.
    if (!core || isEnded() || m_state == State::Idle)
        return -1;
    if (isUnansweredIncoming()) {
        const Reason reason = info ? info->getReason() : Reason::Declined;
        // Only a code from 300 up can refuse an INVITE, so a lower one gives way to the code of
        // the reason: code 0 with Reason::Busy sends 486. Without info the reason is Declined,
        // which gives 603.
        const int code = info && info->getProtocolCode() >= 300 ? info->getProtocolCode() : refusalFor(reason);
        const std::string phrase =
            info && !info->getPhrase().empty() ? info->getPhrase() : InviteSession::reasonPhrase(code);
        m_session->answerInvite(code, {}, phrase);
        end(Status::Declined, ErrorInfo::create(reason, code, phrase), "Call declined");
        return 0;
    }
    const bool answered = m_connectedMs >= 0;
    if (!answered) {
        // Outgoing, no final answer yet: CANCEL the INVITE.
        m_session->cancel();
        m_cancelled = true;
        end(Status::Aborted, info, "Call terminated");
        return 0;
    }
    if (info && info->getProtocolCode() > 0)
        m_session->bye(info->getProtocolCode(), info->getPhrase());
    else
        m_session->bye();
    end(Status::Success, info, "Call terminated");
    return 0;
}

void Call::sendReInvite(MediaDirection direction) {
    // The direction is kept for a retry from tick. Clearing the glare fields gives each new offer
    // one retry of its own and drops a retry still waiting from an earlier offer.
    m_reInviteDirection = direction;
    m_glareRetryAtMs = -1;
    m_glareRetried = false;
    if (getCore())
        m_session->reInvite(localSdp(direction));
}

bool Call::retryAfterGlare(int code) {
    // 491 says that the offers of both sides crossed. True means that a retry is scheduled and
    // tick will send it; a second 491 for the same offer gives false.
    const bool changing = m_state == State::Pausing || m_state == State::Resuming || m_state == State::Updating;
    if (code != 491 || !changing || m_glareRetried || !getCore())
        return false;
    // The owner of the Call-ID (the caller) waits 2.1 to 4 s, the other side 0 to 2 s, in units
    // of 10 ms: the two retries do not cross again.
    const bool ownCallId = m_dir == Dir::Outgoing;
    // bounded(n) yields 0 to n - 1, so the longest waits are 2100 + 10 * 190 = 4000 ms and 10 *
    // 200 = 2000 ms.
    const int64_t waitMs = ownCallId ? 2100 + 10 * int64_t(QRandomGenerator::global()->bounded(191))
                                     : 10 * int64_t(QRandomGenerator::global()->bounded(201));
    m_glareRetried = true;
    m_glareRetryAtMs = getCore()->nowMs() + waitMs;
    return true;
}

int Call::pause() {
    // A call held by the remote side can be held from here too, so both holds may exist at once.
    if (m_state != State::StreamsRunning && m_state != State::PausedByRemote)
        return -1;
    // The state is set before the offer goes out, because retryAfterGlare and the retry in tick
    // act only in Pausing, Resuming or Updating.
    setState(State::Pausing, "Pausing call");
    sendReInvite(MediaDirection::SendOnly);
    return 0;
}

int Call::resume() {
    if (m_state != State::Paused)
        return -1;
    setState(State::Resuming, "Resuming call");
    // Offers the configured direction again in place of the SendOnly of pause(). The call becomes
    // the current one right away, without waiting for the answer.
    sendReInvite(m_params->getAudioDirection());
    if (auto core = getCore())
        core->setCurrentCall(selfAs<Call>());
    return 0;
}

void Call::adoptParams(const std::shared_ptr<const CallParams> &params) {
    // Null keeps the parameters as they are, so update(nullptr) simply offers them again.
    if (!params)
        return;
    auto account = m_params->getAccount();
    m_params = params->clone();
    if (!m_params->getAccount())
        m_params->setAccount(account);
    // The recording flag and the used audio describe the running call, not the request, so they
    // outlive the replacement of m_current. The account is likewise kept when the new parameters
    // name none.
    const bool recording = m_current->m_recording;
    auto used = m_current->m_usedAudio;
    m_current = m_params->clone();
    m_current->m_recording = recording;
    m_current->m_usedAudio = used;
}

bool Call::isEarlyUpdatable() const {
    // EarlyUpdating is not listed, so a second early update is refused while the first is under
    // way.
    return m_state == State::OutgoingRinging || m_state == State::OutgoingEarlyMedia ||
           m_state == State::IncomingReceived || m_state == State::IncomingEarlyMedia;
}

bool Call::isUnansweredIncoming() const {
    // The direction has to be tested because outgoing calls pass through EarlyUpdating too.
    return m_dir == Dir::Incoming && m_connectedMs < 0 &&
           (m_state == State::IncomingReceived || m_state == State::IncomingEarlyMedia ||
            m_state == State::EarlyUpdating);
}

int Call::update(const std::shared_ptr<const CallParams> &params) {
    auto core = getCore();
    // Before the answer the change goes as UPDATE, after it as a re-INVITE. Both paths check the
    // state before adoptParams, so a result of -1 leaves the parameters untouched.
    if (core && isEarlyUpdatable()) {
        // The early dialog exists once the remote tag is known (the callee's provisional
        // answer, or the caller's From), and UPDATE goes only to a peer that allows it
        // (RFC 3311 section 5.1).
        if (m_session->remoteTag().empty() || !m_session->peerAllows("UPDATE"))
            return -1;
        adoptParams(params);
        // Saved before setState overwrites it: EarlyUpdating alone does not tell whether the call
        // was ringing or had early media, nor its direction.
        m_stateBeforeUpdate = m_state;
        setState(State::EarlyUpdating, "Updating early call");
        m_session->update(localSdp(m_params->getAudioDirection()));
        return 0;
    }
    if (m_state != State::StreamsRunning && m_state != State::PausedByRemote)
        return -1;
    adoptParams(params);
    setState(State::Updating, "Updating call");
    sendReInvite(m_params->getAudioDirection());
    return 0;
}

int Call::transferTo(const std::shared_ptr<const Address> &address) {
    auto core = getCore();
    const bool established = m_state == State::StreamsRunning || m_state == State::Paused ||
                             m_state == State::PausedByRemote || m_state == State::Connected;
    // One transfer at a time: a new one is refused while the last is in OutgoingInit or
    // OutgoingProgress, but may follow one that failed. A result of 0 means that the REFER was
    // handed to the session, not that the transfer succeeded.
    if (!core || !address || !established || m_transferState == State::OutgoingProgress ||
        m_transferState == State::OutgoingInit)
        return -1;
    setTransferState(State::OutgoingInit);
    m_session->refer(*address, *m_local);
    return 0;
}

int Call::transferToAnother(const std::shared_ptr<Call> &dest) {
    auto core = getCore();
    // The other call must be a different, live one of the same core, since its dialog is named in
    // the REFER.
    if (!dest || dest.get() == this || dest->isEnded() || dest->getCore() != core)
        return -1;
    const bool established = m_state == State::StreamsRunning || m_state == State::Paused ||
                             m_state == State::PausedByRemote || m_state == State::Connected;
    if (!core || !established)
        return -1;
    // The remote party replaces dest's dialog with the new call (RFC 3891).
    m_transferTarget = dest;
    // The calls are linked both ways before the REFER goes out. If its NOTIFY never comes, tick
    // uses m_transferTarget to set the error on both.
    dest->m_transferOrigin = selfAs<Call>();
    setTransferState(State::OutgoingInit);
    dest->setTransferState(State::OutgoingInit);
    m_session->refer(*dest->m_remote, *m_local, dest->m_session.get());
    return 0;
}

void Call::tick(int64_t nowMs) {
    // nowMs must come from the same clock as Core::nowMs(), since it is compared with times stored
    // from there. The steps run in order and an earlier one may change the state, so each tests
    // the state it needs.
    if (auto conference = m_conference.lock())
        conference->tick(nowMs);
    // The devices, mute and gains of the call follow to its audio stream (the engine passes
    // on changes only).
    if (auto *media = mediaOf(getCore()); media && !isEnded()) {
        MediaEngine::AudioRoute route;
        // A device not chosen for this call is passed as an empty name.
        route.captureDevice = m_input ? m_input->getDeviceName() : std::string();
        route.playbackDevice = m_output ? m_output->getDeviceName() : std::string();
        route.muted = m_micMuted;
        route.microphoneGainDb = MediaEngine::linearGainToDb(m_micGain);
        route.speakerGainDb = MediaEngine::linearGainToDb(m_speakerGain);
        route.echoCancellation = getCore()->echoCancellationEnabled();
        route.noiseSuppression = getCore()->noiseSuppressionEnabled();
        media->setAudioRoute(m_callId, route);
        // Each second's figures of the stream reach the statistics listeners.
        if (MediaEngine::Report report; media->takeMediaReport(m_callId, report)) {
            m_audioStats->setBandwidth(report.uploadKbps, report.downloadKbps);
            m_audioStats->setLossRates(report.senderLossPercent, report.receiverLossPercent);
            m_audioStats->setJitterBufferSizeMs(report.jitterBufferMs);
            m_audioStats->setRoundTripDelay(report.roundTripSeconds);
            auto self = selfAs<Call>();
            // Listeners get the live statistics object behind a const pointer, not a snapshot, so
            // a later report changes the figures they hold.
            std::shared_ptr<const CallStats> stats = m_audioStats;
            getCore()->post([self, weakCore = std::weak_ptr<Core>(getCore()), stats]() {
                self->notifyListeners([&](CallListener &l) { l.onStatsUpdated(self, stats); });
                if (auto c = weakCore.lock())
                    c->notify([&](CoreListener &l) { l.onCallStatsUpdated(c, self, stats); });
            });
        }
    }
    if (m_referAwaitingNotify && !isEnded()) {
        // The first tick that sees the wait arms the deadline, with -1 meaning not armed: seen at
        // 5000 ms, it falls at 5000 + kReferNotifyTimeoutMs. Resetting it to -1 on expiry lets the
        // next transfer start a fresh wait.
        if (m_referNotifyDueMs < 0) {
            m_referNotifyDueMs = nowMs + kReferNotifyTimeoutMs;
        } else if (nowMs >= m_referNotifyDueMs) {
            m_referAwaitingNotify = false;
            m_referNotifyDueMs = -1;
            setTransferState(State::Error);
            if (auto target = m_transferTarget.lock())
                target->setTransferState(State::Error);
        }
    }
    // At most one digit goes per tick, 100 ms or more apart: with "12" queued and a tick at 1000
    // ms, "1" goes then and "2" at the first tick from 1100 ms. On hold the queue waits.
    if (!m_dtmfQueue.empty() && nowMs >= m_nextDtmfMs) {
        if (isMediaRunning(m_state)) {
            // std::toupper is undefined for negative values, hence the cast; the digits a to d go
            // out as A to D.
            sendDigitNow(char(std::toupper(static_cast<unsigned char>(m_dtmfQueue.front()))));
            m_dtmfQueue.erase(0, 1);
            m_nextDtmfMs = nowMs + 100;
        } else if (isEnded()) {
            m_dtmfQueue.clear();
        }
    }
    if (m_addressMoved && !isEnded() && getCore() && getCore()->isNetworkReachable()) {
        // Our Contact and media address change with the offer; a call between offers waits.
        if (m_state == State::StreamsRunning || m_state == State::PausedByRemote) {
            // Cleared before the offer, so the next tick does not offer the call a second time.
            m_addressMoved = false;
            LoggingService::get()->write("tavrel", LogLevel::Message, "Network address changed: offering the call again");
            update(m_params);
        } else if (m_state == State::Paused) {
            m_addressMoved = false;
            LoggingService::get()->write("tavrel", LogLevel::Message, "Network address changed: offering the call again");
            // update() refuses a paused call, so the new address goes out as another hold offer.
            // SendOnly keeps the call on hold, and passing through Pausing makes it eligible for a
            // glare retry.
            setState(State::Pausing, "Pausing call");
            sendReInvite(MediaDirection::SendOnly);
        }
    }
    if (m_glareRetryAtMs >= 0 && nowMs >= m_glareRetryAtMs) {
        m_glareRetryAtMs = -1;
        if (!isEnded() && getCore() &&
            (m_state == State::Pausing || m_state == State::Resuming || m_state == State::Updating)) {
            const MediaDirection direction = m_reInviteDirection;
            // Goes to the session directly, as sendReInvite would clear m_glareRetried and allow
            // retries without end. The SDP is built anew rather than kept from the first attempt.
            m_session->reInvite(localSdp(direction));
        }
    }
    auto core = getCore();
    // Counted from the creation of the call: with a timeout of 30, a call made at 1000 ms is given
    // up at the first tick from 31000 ms. The product is taken in 64 bits so that a large timeout
    // does not overflow.
    if (core && isUnansweredIncoming() &&
        nowMs - m_createdMs >= int64_t(core->getIncTimeout()) * 1000) {
        // Nobody answered: the caller hears 480 and the call is missed.
        m_session->answerInvite(480);
        end(Status::Missed, ErrorInfo::create(Reason::NotAnswered, 480, "Temporarily Unavailable"), "Call missed");
    }
}

void Call::handleAddressChanged() {
    // The next tick offers the call again, once no offer of ours is under way.
    if (!isEnded())
        m_addressMoved = true;
}

} // namespace tavrel
