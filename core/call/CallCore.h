// The GUI-thread mirror of one SDK call for QML: state, remote party, media flags, security, statistics and DTMF history, and the requests back to its model; GUI thread (built in the SDK thread).
#pragma once

#include "core/conference/ConferenceGui.h"
#include "core/media/VideoSourceDescriptorGui.h"
#include "model/call/CallModel.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/Call.h"
#include "sdk/CallParams.h"
#include "sdk/CallStats.h"
#include "sdk/PayloadType.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <memory>

class MagicSearchModel;

// The ZRTP algorithms of a call's audio stream. QML lists the five texts first.
struct ZrtpStats {
    Q_GADGET
    Q_PROPERTY(QString cipherAlgo MEMBER cipherAlgo)
    Q_PROPERTY(QString keyAgreementAlgo MEMBER keyAgreementAlgo)
    Q_PROPERTY(QString hashAlgo MEMBER hashAlgo)
    Q_PROPERTY(QString authenticationAlgo MEMBER authenticationAlgo)
    Q_PROPERTY(QString sasAlgo MEMBER sasAlgo)
    Q_PROPERTY(bool isPostQuantum MEMBER isPostQuantum)
public:
    bool isPostQuantum = false;
    QString cipherAlgo;
    QString keyAgreementAlgo;
    QString hashAlgo;
    QString authenticationAlgo;
    QString sasAlgo;
    bool operator==(const ZrtpStats &other) const {
        return cipherAlgo == other.cipherAlgo && keyAgreementAlgo == other.keyAgreementAlgo &&
               hashAlgo == other.hashAlgo && authenticationAlgo == other.authenticationAlgo &&
               sasAlgo == other.sasAlgo && isPostQuantum == other.isPostQuantum;
    }
    bool operator!=(const ZrtpStats &other) const { return !(*this == other); }
};

// Finished display texts of a call's audio stream.
struct AudioStats {
    Q_GADGET
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(QString bandwidth MEMBER bandwidth)
    Q_PROPERTY(QString lossRate MEMBER lossRate)
    Q_PROPERTY(QString jitterBufferSize MEMBER jitterBufferSize)
public:
    QString codec;
    QString bandwidth;
    QString lossRate;
    QString jitterBufferSize;
    bool operator==(const AudioStats &other) const {
        return codec == other.codec && bandwidth == other.bandwidth && lossRate == other.lossRate &&
               jitterBufferSize == other.jitterBufferSize;
    }
    bool operator!=(const AudioStats &other) const { return !(*this == other); }
};

// Finished display texts of a call's video stream.
struct VideoStats {
    Q_GADGET
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(QString bandwidth MEMBER bandwidth)
    Q_PROPERTY(QString resolution MEMBER resolution)
    Q_PROPERTY(QString fps MEMBER fps)
    Q_PROPERTY(QString lossRate MEMBER lossRate)
public:
    QString codec;
    QString bandwidth;
    QString resolution;
    QString fps;
    QString lossRate;
    bool operator==(const VideoStats &other) const {
        return codec == other.codec && bandwidth == other.bandwidth && resolution == other.resolution &&
               fps == other.fps && lossRate == other.lossRate;
    }
    bool operator!=(const VideoStats &other) const { return !(*this == other); }
};

// Every value is a snapshot: the constructor reads the call once in the SDK thread; afterwards
// only the setters change it, on the GUI thread, from values read in the SDK thread by the
// handlers that setSelf wires. A property whose truth lives in the SDK (mute, hold, camera,
// layout) is not stored when QML writes it: the write asks the model, and the property follows
// the model's report. Owned by a QSharedPointer whose deleter is deleteLater.
class CallCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT

    Q_PROPERTY(TavrelEnums::CallStatus status READ getStatus NOTIFY statusChanged)
    Q_PROPERTY(TavrelEnums::CallDir dir READ getDir NOTIFY dirChanged)
    Q_PROPERTY(TavrelEnums::CallState state READ getState NOTIFY stateChanged)
    Q_PROPERTY(QString lastErrorMessage READ getLastErrorMessage NOTIFY lastErrorMessageChanged)
    Q_PROPERTY(int duration READ getDuration NOTIFY durationChanged)
    // What the call window's timers show: the group call's time from the group's start for a
    // member of a group made here (it does not jump back when another member leaves), else the
    // call's own duration.
    Q_PROPERTY(int groupDuration READ getGroupDuration NOTIFY groupDurationChanged)
    Q_PROPERTY(int quality READ getQuality NOTIFY qualityChanged)
    Q_PROPERTY(int mediaRttMs READ getMediaRttMs NOTIFY mediaRttMsChanged)
    Q_PROPERTY(int qualityLevel READ getQualityLevel NOTIFY qualityLevelChanged)
    Q_PROPERTY(bool speakerMuted READ getSpeakerMuted WRITE writeSpeakerMuted NOTIFY speakerMutedChanged)
    Q_PROPERTY(bool microphoneMuted READ getMicrophoneMuted WRITE writeMicrophoneMuted NOTIFY microphoneMutedChanged)
    Q_PROPERTY(bool voicemailEligible READ getVoicemailEligible NOTIFY voicemailChanged)
    // A supervisor's call to an agent's call: the screens offer it the supervision modes, and no
    // voicemail drop.
    Q_PROPERTY(bool isSupervision READ isSupervision CONSTANT)
    Q_PROPERTY(bool voicemailBusy READ getVoicemailBusy NOTIFY voicemailChanged)
    Q_PROPERTY(QString voicemailStatus READ getVoicemailStatus NOTIFY voicemailChanged)
    Q_PROPERTY(bool paused READ getPaused WRITE writePaused NOTIFY pausedChanged)
    Q_PROPERTY(QString remoteName READ getRemoteName WRITE setRemoteName NOTIFY remoteNameChanged)
    Q_PROPERTY(QString remoteNumber READ getRemoteNumber WRITE setRemoteNumber NOTIFY remoteNameChanged)
    Q_PROPERTY(QString remoteAddress READ getRemoteAddress CONSTANT)
    Q_PROPERTY(QString localAddress READ getLocalAddress CONSTANT)
    Q_PROPERTY(QString callId READ getCallId NOTIFY callIdChanged)
    Q_PROPERTY(bool tokenVerified READ getTokenVerified WRITE setTokenVerified NOTIFY securityUpdated)
    Q_PROPERTY(bool isMismatch READ getIsMismatch WRITE setIsMismatch NOTIFY securityUpdated)
    Q_PROPERTY(TavrelEnums::MediaEncryption encryption READ getEncryption NOTIFY securityUpdated)
    Q_PROPERTY(TavrelEnums::ConferenceSecurityLevel conferenceSecurityLevel READ getConferenceSecurityLevel NOTIFY
                   conferenceSecurityLevelChanged)
    Q_PROPERTY(QString encryptionString READ getEncryptionString NOTIFY securityUpdated)
    Q_PROPERTY(QString localToken READ getLocalToken WRITE setLocalToken NOTIFY localTokenChanged)
    Q_PROPERTY(QStringList remoteTokens READ getRemoteTokens WRITE setRemoteTokens NOTIFY remoteTokensChanged)
    Q_PROPERTY(bool remoteVideoEnabled READ getRemoteVideoEnabled WRITE setRemoteVideoEnabled NOTIFY
                   remoteVideoEnabledChanged)
    Q_PROPERTY(bool localVideoEnabled READ getLocalVideoEnabled NOTIFY localVideoEnabledChanged)
    Q_PROPERTY(bool cameraEnabled READ getCameraEnabled WRITE writeCameraEnabled NOTIFY cameraEnabledChanged)
    Q_PROPERTY(bool recording READ getRecording WRITE setRecording NOTIFY recordingChanged)
    Q_PROPERTY(bool remoteRecording READ getRemoteRecording WRITE setRemoteRecording NOTIFY remoteRecordingChanged)
    Q_PROPERTY(bool recordable READ getRecordable WRITE setRecordable NOTIFY recordableChanged)
    Q_PROPERTY(float microVolume READ getMicrophoneVolume WRITE setMicrophoneVolume NOTIFY microphoneVolumeChanged)
    Q_PROPERTY(TavrelEnums::CallState transferState READ getTransferState NOTIFY transferStateChanged)
    // The party the last blind transfer of this call was sent to, named as a call to that address
    // is named in the call list (its contact's name, its number, a colleague's user name).
    Q_PROPERTY(QString transferTargetName READ getTransferTargetName NOTIFY transferTargetNameChanged)
    Q_PROPERTY(ConferenceGui *conference READ getConferenceGui NOTIFY conferenceChanged)
    Q_PROPERTY(bool isConference READ isConference NOTIFY isConferenceChanged)
    // A call placed to invite its party into a conference hosted here, not joined (yet): its
    // failure is the invitation's, told once by the conference (invitationFailed).
    Q_PROPERTY(bool conferenceInvitation READ isConferenceInvitation NOTIFY conferenceInvitationChanged)
    // A new handle on each read, also when there is no source; a write asks the model.
    Q_PROPERTY(VideoSourceDescriptorGui *videoSourceDescriptor READ getVideoSourceDescriptorGui WRITE
                   writeVideoSourceDescriptor NOTIFY videoSourceDescriptorChanged)
    Q_PROPERTY(TavrelEnums::ConferenceLayout conferenceVideoLayout READ getConferenceVideoLayout WRITE
                   writeConferenceVideoLayout NOTIFY conferenceVideoLayoutChanged)
    Q_PROPERTY(ZrtpStats zrtpStats READ getZrtpStats WRITE setZrtpStats NOTIFY zrtpStatsChanged)
    Q_PROPERTY(AudioStats audioStats READ getAudioStats WRITE setAudioStats NOTIFY audioStatsChanged)
    Q_PROPERTY(VideoStats videoStats READ getVideoStats WRITE setVideoStats NOTIFY videoStatsChanged)
    Q_PROPERTY(bool dtmfSendable READ isDtmfSendable NOTIFY stateChanged)
    Q_PROPERTY(QVariantList dtmfHistory READ getDtmfHistory NOTIFY dtmfHistoryChanged)
    Q_PROPERTY(bool isStarted READ getIsStarted WRITE setIsStarted NOTIFY isStartedChanged)
    // The call ended from this program (a hang-up by any control, shortcut, command or the quit),
    // not by its peer; known once the call has ended, and set before its state reads so.
    Q_PROPERTY(bool endedByUser READ getEndedByUser NOTIFY endedByUserChanged)

public:
    // SDK thread: builds, wires and moves the core to the application's thread.
    static QSharedPointer<CallCore> create(const std::shared_ptr<tavrel::Call> &call);
    // SDK thread: the snapshot of the call (see create()).
    explicit CallCore(const std::shared_ptr<tavrel::Call> &call);
    ~CallCore() override;
    // SDK thread: the model connection and every request and event handler; then the contact
    // lookup when the constructor asked for one.
    void setSelf(QSharedPointer<CallCore> me);
    // SDK thread: searches the remote contact directories once for the remote party.
    void findRemoteFriend(QSharedPointer<CallCore> me);

    std::shared_ptr<CallModel> getModel() const { return m_model; }
    bool remoteLookupWanted() const { return m_searchRemoteFriend; }

    // --- Statistics texts, built in the SDK thread from the call.
    static AudioStats buildAudioStats(const std::shared_ptr<tavrel::Call> &call);
    static VideoStats buildVideoStats(const std::shared_ptr<tavrel::Call> &call);
    // Empty unless the call's parameters say ZRTP and it has audio statistics.
    static ZrtpStats buildZrtpStats(const std::shared_ptr<tavrel::Call> &call);
    // The texts of one stream from its codec (may be null) and statistics (may be null).
    static AudioStats audioStatsOf(const std::shared_ptr<const tavrel::PayloadType> &payload,
                                   const std::shared_ptr<const tavrel::CallStats> &stats);
    // The video texts from the call's current parameters (codec, definitions and frame rates;
    // may be null) and its video statistics (may be null).
    static VideoStats videoStatsOf(const std::shared_ptr<const tavrel::CallParams> &current,
                                   const std::shared_ptr<const tavrel::CallStats> &stats);
    static ZrtpStats zrtpStatsOf(const std::shared_ptr<const tavrel::CallStats> &stats);
    // Seconds to whole milliseconds, halves away from zero; -1 for no usable figure.
    static int roundTripMs(double seconds);
    static int qualityLevelFor(float quality);

    // --- Getters
    TavrelEnums::CallStatus getStatus() const { return m_status; }
    TavrelEnums::CallDir getDir() const { return m_dir; }
    TavrelEnums::CallState getState() const { return m_state; }
    QString getLastErrorMessage() const { return m_lastErrorMessage; }
    int getDuration() const { return m_duration; }
    int getQuality() const { return int(m_currentQuality); }
    float getCurrentQuality() const { return m_currentQuality; }
    int getMediaRttMs() const { return m_mediaRttMs; }
    int getQualityLevel() const { return m_qualityLevel; }
    bool getSpeakerMuted() const { return m_speakerMuted; }
    bool getMicrophoneMuted() const { return m_microphoneMuted; }
    bool getVoicemailEligible() const;
    bool getVoicemailBusy() const { return m_voicemailBusy; }
    QString getVoicemailStatus() const { return m_voicemailStatus; }
    bool getPaused() const { return m_paused; }
    QString getRemoteName() const { return m_remoteName; }
    QString getRemoteNumber() const { return m_remoteNumber; }
    QString getRemoteUsername() const { return m_remoteUsername; }
    QString getRemoteAddress() const { return m_remoteAddress; }
    QString getRemoteIdentityHint() const { return m_remoteIdentityHint; }
    QString getLocalAddress() const { return m_localAddress; }
    QString getCallId() const { return m_callId; }
    // Given once per call object and never reused, unlike the object's address: a drop's status is
    // reported under it, so a later call at a reused address never shows an old drop.
    QString getCallReference() const { return m_callReference; }
    bool getTokenVerified() const { return m_tokenVerified; }
    bool getIsMismatch() const { return m_isMismatch; }
    // Srtp while the call is in a conference.
    TavrelEnums::MediaEncryption getEncryption() const;
    TavrelEnums::ConferenceSecurityLevel getConferenceSecurityLevel() const { return m_conferenceSecurityLevel; }
    QString getEncryptionString() const;
    QString getLocalToken() const { return m_localToken; }
    QStringList getRemoteTokens() const { return m_remoteTokens; }
    bool getRemoteVideoEnabled() const { return m_remoteVideoEnabled; }
    bool getLocalVideoEnabled() const { return m_localVideoEnabled; }
    bool getCameraEnabled() const { return m_cameraEnabled; }
    bool getRecording() const { return m_recording; }
    bool getRemoteRecording() const { return m_remoteRecording; }
    bool getRecordable() const { return m_recordable; }
    float getMicrophoneVolume() const { return m_microphoneVolume; }
    TavrelEnums::CallState getTransferState() const { return m_transferState; }
    QSharedPointer<ConferenceCore> getConferenceCore() const { return m_conference; }
    // A new handle on each read; null without conference.
    ConferenceGui *getConferenceGui() const;
    bool isConference() const { return m_isConference; }
    bool isConferenceInvitation() const { return m_conferenceInvitation; }
    // A supervisor's call to listen to, whisper to or join an agent: not a customer call.
    bool isSupervision() const { return m_isSupervision; }
    QSharedPointer<VideoSourceDescriptorCore> getVideoSourceDescriptor() const { return m_videoSourceDescriptor; }
    VideoSourceDescriptorGui *getVideoSourceDescriptorGui() const;
    TavrelEnums::ConferenceLayout getConferenceVideoLayout() const { return m_conferenceVideoLayout; }
    ZrtpStats getZrtpStats() const { return m_zrtpStats; }
    AudioStats getAudioStats() const { return m_audioStats; }
    VideoStats getVideoStats() const { return m_videoStats; }
    bool isDtmfSendable() const;
    QVariantList getDtmfHistory() const { return m_dtmfHistory; }
    bool getIsStarted() const { return m_isStarted; }
    bool getEndedByUser() const { return m_endedByUser; }
    int getGroupDuration() const { return m_groupDuration; }
    QString getTransferTargetName() const { return m_transferTargetName; }

    // QML writes of properties owned by the SDK: each only asks the model.
    void writeSpeakerMuted(bool muted) { emit lSetSpeakerMuted(muted); }
    void writeMicrophoneMuted(bool muted) { emit lSetMicrophoneMuted(muted); }
    void writePaused(bool paused) { emit lSetPaused(paused); }
    void writeCameraEnabled(bool enabled) { emit lSetCameraEnabled(enabled); }
    void writeConferenceVideoLayout(TavrelEnums::ConferenceLayout layout) { emit lSetConferenceVideoLayout(layout); }
    void writeVideoSourceDescriptor(VideoSourceDescriptorGui *source) { emit lSetVideoSourceDescriptor(source); }

    // Keeps the pending entries, in order; signals only when something went.
    Q_INVOKABLE void clearDtmfHistory();

    // --- Setters: GUI thread; store and signal only on change.
    void setIsStarted(bool started);
    void setEndedByUser(bool ended);
    void setGroupDuration(int seconds);
    void setTransferTargetName(const QString &name);
    void setLastErrorMessage(const QString &message);
    void setDuration(int seconds);
    void setCurrentQuality(float quality);
    void setSpeakerMuted(bool muted);
    void setMicrophoneMuted(bool muted);
    void setPaused(bool paused);
    void setRemoteName(const QString &name);
    void setRemoteNumber(const QString &number);
    void setTokenVerified(bool verified);
    void setIsMismatch(bool mismatch);
    void setLocalToken(const QString &token);
    void setRemoteTokens(const QStringList &tokens);
    void setEncryption(TavrelEnums::MediaEncryption encryption);
    void setConferenceSecurityLevel(TavrelEnums::ConferenceSecurityLevel level);
    void setRemoteVideoEnabled(bool enabled);
    void setLocalVideoEnabled(bool enabled);
    void setCameraEnabled(bool enabled);
    void setRecording(bool recording);
    void setRemoteRecording(bool recording);
    void setRecordable(bool recordable);
    void setMicrophoneVolume(float volume);
    void setTransferState(TavrelEnums::CallState state);
    void setZrtpStats(const ZrtpStats &stats);
    void setAudioStats(const AudioStats &stats);
    void setVideoStats(const VideoStats &stats);
    void setVoicemailState(bool busy, const QString &status);
    void setStatus(TavrelEnums::CallStatus status);
    void setDir(TavrelEnums::CallDir dir);
    void setIsConference(bool isConference);
    void setConferenceInvitation(bool invitation);
    void setConference(const QSharedPointer<ConferenceCore> &conference);
    void setConferenceVideoLayout(TavrelEnums::ConferenceLayout layout);
    void setVideoSourceDescriptor(const QSharedPointer<VideoSourceDescriptorCore> &source);
    void setMediaRttMs(int ms);
    void setState(TavrelEnums::CallState state);

signals:
    // --- Requests, carried to the model in the SDK thread.
    void lAccept(bool withVideo);
    void lDecline();
    void lTerminate();
    void lTerminateAllCalls();
    void lSetSpeakerMuted(bool muted);
    void lSetMicrophoneMuted(bool isMuted);
    void lSetCameraEnabled(bool enabled);
    // Declared for the screens; not carried to the model (the camera request is).
    void lSetVideoEnabled(bool enabled);
    void lSetPaused(bool paused);
    void lResumeIfPaused();
    void lTransferCall(const QString &address);
    void lTransferCallToAnother(const QString &callId);
    void lStartRecording();
    void lStopRecording();
    void lCheckAuthenticationTokenSelected(const QString &token);
    void lSkipZrtpAuthentication();
    void lSetInputAudioDevice(const QString &id);
    void lSetOutputAudioDevice(const QString &id);
    void lSetConferenceVideoLayout(TavrelEnums::ConferenceLayout layout);
    void lSetVideoSourceDescriptor(VideoSourceDescriptorGui *source);
    void lSendDtmf(const QString &dtmf);
    void lSendSupervisorDtmf(qulonglong id, QChar digit);
    void lCancelSupervisorDtmf(qulonglong id);
    void lSetSupervisorTelephoneEventsNegotiated(bool negotiated);

    // --- Changes
    void statusChanged(TavrelEnums::CallStatus status);
    void dirChanged(TavrelEnums::CallDir dir);
    void stateChanged(TavrelEnums::CallState state);
    void lastErrorMessageChanged();
    void durationChanged(int duration);
    void qualityChanged(float quality);
    void mediaRttMsChanged();
    void qualityLevelChanged(int level);
    void speakerMutedChanged();
    void microphoneMutedChanged();
    void voicemailChanged();
    void pausedChanged();
    void remoteNameChanged();
    void callIdChanged();
    void securityUpdated();
    void conferenceSecurityLevelChanged();
    void localTokenChanged();
    void remoteTokensChanged();
    void remoteVideoEnabledChanged(bool enabled);
    void localVideoEnabledChanged();
    void cameraEnabledChanged();
    void recordingChanged();
    void remoteRecordingChanged();
    void recordableChanged();
    void microphoneVolumeChanged();
    void transferStateChanged();
    void conferenceChanged();
    void isConferenceChanged();
    void conferenceInvitationChanged();
    void conferenceVideoLayoutChanged();
    void videoSourceDescriptorChanged();
    void zrtpStatsChanged();
    void audioStatsChanged();
    void videoStatsChanged();
    void dtmfHistoryChanged();
    void isStartedChanged();
    void endedByUserChanged();
    void groupDurationChanged();
    void transferTargetNameChanged();

    void tokenVerified();
    void dtmfProcessed(const QString &key, bool sent);
    void supervisorDtmfProcessed(qulonglong id, bool sent);
    // An answer was refused because new calls are blocked until the application is updated.
    void acceptBlocked();

private:
    void connectRequests();
    void connectModelEvents(const QWeakPointer<CallCore> &weak);
    void onDtmfProcessed(int id, bool sent);
    void sendDtmf(const QString &text);

    bool m_isStarted = false;
    bool m_endedByUser = false;
    int m_groupDuration = 0;
    QString m_transferTargetName;
    bool m_voicemailBusy = false;
    const QString m_callReference;
    QString m_voicemailStatus;
    std::shared_ptr<CallModel> m_model;
    QSharedPointer<ConferenceCore> m_conference;
    QSharedPointer<VideoSourceDescriptorCore> m_videoSourceDescriptor;
    TavrelEnums::CallStatus m_status = TavrelEnums::CallStatus::Success;
    TavrelEnums::CallState m_state = TavrelEnums::CallState::Idle;
    TavrelEnums::CallState m_transferState = TavrelEnums::CallState::Idle;
    TavrelEnums::CallDir m_dir = TavrelEnums::CallDir::Outgoing;
    TavrelEnums::ConferenceLayout m_conferenceVideoLayout = TavrelEnums::ConferenceLayout::Grid;
    TavrelEnums::MediaEncryption m_encryption = TavrelEnums::MediaEncryption::None;
    TavrelEnums::ConferenceSecurityLevel m_conferenceSecurityLevel = TavrelEnums::ConferenceSecurityLevel::None;
    QString m_lastErrorMessage;
    QString m_remoteName;
    QString m_remoteNumber;
    QString m_remoteUsername;
    QString m_remoteAddress;
    QString m_remoteIdentityHint;
    QString m_localAddress;
    QString m_callId;
    bool m_tokenVerified = false;
    bool m_isMismatch = false;
    int m_duration = 0;
    float m_currentQuality = 0.0f;
    int m_qualityLevel = 0;
    int m_mediaRttMs = -1;
    bool m_speakerMuted = false;
    bool m_microphoneMuted = false;
    bool m_localVideoEnabled = false;
    bool m_cameraEnabled = false;
    bool m_paused = false;
    // The argument of the last hold request from the UI; a true value blocks automatic resumes.
    bool m_pausedByUser = false;
    // Shared with the SDK thread: true while an automatic resume is posted and not yet consumed
    // or cancelled. The GUI thread makes it and stores false; the SDK thread exchanges it.
    std::shared_ptr<std::atomic_bool> m_pendingResume;
    bool m_remoteVideoEnabled = false;
    bool m_recording = false;
    bool m_remoteRecording = false;
    bool m_recordable = false;
    bool m_isConference = false;
    bool m_conferenceInvitation = false;
    bool m_isSupervision = false;
    QString m_localToken;
    QStringList m_remoteTokens;
    float m_microphoneVolume = 0.0f;
    QSharedPointer<SafeConnection<CallCore, CallModel>> m_callModelConnection;
    ZrtpStats m_zrtpStats;
    AudioStats m_audioStats;
    VideoStats m_videoStats;
    QVariantList m_dtmfHistory;
    int m_dtmfCounter = 0;
    std::shared_ptr<MagicSearchModel> m_friendSearchModel;
    bool m_searchRemoteFriend = false;
    QSharedPointer<SafeConnection<CallCore, MagicSearchModel>> m_friendSearchConnection;
};

Q_DECLARE_METATYPE(ZrtpStats)
Q_DECLARE_METATYPE(AudioStats)
Q_DECLARE_METATYPE(VideoStats)
