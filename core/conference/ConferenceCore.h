// A conference a call belongs to, as the UI sees it: subject, recording and the local participant; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: a snapshot taken in the SDK thread at creation,
// changed afterwards only through its setters; its participant operations run on the SDK
// conference and read its participants again after each. The conferences issue completes it
// behind the same operations.
#pragma once

#include "core/conference/ParticipantCore.h"
#include "core/conference/ParticipantGui.h"
#include "tool/thread/AbstractObject.h"

#include "sdk/Conference.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class ConferenceCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString subject READ getSubject NOTIFY subjectChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    // What the in-call view reads of a conference; set by the SDK side (and by stand-in
    // conferences in tests) until the conferences issue fills them from the SDK.
    Q_PROPERTY(QString uri READ getUri NOTIFY uriChanged)
    Q_PROPERTY(int participantDeviceCount READ getParticipantDeviceCount NOTIFY participantDeviceCountChanged)
    Q_PROPERTY(QVariantList participantDevices READ getParticipantDevices NOTIFY participantDevicesChanged)
    Q_PROPERTY(QObject *activeSpeakerDevice READ getActiveSpeakerDevice NOTIFY activeSpeakerDeviceChanged)
    Q_PROPERTY(bool isLocalScreenSharing READ isLocalScreenSharing NOTIFY isLocalScreenSharingChanged)
    Q_PROPERTY(bool isScreenSharingEnabled READ isScreenSharingEnabled NOTIFY isScreenSharingEnabledChanged)
    // The local participant as made with the conference object: its flags are those of then.
    Q_PROPERTY(ParticipantGui *me READ getMeGui CONSTANT)

public:
    // SDK thread; never null for a conference. Moved to the application's thread.
    static QSharedPointer<ConferenceCore> create(const std::shared_ptr<tavrel::Conference> &conference);
    ~ConferenceCore() override;

    QString getSubject() const { return m_subject; }
    void setSubject(const QString &subject);
    bool isRecording() const { return m_recording; }
    void setRecording(bool recording);
    QString getUri() const { return m_uri; }
    void setUri(const QString &uri);
    int getParticipantDeviceCount() const { return m_devices.size(); }
    // Device handles (ParticipantDeviceGui), the local device first; the count follows.
    QVariantList getParticipantDevices() const;
    void setParticipantDevices(const QList<QSharedPointer<QObject>> &devices);
    QObject *getActiveSpeakerDevice() const { return m_activeSpeaker.data(); }
    void setActiveSpeakerDevice(const QSharedPointer<QObject> &device);
    bool isLocalScreenSharing() const { return m_localSharing; }
    void setLocalScreenSharing(bool sharing);
    bool isScreenSharingEnabled() const { return m_sharing; }
    void setScreenSharingEnabled(bool sharing);
    // Asks to start or stop sharing the local screen; the outcome shows in the two flags.
    Q_INVOKABLE void lToggleScreenSharing() { emit screenSharingToggleRequested(); }
    // The local participant; null when the conference has none.
    QSharedPointer<ParticipantCore> getMe() const { return m_me; }
    ParticipantGui *getMeGui() const { return m_meGui; }
    // The other participants, in the conference's order; the local one is getMe().
    QList<QSharedPointer<ParticipantCore>> getParticipants() const { return m_participants; }
    // Set by the SDK side after each report, and by stand-in conferences in tests.
    void setParticipants(const QList<QSharedPointer<ParticipantCore>> &participants);

    // Requests carried to the SDK conference; the participants change only when it reports.
    // Invites each address (already through the dial gate) into the conference.
    Q_INVOKABLE void inviteAddresses(const QStringList &addresses);
    void removeParticipant(const QString &sipAddress);
    // An invitation still unanswered is withdrawn (its call ended); a participant who joined stays.
    void withdrawInvitation(const QString &address);
    // Reads the participants again from the SDK conference.
    void refreshParticipants();
    void setParticipantAdminStatus(const QString &sipAddress, bool admin);

signals:
    void subjectChanged();
    void isRecordingChanged();
    void uriChanged();
    void participantDeviceCountChanged();
    void participantDevicesChanged();
    void activeSpeakerDeviceChanged();
    void isLocalScreenSharingChanged();
    void isScreenSharingEnabledChanged();
    void screenSharingToggleRequested();
    // A participant was added or removed, or an administrator flag changed.
    void participantsChanged();
    // Emitted for every request, carried out or not: stand-in conferences act on them.
    void participantInviteRequested(const QString &address);
    void participantRemovalRequested(const QString &sipAddress);
    void participantAdminStatusRequested(const QString &sipAddress, bool admin);

private:
    ConferenceCore();
    // Runs the job on the SDK conference in the SDK thread, then (reread) reads its participants again.
    void onConference(std::function<void(const std::shared_ptr<tavrel::Conference> &)> job, bool reread = true);
    static QList<QSharedPointer<ParticipantCore>> participantsOf(const std::shared_ptr<tavrel::Conference> &conference);

    QString m_subject;
    bool m_recording = false;
    QSharedPointer<ParticipantCore> m_me;
    ParticipantGui *m_meGui = nullptr; // child of this
    QList<QSharedPointer<ParticipantCore>> m_participants;
    std::weak_ptr<tavrel::Conference> m_conference; // SDK thread only
    QString m_uri;
    QList<QSharedPointer<QObject>> m_devices;
    QSharedPointer<QObject> m_activeSpeaker;
    bool m_localSharing = false;
    bool m_sharing = false;
};
