// A conference a call belongs to, as the UI sees it: subject, recording and the local participant; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: a snapshot taken in the SDK thread at creation,
// changed afterwards only through its setters. The conferences issue completes it behind the
// same operations.
#pragma once

#include "core/conference/ParticipantCore.h"
#include "tool/thread/AbstractObject.h"

#include "sdk/Conference.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariantList>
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

private:
    ConferenceCore() = default;

    QString m_subject;
    bool m_recording = false;
    QSharedPointer<ParticipantCore> m_me;
    QString m_uri;
    QList<QSharedPointer<QObject>> m_devices;
    QSharedPointer<QObject> m_activeSpeaker;
    bool m_localSharing = false;
    bool m_sharing = false;
};
