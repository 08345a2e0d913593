// Listener of one call's events; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Call.h"
#include "sdk/Listener.h"

#include <memory>
#include <string>

namespace tavrel {

class AudioDevice;
class CallStats;
class Headers;
class InfoMessage;

// Every callback has an empty default. The call's listeners hear an event before the core's.
class CallListener : public Listener {
public:
    virtual void onStateChanged(const std::shared_ptr<Call> &call, Call::State state, const std::string &message) {}
    // The progress of a transfer this call asked for (OutgoingInit, OutgoingProgress,
    // Connected on success, Error on failure).
    virtual void onTransferStateChanged(const std::shared_ptr<Call> &call, Call::State state) {}
    virtual void onDtmfReceived(const std::shared_ptr<Call> &call, int dtmf) {}
    virtual void onAudioDeviceChanged(const std::shared_ptr<Call> &call, const std::shared_ptr<AudioDevice> &device) {}
    virtual void onEncryptionChanged(const std::shared_ptr<Call> &call, bool on, const std::string &authenticationToken) {}
    virtual void onAuthenticationTokenVerified(const std::shared_ptr<Call> &call, bool verified) {}
    virtual void onStatsUpdated(const std::shared_ptr<Call> &call, const std::shared_ptr<const CallStats> &stats) {}
    virtual void onRemoteRecording(const std::shared_ptr<Call> &call, bool recording) {}
    virtual void onGoclearAckSent(const std::shared_ptr<Call> &call) {}
    virtual void onSendMasterKeyChanged(const std::shared_ptr<Call> &call, const std::string &masterKey) {}
    virtual void onReceiveMasterKeyChanged(const std::shared_ptr<Call> &call, const std::string &masterKey) {}
    virtual void onInfoMessageReceived(const std::shared_ptr<Call> &call, const std::shared_ptr<const InfoMessage> &message) {}
    virtual void onAckProcessing(const std::shared_ptr<Call> &call, const std::shared_ptr<Headers> &ack, bool isReceived) {}
    virtual void onTmmbrReceived(const std::shared_ptr<Call> &call, int streamIndex, int tmmbr) {}
    virtual void onSnapshotTaken(const std::shared_ptr<Call> &call, const std::string &filePath) {}
    virtual void onNextVideoFrameDecoded(const std::shared_ptr<Call> &call) {}
    virtual void onCameraNotWorking(const std::shared_ptr<Call> &call, const std::string &cameraName) {}
    virtual void onVideoDisplayErrorOccurred(const std::shared_ptr<Call> &call, int errorCode) {}
    virtual void onHeadsetAnswerCallRequested(const std::shared_ptr<Call> &call) {}
    virtual void onHeadsetEndCallRequested(const std::shared_ptr<Call> &call) {}
    virtual void onHeadsetHoldCallRequested(const std::shared_ptr<Call> &call) {}
    // mute: what the headset asks for, muted (true) or not.
    virtual void onHeadsetMicrophoneMuteToggled(const std::shared_ptr<Call> &call, bool mute) {}
    virtual void onHeadsetRejectCallRequested(const std::shared_ptr<Call> &call) {}
    virtual void onHeadsetResumeCallRequested(const std::shared_ptr<Call> &call) {}
};

} // namespace tavrel
