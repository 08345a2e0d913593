// One call of a core over its INVITE session: states, media parameters, DTMF, transfer and recording; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/CallParams.h"
#include "sdk/Enums.h"
#include "sdk/ErrorInfo.h"
#include "sdk/Object.h"
#include "sdk/VideoSourceDescriptor.h"
#include "sdk/engine/VideoPattern.h"
#include "sdk/engine/SdpAnswer.h"
#include "sdk/engine/SdpOrigin.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class AudioDevice;
class CallListener;
class CallLog;
class CallStats;
class Conference;
class Core;
class InviteSession;
class MediaEngine;
class Player;
class SipMessage;
class TestControl;

// Outgoing: OutgoingInit, OutgoingProgress (100), OutgoingRinging (180) or OutgoingEarlyMedia
// (183), Connected (2xx, ACK sent), StreamsRunning. Incoming: IncomingReceived (180 sent),
// acceptWithParams -> Connected -> StreamsRunning, or decline -> End. Hold: Pausing -> Paused
// -> Resuming -> StreamsRunning; a remote hold gives PausedByRemote, a remote resume or
// update UpdatedByRemote -> StreamsRunning; a local update Updating -> StreamsRunning. Before
// the answer an UPDATE in the early dialog (RFC 3311): EarlyUpdating (ours) or
// EarlyUpdatedByRemote (theirs), then back to the early state the call was in. Every
// call ends in End (normal end, declined, cancelled, missed) or Error (with getErrorInfo), and
// then always Released, after which the core forgets it. Each change is applied at once and
// reported from Core::iterate(): the call's listeners first, then the core's.
class Call : public Object {
public:
    enum class State { Idle = 0, IncomingReceived = 1, PushIncomingReceived = 2, OutgoingInit = 3, OutgoingProgress = 4, OutgoingRinging = 5, OutgoingEarlyMedia = 6, Connected = 7, StreamsRunning = 8, Pausing = 9, Paused = 10, Resuming = 11, Referred = 12, Error = 13, End = 14, PausedByRemote = 15, UpdatedByRemote = 16, IncomingEarlyMedia = 17, Updating = 18, Released = 19, EarlyUpdatedByRemote = 20, EarlyUpdating = 21 };
    enum class Status { Success = 0, Aborted = 1, Missed = 2, Declined = 3, EarlyAborted = 4, AcceptedElsewhere = 5, DeclinedElsewhere = 6 };
    enum class Dir { Outgoing = 0, Incoming = 1 };

    ~Call() override;

    std::shared_ptr<Core> getCore() const { return m_core.lock(); }
    State getState() const { return m_state; }
    Dir getDir() const { return m_dir; }
    // The reason of the end (None for a normal end).
    Reason getReason() const;
    std::shared_ptr<const ErrorInfo> getErrorInfo() const { return m_errorInfo; }
    // Seconds since Connected (frozen at the end); 0 before.
    int getDuration() const;
    std::shared_ptr<const Address> getRemoteAddress() const { return m_remote; }
    std::shared_ptr<const Address> getToAddress() const;
    std::shared_ptr<CallLog> getCallLog() const { return m_log; }
    std::shared_ptr<Conference> getConference() const { return m_conference.lock(); }
    // What was asked for the call (a copy); what is in use now; what the remote party sent.
    std::shared_ptr<const CallParams> getParams() const { return m_params; }
    std::shared_ptr<const CallParams> getCurrentParams() const { return m_current; }
    std::shared_ptr<const CallParams> getRemoteParams() const { return m_remoteParams; }
    // 0 (bad) to 5 (good); -1 before media runs.
    float getCurrentQuality() const;
    float getAverageQuality() const { return getCurrentQuality(); }
    // Level of the captured sound in dB (-120 when silent or muted).
    float getRecordVolume() const;
    float getPlayVolume() const;
    State getTransferState() const { return m_transferState; }

    // --- Operations: 0 when started, -1 when the state does not allow it.
    int accept() { return acceptWithParams(nullptr); }
    // An incoming call in IncomingReceived or IncomingEarlyMedia; null params keep the ones
    // the call was created with.
    int acceptWithParams(const std::shared_ptr<const CallParams> &params);
    // Refuses an incoming call: Busy gives 486, Declined 603, DoNotDisturb 600, NotAnswered
    // 480, others 603.
    int decline(Reason reason);
    // Ends the call in any state: CANCEL before an answer, BYE after, a refusal (603) for an
    // incoming call not answered.
    int terminate();
    int terminateWithErrorInfo(const std::shared_ptr<const ErrorInfo> &info);
    int pause();
    int resume();
    // StreamsRunning or PausedByRemote: a re-INVITE. Before the answer (OutgoingRinging,
    // OutgoingEarlyMedia, IncomingReceived, IncomingEarlyMedia): an UPDATE in the early dialog;
    // -1 while the dialog has no remote tag yet.
    int update(const std::shared_ptr<const CallParams> &params);
    // Blind transfer (REFER) of the remote party to the address.
    int transferTo(const std::shared_ptr<const Address> &address);
    // Attended transfer of the remote party to the remote party of dest (REFER with Replaces).
    int transferToAnother(const std::shared_ptr<Call> &dest);
    // One digit of 0-9, *, #, A-D; sent as the core's DTMF switches say (see Core). -1 when
    // the digit is not valid, the media does not run, or both switches are off.
    int sendDtmf(char dtmf);
    // One digit as an RFC 4733 telephone event and in no other way, whatever the core's DTMF
    // switches say: 0 once the call's media stream has taken it, -1 when the digit is not valid,
    // the media does not run, telephone events were not negotiated or no stream sends them.
    int sendTelephoneEvent(char digit);
    // Digits sent one after the other, 100 ms apart; -1 while a sequence is still going.
    int sendDtmfs(const std::string &dtmfs);
    void cancelDtmfs();

    // --- Media
    void setMicrophoneMuted(bool muted);
    bool getMicrophoneMuted() const { return m_micMuted; }
    void setSpeakerMuted(bool muted) { m_speakerMuted = muted; }
    bool getSpeakerMuted() const { return m_speakerMuted; }
    // Linear volume gains: 1 leaves the sound as it is, 0 silences it.
    void setMicrophoneVolumeGain(float gain) { m_micGain = gain; }
    float getMicrophoneVolumeGain() const { return m_micGain; }
    void setSpeakerVolumeGain(float gain) { m_speakerGain = gain; }
    float getSpeakerVolumeGain() const { return m_speakerGain; }
    // Null keeps the current device. Reported by onAudioDeviceChanged when it changes.
    void setInputAudioDevice(const std::shared_ptr<AudioDevice> &device);
    void setOutputAudioDevice(const std::shared_ptr<AudioDevice> &device);
    std::shared_ptr<AudioDevice> getInputAudioDevice() const { return m_input; }
    std::shared_ptr<AudioDevice> getOutputAudioDevice() const { return m_output; }
    // Records the call into the record file of its parameters (WAV); nothing without one.
    void startRecording();
    void stopRecording();
    // The source the call's video sends instead of the camera (screen sharing); null: the
    // camera. The call keeps a copy. The engines of this SDK carry audio only, so the source is
    // kept and reported back but nothing is captured.
    void setVideoSource(const std::shared_ptr<const VideoSourceDescriptor> &descriptor) {
        m_videoSource = descriptor ? descriptor->clone() : nullptr;
    }
    std::shared_ptr<const VideoSourceDescriptor> getVideoSource() const { return m_videoSource; }
    // What the call's received video shows: null on an engine without video; the simulated
    // engine's pattern "Remote" otherwise.
    std::shared_ptr<VideoPattern> getRemoteVideoPattern() const;
    // The call's own file player: what it plays goes into the call instead of the microphone.
    std::shared_ptr<Player> getPlayer();
    std::shared_ptr<const CallStats> getAudioStats() const { return m_audioStats; }
    // Null while no video stream was measured (always, on an audio-only engine).
    std::shared_ptr<const CallStats> getVideoStats() const { return m_videoStats; }
    std::shared_ptr<const CallStats> getTextStats() const { return nullptr; }
    std::shared_ptr<const CallStats> getStats(int type) const {
        return type == 0 ? m_audioStats : type == 1 ? m_videoStats : nullptr;
    }

    // --- ZRTP authentication
    std::string getLocalAuthenticationToken() const { return m_localToken; }
    std::list<std::string> getRemoteAuthenticationTokens() const { return m_remoteTokens; }
    bool getAuthenticationTokenVerified() const { return m_tokenVerified; }
    void setAuthenticationTokenVerified(bool verified);
    bool getZrtpCacheMismatchFlag() const { return m_zrtpCacheMismatch; }
    void skipZrtpAuthentication();
    // Checks the token the user picked among the remote ones against the one the remote
    // party really shows; reports the outcome with onAuthenticationTokenVerified.
    void checkAuthenticationTokenSelected(const std::string &token);

    void addListener(const std::shared_ptr<CallListener> &listener);
    void removeListener(const std::shared_ptr<CallListener> &listener);

    // For the conference and the core: which calls send DTMF etc.
    static bool isMediaRunning(State state);
    bool isEnded() const { return m_state == State::End || m_state == State::Error || m_state == State::Released; }
    std::string callId() const { return m_callId; }

private:
    friend class Conference;
    friend class Core;
    friend class TestControl;
    Call() = default;

    void notifyListeners(const std::function<void(CallListener &)> &fn);
    // The media face of the core's engine; null without a core or when the engine carries no media.
    static MediaEngine *mediaOf(const std::shared_ptr<Core> &core);
    static std::shared_ptr<Call> createOutgoing(const std::shared_ptr<Core> &core, const std::shared_ptr<const Address> &to,
                                                const std::shared_ptr<const CallParams> &params);
    static std::shared_ptr<Call> createIncoming(const std::shared_ptr<Core> &core, const SipMessage &invite);

    // Driven by the core.
    void startInvite();
    // An incoming call rings: 180 and IncomingReceived.
    void ring();
    void handleRequest(const SipMessage &request);
    void handleResponse(const SipMessage &response);
    void handleRequestFailed(const SipMessage &request, bool timeout);
    // A request of ours in the dialog was answered 481 or 408, or not at all: the call ends
    // with that error (a BYE, or a CANCEL or a refusal before it was answered).
    void endLostDialog(const std::shared_ptr<const ErrorInfo> &error);
    // Sends the INVITE again answering a 401/407 from the account's stored credentials; false
    // when the session will not answer it (see InviteSession::answerChallenge).
    bool answerInviteChallenge(const SipMessage &response);
    void handleDtmf(char digit);
    // The engine's address changed: the session is offered again from the new address (a
    // re-INVITE keeping the call's hold and media) once no offer of ours is under way.
    void handleAddressChanged();
    void tick(int64_t nowMs);

    void setState(State state, const std::string &message);
    void setTransferState(State state);
    void end(Status status, const std::shared_ptr<const ErrorInfo> &error, const std::string &message);
    void fail(const std::shared_ptr<const ErrorInfo> &error, const std::string &message);
    // The common tail of end() and fail(): history, final state, then Released a turn later.
    void finish(State finalState, Status status, const std::string &message);
    void connected();
    // Our offer, sent as it is returned.
    std::string localSdp(MediaDirection audioDirection);
    void applyRemoteSdp(const std::string &body);
    // What this call wants of its media, on this core: codecs, telephone events, encryption
    // and what the engine runs; audioDirection is our own wish (SendOnly while we hold).
    SdpAnswer::Wish mediaWish(MediaDirection audioDirection);
    static SdpAnswer::Wish coreWish(const std::shared_ptr<Core> &core, const CallParams &params);
    // Our answer to a remote offer; when it is taken, both descriptions are applied.
    SdpAnswer answerOffer(const std::string &offer, MediaDirection audioDirection);
    // Keeps our description as sent and hands it to the media stream.
    void publishLocalSdp(const std::string &text);
    // The encryption the call shows: what the stream runs, or for an engine without media
    // what both descriptions agree on.
    void refreshEncryption();
    // Our hold: the wish narrows every answer to sending only.
    bool isHeldHere() const { return m_state == State::Pausing || m_state == State::Paused; }
    void sendReInvite(MediaDirection direction);
    // A 491 to our re-INVITE: true when it goes again later (once), the state unchanged.
    bool retryAfterGlare(int code);
    void adoptParams(const std::shared_ptr<const CallParams> &params);
    // Not answered yet and an UPDATE may be sent or taken in the early dialog.
    bool isEarlyUpdatable() const;
    // An incoming call not answered yet (an early update of ours may be waiting).
    bool isUnansweredIncoming() const;
    void handleEarlyUpdate(const SipMessage &request);
    void sendDigitNow(char digit);
    void writeRecording();
    void adoptRemoteHeaders(const SipMessage &message);

    std::weak_ptr<Core> m_core;
    Dir m_dir = Dir::Outgoing;
    State m_state = State::Idle;
    State m_transferState = State::Idle;
    std::shared_ptr<const Address> m_local, m_remote;
    std::shared_ptr<CallParams> m_params, m_current, m_remoteParams;
    std::shared_ptr<CallLog> m_log;
    std::shared_ptr<const ErrorInfo> m_errorInfo;
    std::weak_ptr<Conference> m_conference;
    std::list<std::shared_ptr<CallListener>> m_listeners;
    std::shared_ptr<CallStats> m_audioStats;
    std::shared_ptr<CallStats> m_videoStats;
    std::shared_ptr<const VideoSourceDescriptor> m_videoSource;

    // The SIP dialog: every message the call sends is built by its session.
    std::unique_ptr<InviteSession> m_session;
    std::string m_callId;
    bool m_cancelled = false;                  // we sent CANCEL for our INVITE
    bool m_telephoneEvent = false;
    bool m_remoteHeld = false;
    State m_stateBeforeUpdate = State::Idle;  // the early state EarlyUpdating returns to
    // Our re-INVITE refused with 491 goes once more after a random wait (RFC 3261 section
    // 14.1): when it is due (-1: none), with the direction it offered; the call's state stays
    // Pausing, Resuming or Updating meanwhile.
    int64_t m_glareRetryAtMs = -1;
    bool m_glareRetried = false;
    bool m_addressMoved = false; // the peer still sends to an address we no longer have
    MediaDirection m_reInviteDirection = MediaDirection::SendRecv;
    std::string m_remoteSdp;                  // the remote party's last session description
    std::string m_localSdp;                   // our last session description
    SdpOrigin m_origin;                       // the o= line of our descriptions
    std::weak_ptr<Call> m_transferTarget;     // attended transfer: the call replaced
    std::weak_ptr<Call> m_transferOrigin;     // the call whose transfer this one serves
    // A REFER the peer accepted whose final NOTIFY has not come: when it is due (-1: from
    // the next tick on). Past it the transfer is failed (RFC 6665 Timer N, 32 s), so that an
    // answer that never comes cannot hold the call's transfer for good.
    bool m_referAwaitingNotify = false;
    int64_t m_referNotifyDueMs = -1;
    static constexpr int64_t kReferNotifyTimeoutMs = 32000;

    int64_t m_createdMs = 0;
    int64_t m_connectedMs = -1;
    int64_t m_endedMs = -1;
    std::string m_dtmfQueue;
    int64_t m_nextDtmfMs = 0;

    bool m_micMuted = false;
    bool m_speakerMuted = false;
    float m_micGain = 1.0f;
    float m_speakerGain = 1.0f;
    std::shared_ptr<AudioDevice> m_input, m_output;
    std::shared_ptr<Player> m_player;
    int64_t m_recordingSinceMs = -1;
    int64_t m_recordedMs = 0;
    bool m_remoteRecording = false;

    std::string m_localToken;
    std::list<std::string> m_remoteTokens;
    std::string m_expectedToken;
    bool m_tokenVerified = false;
    bool m_zrtpCacheMismatch = false;
};

} // namespace tavrel
