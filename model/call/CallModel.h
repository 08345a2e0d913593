// Wraps one SDK call for the UI: answer, hang-up, hold, transfer, media, DTMF and recording, and every call event as a Qt signal; SDK thread.
#pragma once

#include "model/call/CallDtmfQueue.h"
#include "model/call/CallDtmfSender.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/AudioDevice.h"
#include "sdk/Call.h"
#include "sdk/CallListener.h"
#include "sdk/CallParams.h"
#include "sdk/CallStats.h"
#include "sdk/Conference.h"

#include <QChar>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <utility>

class TransferStateListener;
class VideoSourceDescriptorModel;

// Owned by its call core through a shared pointer whose deleter is deleteLater. Registered on
// the call (not owning: the listener base removes it before the model goes). Every operation
// runs in the SDK thread; a wrong thread is logged and the operation goes on.
class CallModel : public ::Listener<tavrel::Call, tavrel::CallListener>,
                  public tavrel::CallListener,
                  public CallDtmfSender,
                  public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit CallModel(const std::shared_ptr<tavrel::Call> &call, QObject *parent = nullptr);
    ~CallModel() override;

    std::shared_ptr<tavrel::Call> getCall() const { return m_monitor; }

    // --- State, answer, hang-up, hold (the results of the SDK come back as call states)
    // Answers with createAcceptParams, unless new calls are blocked (then the call keeps ringing).
    void accept(bool withVideo);
    // Parameters of an answer: the record file in the captures folder, the account of the
    // call's local address, the local video as asked. Usable without a model.
    static std::shared_ptr<tavrel::CallParams> createAcceptParams(const std::shared_ptr<tavrel::Call> &call,
                                                                  bool withVideo);
    // 603 Decline.
    void decline();
    void terminate();
    // Ends every call of the call's core.
    void terminateAllCalls();
    // A call in a conference leaves (or enters) the conference instead of being held.
    void setPaused(bool paused);
    void resumeIfPaused();

    // --- Transfers: one at a time; progress comes as transferStateChanged.
    void transferTo(const std::shared_ptr<tavrel::Address> &address);
    void transferToAnother(const std::shared_ptr<tavrel::Call> &call);
    bool beginTransfer(const std::shared_ptr<tavrel::Call> &target);
    void reportTransferState(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state);
    void clearTransferListener();
    bool isTransferActive() const { return m_transferActive; }

    // A voicemail drop plays on this call: media, hold and transfer requests are ignored.
    bool voicemailDropping() const;
    std::shared_ptr<tavrel::Conference> getConference() const;
    std::shared_ptr<const tavrel::Address> getRemoteAddress();

    // --- ZRTP
    // (The getters' names are part of this class's interface as they are.)
    QString getLocalAtuhenticationToken() const;
    QStringList getRemoteAtuhenticationTokens() const;
    bool getAuthenticationTokenVerified() const;
    bool getZrtpCaseMismatch() const;
    void skipZrtpAuthentication();
    void checkAuthenticationToken(const QString &token);

    // --- Video and conference
    // Changes the parameters in place: video as the settings allow, direction 3 when enabled
    // (or while screen sharing), else 2.
    static void activateLocalVideo(const std::shared_ptr<tavrel::CallParams> &params, bool enabled);
    void setConference(const std::shared_ptr<tavrel::Conference> &conference);
    void updateConferenceVideoLayout();
    TavrelEnums::ConferenceLayout getConferenceVideoLayout();
    void changeConferenceVideoLayout(TavrelEnums::ConferenceLayout layout);
    bool videoEnabled() const;
    void enableVideo(bool enabled);
    void setLocalVideoEnabled(bool enabled);
    void setCameraEnabled(bool enabled);
    // The screen-sharing source: its kind (Display when the call has none) and, for a display,
    // the screen index (-1 otherwise).
    TavrelEnums::VideoSourceScreenSharingType getVideoSourceType() const;
    int getScreenSharingIndex() const;
    // Hands the source (null: none) to the call, then emits videoDescriptorChanged.
    void setVideoSource(const std::shared_ptr<tavrel::VideoSourceDescriptor> &descriptor);
    // The source of the model, or none when the model is null.
    void setVideoSourceDescriptorModel(const std::shared_ptr<VideoSourceDescriptorModel> &model);

    // --- Audio
    void setMicrophoneMuted(bool muted);
    void setSpeakerMuted(bool muted);
    float getMicrophoneVolume();
    void setInputAudioDevice(const std::shared_ptr<tavrel::AudioDevice> &device);
    void setOutputAudioDevice(const std::shared_ptr<tavrel::AudioDevice> &device);
    std::shared_ptr<tavrel::AudioDevice> getInputAudioDevice();
    std::shared_ptr<tavrel::AudioDevice> getOutputAudioDevice();
    // The microphone level shown: 0 below -20 dB, 1 above 0 dB, linear between.
    static float microphoneLevel(float volumeDb);

    // --- Recording
    void startRecording();
    void stopRecording();
    void setRecordFile(const QString &path);
    QString getRecordFile();

    // --- DTMF
    // The states in which keypad digits can go out.
    static bool isDtmfSendable(tavrel::Call::State state);
    void queueDtmfs(const QList<std::pair<int, QChar>> &dtmfs);
    void queueSupervisorDtmf(quint64 id, QChar digit);
    bool cancelSupervisorDtmf(quint64 id);
    void setSupervisorTelephoneEventsNegotiated(bool negotiated);

    // --- CallDtmfSender
    SupervisorCallFacts supervisorCallFacts() const override;
    bool sendRfc2833Digit(char digit) override;
    bool sendKeypadDigit(QChar digit) override;
    void supervisorDigitRefused(QChar digit, SupervisorDtmfBlock reason) override;

    std::shared_ptr<const tavrel::CallStats> getAudioStats() const;
    std::shared_ptr<const tavrel::CallStats> getVideoStats() const;
    std::shared_ptr<const tavrel::CallStats> getTextStats() const;

    // The plain text shown for a failed call's reason: empty, "No answer", "Busy", "Rejected",
    // "Not found", "Unreachable" or "Call failed".
    static QString errorTextForReason(tavrel::Reason reason);
    // The text of a call's end from its final SIP code when it has one (the words the history
    // gives the attempt), else from the SDK's reason.
    static QString errorTextForAnswer(tavrel::Reason reason, int sipCode);

    // --- tavrel::CallListener
    void onDtmfReceived(const std::shared_ptr<tavrel::Call> &call, int dtmf) override;
    void onGoclearAckSent(const std::shared_ptr<tavrel::Call> &call) override;
    void onEncryptionChanged(const std::shared_ptr<tavrel::Call> &call, bool on,
                             const std::string &authenticationToken) override;
    void onSendMasterKeyChanged(const std::shared_ptr<tavrel::Call> &call, const std::string &masterKey) override;
    void onReceiveMasterKeyChanged(const std::shared_ptr<tavrel::Call> &call, const std::string &masterKey) override;
    void onInfoMessageReceived(const std::shared_ptr<tavrel::Call> &call,
                               const std::shared_ptr<const tavrel::InfoMessage> &message) override;
    void onStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state,
                        const std::string &message) override;
    void onStatusChanged(tavrel::Call::Status status);
    void onDirChanged(tavrel::Call::Dir dir);
    void onStatsUpdated(const std::shared_ptr<tavrel::Call> &call,
                        const std::shared_ptr<const tavrel::CallStats> &stats) override;
    void onTransferStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state) override;
    void onAckProcessing(const std::shared_ptr<tavrel::Call> &call, const std::shared_ptr<tavrel::Headers> &ack,
                         bool isReceived) override;
    void onTmmbrReceived(const std::shared_ptr<tavrel::Call> &call, int streamIndex, int tmmbr) override;
    void onSnapshotTaken(const std::shared_ptr<tavrel::Call> &call, const std::string &filePath) override;
    void onNextVideoFrameDecoded(const std::shared_ptr<tavrel::Call> &call) override;
    void onCameraNotWorking(const std::shared_ptr<tavrel::Call> &call, const std::string &cameraName) override;
    void onVideoDisplayErrorOccurred(const std::shared_ptr<tavrel::Call> &call, int errorCode) override;
    void onAudioDeviceChanged(const std::shared_ptr<tavrel::Call> &call,
                              const std::shared_ptr<tavrel::AudioDevice> &device) override;
    void onRemoteRecording(const std::shared_ptr<tavrel::Call> &call, bool recording) override;
    void onAuthenticationTokenVerified(const std::shared_ptr<tavrel::Call> &call, bool verified) override;
    void onHeadsetAnswerCallRequested(const std::shared_ptr<tavrel::Call> &call) override;
    void onHeadsetEndCallRequested(const std::shared_ptr<tavrel::Call> &call) override;
    void onHeadsetHoldCallRequested(const std::shared_ptr<tavrel::Call> &call) override;
    // The SDK reports the press only: the flag carried is the opposite of the call's mute.
    void onHeadsetMicrophoneMuteToggled(const std::shared_ptr<tavrel::Call> &call, bool mute) override;
    void onHeadsetRejectCallRequested(const std::shared_ptr<tavrel::Call> &call) override;
    void onHeadsetResumeCallRequested(const std::shared_ptr<tavrel::Call> &call) override;

signals:
    void stateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state, const QString &message);
    void statusChanged(tavrel::Call::Status status);
    void dirChanged(tavrel::Call::Dir dir);
    void errorMessageChanged(const QString &error);
    void durationChanged(int seconds);
    // The running time of the call's group call, from the group's start (GroupCallClock); the
    // call's own for a call never in a group.
    void groupDurationChanged(int seconds);
    void qualityUpdated(float quality);
    void microphoneVolumeChanged(float level);
    void conferenceChanged(const std::shared_ptr<tavrel::Conference> &conference);
    void conferenceVideoLayoutChanged(TavrelEnums::ConferenceLayout layout);
    void transferStateChanged(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state);
    void voicemailChanged(bool busy, const QString &status);
    void localVideoEnabledChanged(bool enabled);
    void cameraEnabledChanged(bool enabled);
    void remoteVideoEnabledChanged(bool enabled);
    void microphoneMutedChanged(bool isMuted);
    void speakerMutedChanged(bool isMuted);
    void recordingChanged(const std::shared_ptr<tavrel::Call> &call, bool recording);
    void inputAudioDeviceChanged(const QString &name);
    void outputAudioDeviceChanged(const QString &name);
    void videoDescriptorChanged();
    // An answer was refused because new calls are blocked: the call keeps ringing.
    void acceptBlocked();
    void dtmfProcessed(int id, bool sent);
    void supervisorDtmfProcessed(qulonglong id, bool sent);
    void dtmfReceived(const std::shared_ptr<tavrel::Call> &call, int dtmf);
    void audioDeviceChanged(const std::shared_ptr<tavrel::Call> &call,
                            const std::shared_ptr<tavrel::AudioDevice> &device);
    // Declared for the UI's bindings; nothing emits them.
    void pausedChanged(bool paused);
    void speakerVolumeGainChanged(float gain);
    void microphoneVolumeGainChanged(float gain);

    void goclearAckSent(const std::shared_ptr<tavrel::Call> &call);
    void encryptionChanged(const std::shared_ptr<tavrel::Call> &call, bool on, const QString &authenticationToken);
    void sendMasterKeyChanged(const std::shared_ptr<tavrel::Call> &call, const QString &masterKey);
    void receiveMasterKeyChanged(const std::shared_ptr<tavrel::Call> &call, const QString &masterKey);
    void infoMessageReceived(const std::shared_ptr<tavrel::Call> &call,
                             const std::shared_ptr<const tavrel::InfoMessage> &message);
    void statsUpdated(const std::shared_ptr<tavrel::Call> &call, const std::shared_ptr<const tavrel::CallStats> &stats);
    void ackProcessing(const std::shared_ptr<tavrel::Call> &call, const std::shared_ptr<tavrel::Headers> &ack,
                       bool isReceived);
    void tmmbrReceived(const std::shared_ptr<tavrel::Call> &call, int streamIndex, int tmmbr);
    void snapshotTaken(const std::shared_ptr<tavrel::Call> &call, const QString &filePath);
    void nextVideoFrameDecoded(const std::shared_ptr<tavrel::Call> &call);
    void cameraNotWorking(const std::shared_ptr<tavrel::Call> &call, const QString &cameraName);
    void videoDisplayErrorOccurred(const std::shared_ptr<tavrel::Call> &call, int errorCode);
    void remoteRecording(const std::shared_ptr<tavrel::Call> &call, bool recording);
    void authenticationTokenVerified(const std::shared_ptr<tavrel::Call> &call, bool verified);
    void headsetAnswerCallRequested();
    void headsetEndCallRequested();
    void headsetHoldCallRequested();
    void headsetMicrophoneMuteToggled(bool mute);
    void headsetRejectCallRequested();
    void headsetResumeCallRequested();

private:
    void updateCallErrorFromReason(tavrel::Reason reason, int sipCode);
    // New parameters for an update of this call, made by the core that owns the call.
    std::shared_ptr<tavrel::CallParams> newParams() const;

    bool m_transferActive = false;
    quint64 m_transferGeneration = 0;
    std::shared_ptr<tavrel::Call> m_transferTarget;
    std::shared_ptr<TransferStateListener> m_transferListener;
    QTimer m_durationTimer;
    QTimer m_microphoneVolumeTimer;
    std::shared_ptr<tavrel::Conference> m_conference;
    // No layout published yet: a value outside the enum, so the first update always publishes.
    TavrelEnums::ConferenceLayout m_conferenceVideoLayout = static_cast<TavrelEnums::ConferenceLayout>(-1);
    CallDtmfQueue m_dtmfQueue;
};
