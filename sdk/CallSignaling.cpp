// A call's signalling: the requests and answers of its dialog (RFC 3261), early updates
// (RFC 3311), challenges and failed requests; members of Call beside Call.cpp, SDK thread.
#include "sdk/Call.h"

#include "sdk/Core.h"
#include "sdk/engine/InviteSession.h"
#include "sdk/engine/Sdp.h"
#include "sdk/engine/SipMessage.h"

namespace tavrel {

namespace {
// The core requires media encryption, the call asked for SRTP and the remote description
// does not have it.
bool encryptionRefused(const Core &core, const CallParams &params, const std::string &remoteSdp) {
    if (!core.isMediaEncryptionMandatory() || params.getMediaEncryption() != MediaEncryption::SRTP ||
        remoteSdp.empty())
        return false;
    const Sdp remote = Sdp::parse(remoteSdp);
    return remote.audio && remote.encryption != MediaEncryption::SRTP;
}
} // namespace

void Call::handleEarlyUpdate(const SipMessage &request) {
    auto core = getCore();
    if (!core)
        return;
    if (m_session->awaitsAnswer(InviteSession::Exchange::Update)) {
        // Our own offer still waits for its answer: glare (RFC 3311 section 5.2).
        m_session->reply(request, 491);
        return;
    }
    // An UPDATE without a body only refreshes the dialog; with one it is a new offer.
    std::string answer;
    if (!request.body().empty()) {
        const SdpAnswer taken = answerOffer(request.body(), m_params->getAudioDirection());
        if (taken.code != 200) {
            m_session->reply(request, taken.code);
            return;
        }
        answer = taken.text;
    }
    m_session->reply(request, 200, answer);
    const State previous = m_state;
    setState(State::EarlyUpdatedByRemote, "Early call updated by the remote party");
    setState(previous, "Early update done");
}

void Call::handleRequest(const SipMessage &request) {
    auto core = getCore();
    if (!core)
        return;
    using Request = InviteSession::Request;
    const Request kind = m_session->receiveRequest(request);
    if (kind == Request::OutOfOrder)
        return; // answered by the session
    if (kind == Request::Ack) {
        // An ACK with a body answers the offer of our 2xx to an INVITE that had none.
        if (!request.body().empty() && !isEnded())
            applyRemoteSdp(request.body());
        return;
    }
    if (kind == Request::Cancel) {
        m_session->reply(request, 200);
        if (m_dir == Dir::Incoming && m_connectedMs < 0 && !isEnded()) {
            m_session->answerInvite(487);
            end(Status::Missed, nullptr, "Call cancelled");
        }
        return;
    }
    if (isEnded()) {
        m_session->reply(request, 481);
        return;
    }
    switch (kind) {
    case Request::Bye:
        m_session->reply(request, 200);
        end(m_connectedMs >= 0 ? Status::Success : Status::Aborted, nullptr, "Call ended by the remote party");
        return;
    case Request::Update:
        if (isEarlyUpdatable() || m_state == State::EarlyUpdating) {
            handleEarlyUpdate(request);
            return;
        }
        if (m_session->awaitsAnswer(InviteSession::Exchange::ReInvite) ||
            m_session->awaitsAnswer(InviteSession::Exchange::Update)) {
            m_session->reply(request, 491); // our offer waits for its answer (RFC 3311 section 5.2)
            return;
        }
        if (request.body().empty()) {
            // A refresh of the confirmed dialog (session timers use it): nothing changes.
            m_session->reply(request, 200);
            return;
        }
        [[fallthrough]];
    case Request::Invite: {
        if (m_session->awaitsAnswer(InviteSession::Exchange::ReInvite)) {
            // Our own re-INVITE still waits for its answer: glare (RFC 3261 section 14.2).
            m_session->reply(request, 491);
            return;
        }
        // A re-INVITE, or an UPDATE with an offer: hold, resume or update by the remote party, or a
        // refresh. The answer is the offer's reverse narrowed to our own wish, so our hold stays a
        // hold.
        if (kind == Request::Invite)
            adoptRemoteHeaders(request);
        const MediaDirection ours = isHeldHere() ? MediaDirection::SendOnly : m_params->getAudioDirection();
        if (request.body().empty()) {
            // No offer: ours goes in the 200 and the ACK answers it.
            m_session->reply(request, 200, localSdp(ours));
            return;
        }
        const Sdp offer = Sdp::parse(request.body());
        const SdpAnswer answer = answerOffer(request.body(), ours);
        if (answer.code != 200) {
            // Refused: the session stays as it was (RFC 3264 section 8).
            m_session->reply(request, answer.code);
            return;
        }
        const bool held = offer.audioDirection == MediaDirection::SendOnly ||
                          offer.audioDirection == MediaDirection::Inactive || offer.address == "0.0.0.0";
        m_session->reply(request, 200, answer.text);
        if (m_glareRetryAtMs >= 0) {
            // The crossing request went through; ours goes after it, and the call's state moves
            // when ours is answered.
            m_remoteHeld = held;
            return;
        }
        if (held) {
            m_remoteHeld = true;
            if (m_state != State::Paused)
                setState(State::PausedByRemote, "Call paused by the remote party");
        } else {
            m_remoteHeld = false;
            if (m_state != State::Paused) {
                setState(State::UpdatedByRemote, "Call updated by the remote party");
                setState(State::StreamsRunning, "Streams running");
            }
        }
        return;
    }
    case Request::Info:
        m_session->reply(request, 200);
        if (const auto digit = InviteSession::dtmfDigit(request))
            handleDtmf(*digit);
        return;
    case Request::ReferNotify: {
        m_session->reply(request, 200);
        const int code = InviteSession::referProgress(request);
        auto target = m_transferTarget.lock();
        if (code >= 100 && code < 200) {
            setTransferState(State::OutgoingProgress);
            if (target)
                target->setTransferState(State::OutgoingProgress);
        } else if (code >= 200 && code < 300) {
            m_referAwaitingNotify = false;
            setTransferState(State::Connected);
            if (target) {
                target->setTransferState(State::Connected);
                target->terminate();
            }
            terminate();
        } else if (code >= 300) {
            m_referAwaitingNotify = false;
            setTransferState(State::Error);
            if (target)
                target->setTransferState(State::Error);
        }
        return;
    }
    default: break;
    }
    if (request.method() == "OPTIONS") {
        m_session->reply(request, 200); // with what we allow, accept and support
        return;
    }
    if (request.method() == "REFER") {
        // A transfer asked by the far end is not followed: refused with what we do take.
        m_session->reply(request, 405);
        return;
    }
    m_session->reply(request, 501);
}

void Call::handleResponse(const SipMessage &response) {
    auto core = getCore();
    if (!core)
        return;
    const int code = response.statusCode();
    // Every request of the dialog answers its challenge once (an INVITE only while we still want
    // the call; a BYE after the call ended too).
    if ((code == 401 || code == 407) && !(isEnded() && response.cseqMethod() == "INVITE") &&
        answerInviteChallenge(response))
        return;
    using Exchange = InviteSession::Exchange;
    const Exchange exchange = m_session->receiveResponse(response);
    if (exchange == Exchange::Invite) {
        if (isEnded()) {
            // Answered while we were cancelling: the session acknowledged the answer (and
            // acknowledges each retransmission, our ACK may have been lost); the dialog is
            // hung up once.
            if (code >= 200 && code < 300 && m_connectedMs < 0)
                m_session->bye();
            return;
        }
        if (code < 200) {
            if (m_state == State::EarlyUpdating) {
                // Reported when the update is over: the state it returns to moves on.
                if (code == 183 && m_stateBeforeUpdate != State::OutgoingEarlyMedia)
                    applyRemoteSdp(response.body());
                if (code == 180 || code == 183)
                    m_stateBeforeUpdate = code == 180 ? State::OutgoingRinging : State::OutgoingEarlyMedia;
            } else if (code == 180 && m_state != State::OutgoingRinging) {
                // A 180 may carry the answer too (RFC 3261 section 13.2.1): applied as a 183's.
                applyRemoteSdp(response.body());
                setState(State::OutgoingRinging, "Remote ringing");
            }
            else if (code == 183 && m_state != State::OutgoingEarlyMedia) {
                applyRemoteSdp(response.body());
                setState(State::OutgoingEarlyMedia, "Early media");
            }
            return;
        }
        if (code < 300) {
            if (m_connectedMs >= 0)
                return; // a retransmitted 2xx, acknowledged again by the session
            adoptRemoteHeaders(response);
            if (encryptionRefused(*core, *m_params, response.body())) {
                // The answer would carry the call in the clear: hang up instead.
                m_session->bye();
                fail(ErrorInfo::create(Reason::NotAcceptable, 488, "Media encryption required"),
                     "SRTP is required but the remote party answered without it");
                return;
            }
            applyRemoteSdp(response.body());
            // A focus names itself in its Contact (RFC 4579 section 5.2): the call is then
            // in its conference before anyone hears it is connected.
            Conference::focusAnswered(selfAs<Call>(), response.header("Contact"));
            connected();
            return;
        }
        // A redirection, or a refusal by a target one gave: the next Contact is tried.
        if (m_session->redirect(response))
            return;
        fail(ErrorInfo::create(ErrorInfo::reasonForCode(code), code, response.reasonPhrase()), response.reasonPhrase());
        return;
    }
    if (code < 200)
        return;
    if (exchange != Exchange::None && !isEnded() && (code == 481 || code == 408)) {
        // The far end no longer has the dialog, or could not be reached in it (RFC 3261
        // section 12.2.1.2): a hold or a transfer refused that way would leave a call that
        // carries nothing.
        endLostDialog(ErrorInfo::create(ErrorInfo::reasonForCode(code), code, response.reasonPhrase()));
        return;
    }
    if (exchange == Exchange::ReInvite) {
        if (retryAfterGlare(code))
            return;
        if (code < 300)
            applyRemoteSdp(response.body());
        if (m_state == State::Pausing)
            setState(code < 300 ? State::Paused : State::StreamsRunning, code < 300 ? "Call paused" : "Pause refused");
        else if (m_state == State::Resuming || m_state == State::Updating)
            setState(m_remoteHeld ? State::PausedByRemote : State::StreamsRunning, "Streams running");
        if (m_state == State::Paused && core->getCurrentCall().get() == this)
            core->setCurrentCall(nullptr);
    } else if (exchange == Exchange::Update) {
        // A refused update leaves the session as it was (RFC 3311 section 5.2).
        if (code < 300)
            applyRemoteSdp(response.body());
        if (m_state == State::EarlyUpdating)
            setState(m_stateBeforeUpdate, code < 300 ? "Early update done" : "Early update refused");
    } else if (exchange == Exchange::Refer) {
        auto target = m_transferTarget.lock();
        if (code < 300) {
            m_referAwaitingNotify = true;
            const auto core = getCore();
            m_referNotifyDueMs = core ? core->nowMs() + kReferNotifyTimeoutMs : -1;
            setTransferState(State::OutgoingProgress);
            if (target)
                target->setTransferState(State::OutgoingProgress);
        } else {
            setTransferState(State::Error);
            if (target)
                target->setTransferState(State::Error);
        }
    }
}

bool Call::answerInviteChallenge(const SipMessage &response) {
    const auto account = m_params->getAccount();
    if (!getCore() || !account)
        return false;
    return m_session->answerChallenge(response, account->keyring());
}

void Call::endLostDialog(const std::shared_ptr<const ErrorInfo> &error) {
    static const std::string kMessage = "The call no longer exists on the far side";
    if (m_transferState == State::OutgoingInit || m_transferState == State::OutgoingProgress) {
        m_referAwaitingNotify = false;
        setTransferState(State::Error);
        if (auto target = m_transferTarget.lock())
            target->setTransferState(State::Error);
    }
    if (m_connectedMs >= 0) {
        // The BYE tells a far end that still has the call (its answer was the one lost) and
        // the proxies on the way; its own answer changes nothing.
        m_session->bye(error->getProtocolCode(), error->getPhrase());
        end(Status::Success, error, kMessage);
    } else if (m_dir == Dir::Outgoing) {
        m_session->cancel();
        m_cancelled = true;
        end(Status::Aborted, error, kMessage);
    } else {
        // The caller's INVITE still waits for our answer: refused as a line out of reach.
        m_session->answerInvite(480);
        end(Status::Missed, error, kMessage);
    }
}

void Call::handleRequestFailed(const SipMessage &request, bool timeout) {
    if (isEnded())
        return;
    const auto error = timeout ? ErrorInfo::create(Reason::NoResponse, 408, "Request Timeout")
                               : ErrorInfo::create(Reason::IOError, 503, "Network unreachable");
    const InviteSession::Exchange exchange = m_session->requestFailed(request);
    if (timeout && exchange != InviteSession::Exchange::Invite && exchange != InviteSession::Exchange::None) {
        // No answer at all to a request within the dialog ends it as a 408 does.
        endLostDialog(error);
        return;
    }
    switch (exchange) {
    case InviteSession::Exchange::Invite:
        // A target a redirection gave that cannot be reached: the next one, if any.
        if (m_session->redirect(SipMessage::response(request, error->getProtocolCode(), error->getPhrase())))
            return;
        fail(error, timeout ? "Request Timeout" : "Network unreachable");
        return;
    case InviteSession::Exchange::Update:
        if (m_state == State::EarlyUpdating)
            setState(m_stateBeforeUpdate, "Early update failed");
        return;
    case InviteSession::Exchange::Refer:
        setTransferState(State::Error);
        if (auto target = m_transferTarget.lock())
            target->setTransferState(State::Error);
        return;
    case InviteSession::Exchange::ReInvite:
        if (m_state == State::Pausing || m_state == State::Resuming || m_state == State::Updating)
            setState(State::StreamsRunning, "Streams running");
        return;
    case InviteSession::Exchange::Info:
    case InviteSession::Exchange::None: return;
    }
}
} // namespace tavrel
