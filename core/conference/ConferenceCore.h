// A conference a call belongs to, as the call views see it: subject, flags, device count, active speaker, local participant; GUI thread (made in the SDK thread).
#pragma once

#include "core/conference/ParticipantCore.h"
#include "core/conference/ParticipantDeviceCore.h"
#include "core/conference/ParticipantDeviceGui.h"
#include "core/conference/ParticipantGui.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/Conference.h"
#include "sdk/ParticipantDevice.h"

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <memory>

class ConferenceModel;

// Built from the conference's state in the SDK thread, then kept up to date by its
// ConferenceModel through a SafeConnection. A core for no conference (QML's own handle) has
// no model and never changes. The participant lists listen to its participant and device
// signals and reach the SDK through getModel().
class ConferenceCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QDateTime startDate READ getStartDate CONSTANT)
    // Whether the conference has a chat room of its own (a focus that names one).
    Q_PROPERTY(bool isChatEnabled READ isChatEnabled NOTIFY isChatEnabledChanged)
    // The calls are merged on this device (a group call), not joined at a focus (a meeting).
    Q_PROPERTY(bool hostedHere READ isHostedHere CONSTANT)
    Q_PROPERTY(bool isReady MEMBER m_isReady WRITE setIsReady NOTIFY isReadyChanged)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString subject READ getSubject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString uri MEMBER m_uri NOTIFY conferenceUriChanged)
    Q_PROPERTY(bool isLocalScreenSharing MEMBER m_isLocalScreenSharing WRITE setIsLocalScreenSharing NOTIFY
                   isLocalScreenSharingChanged)
    Q_PROPERTY(bool isScreenSharingEnabled MEMBER m_isScreenSharingEnabled WRITE setIsScreenSharingEnabled NOTIFY
                   isScreenSharingEnabledChanged)
    Q_PROPERTY(int participantDeviceCount READ getParticipantDeviceCount NOTIFY participantDeviceCountChanged)
    // A new handle on every read; null when there is none.
    Q_PROPERTY(ParticipantDeviceGui *activeSpeakerDevice READ getActiveSpeakerDeviceGui NOTIFY
                   activeSpeakerDeviceChanged)
    // A new handle on every read, over an empty core when the conference has no local participant.
    Q_PROPERTY(ParticipantGui *me READ getMeGui CONSTANT)

public:
    // SDK thread; an empty pointer gives a core for no conference. Moved to the GUI thread.
    static QSharedPointer<ConferenceCore> create(const std::shared_ptr<tavrel::Conference> &conference);
    explicit ConferenceCore(const std::shared_ptr<tavrel::Conference> &conference);
    ~ConferenceCore() override;
    void setSelf(QSharedPointer<ConferenceCore> me);

    // For use in the SDK thread; empty for a core of no conference.
    std::shared_ptr<ConferenceModel> getModel() const { return m_model; }
    QSharedPointer<ParticipantCore> getMe() const { return m_me; }
    QString getSubject() const { return m_subject; }
    void setSubject(const QString &subject);
    bool isRecording() const { return m_isRecording; }
    bool isHostedHere() const { return m_hostedHere; }
    void setRecording(bool recording);
    QString getUri() const { return m_uri; }
    int getParticipantDeviceCount() const { return m_participantDeviceCount; }
    void setParticipantDeviceCount(int count);
    void setIsReady(bool ready);
    bool isLocalScreenSharing() const { return m_isLocalScreenSharing; }
    void setIsLocalScreenSharing(bool sharing);
    bool isScreenSharingEnabled() const { return m_isScreenSharingEnabled; }
    void setIsScreenSharingEnabled(bool sharing);
    QSharedPointer<ParticipantDeviceCore> getActiveSpeakerDevice() const { return m_activeSpeakerDevice; }
    // Nothing changes when both name the same device (uniqueAddress) or both are empty.
    void setActiveSpeakerDevice(const QSharedPointer<ParticipantDeviceCore> &device);
    QDateTime getStartDate() const { return m_startDate; }
    bool isChatEnabled() const { return m_isChatEnabled; }
    void setIsChatEnabled(bool enabled);
    ParticipantDeviceGui *getActiveSpeakerDeviceGui() const;
    ParticipantGui *getMeGui() const;

    Q_INVOKABLE qlonglong getElapsedSeconds() const { return 0; }
    // The call window's invitations made while its participants page is closed: each address
    // (already through the pre-dial gate) that has no call of its own is invited in the SDK
    // thread, where the gate's last line is asked again.
    Q_INVOKABLE void inviteAddresses(const QStringList &addresses);

signals:
    void isReadyChanged();
    void isLocalScreenSharingChanged();
    void isScreenSharingEnabledChanged();
    void participantDeviceCountChanged();
    void activeSpeakerDeviceChanged();
    void subjectChanged();
    void isRecordingChanged();
    void isChatEnabledChanged();
    void conferenceUriChanged();
    void participantAdminStatusChanged();
    void participantAdded();
    void participantRemoved();
    void participantDeviceAdded(std::shared_ptr<tavrel::ParticipantDevice> device);
    void participantDeviceRemoved(std::shared_ptr<const tavrel::ParticipantDevice> device);
    void conferenceStateChanged(tavrel::Conference::State state);
    // An invitation into this conference failed: not sent (the gate, the update policy, the
    // conference), refused by the party, or its call ended before it joined. The address is
    // the one the SDK read, URI only (a text that reads as none: as given); the reason is the
    // user's words for it.
    void invitationFailed(const QString &address, const QString &reason);
    void lToggleScreenSharing();

private:
    // The active speaker the SDK reports, else (several devices) a device that is not ours;
    // null when there is no pick. fromWalk tells which. SDK thread.
    QSharedPointer<ParticipantDeviceCore> pickActiveSpeaker(const std::shared_ptr<tavrel::Conference> &conference,
                                                            bool lastOther, bool *fromSdk) const;

    QSharedPointer<SafeConnection<ConferenceCore, ConferenceModel>> m_connection;
    std::shared_ptr<ConferenceModel> m_model;
    QSharedPointer<ParticipantDeviceCore> m_activeSpeakerDevice;
    QSharedPointer<ParticipantCore> m_me;
    int m_participantDeviceCount = 0;
    bool m_isReady = false;
    bool m_isRecording = false;
    bool m_isLocalScreenSharing = false;
    bool m_hostedHere = false;
    bool m_isScreenSharingEnabled = false;
    bool m_isChatEnabled = false;
    QString m_subject;
    QString m_uri;
    QDateTime m_startDate;
};
