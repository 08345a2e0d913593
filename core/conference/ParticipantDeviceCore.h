// One device of a conference participant as the UI sees it; GUI thread (made in the SDK thread).
// MINIMAL PLACEHOLDER of the conferences issue: whether the device is the local user's own, and
// its SDK-side model. The conferences issue completes it behind the same operations.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/ParticipantDevice.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

class ParticipantDeviceModel;

class ParticipantDeviceCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString displayName READ getDisplayName CONSTANT)
    Q_PROPERTY(QString address READ getAddress CONSTANT)
    Q_PROPERTY(bool isMe READ isMe CONSTANT)
    Q_PROPERTY(bool isLocal READ isLocal CONSTANT)
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(bool videoEnabled READ videoEnabled NOTIFY videoEnabledChanged)
    Q_PROPERTY(int state READ getState NOTIFY stateChanged)
    Q_PROPERTY(int securityLevel READ getSecurityLevel NOTIFY securityLevelChanged)

public:
    // SDK thread; device may be null. Moved to the application's thread.
    static QSharedPointer<ParticipantDeviceCore> create(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                                        bool isLocal);
    ~ParticipantDeviceCore() override;

    bool isLocal() const { return m_isLocal; }
    // Filled by the SDK side, and by the stand-in devices of tests, until the conferences
    // issue reads them from the SDK.
    QString getDisplayName() const { return m_displayName; }
    QString getAddress() const { return m_address; }
    bool isMe() const { return m_isMe; }
    void setIdentity(const QString &displayName, const QString &address, bool isMe);
    bool isSpeaking() const { return m_speaking; }
    void setSpeaking(bool speaking);
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    bool videoEnabled() const { return m_video; }
    void setVideoEnabled(bool enabled);
    int getState() const { return m_state; } // TavrelEnums::ParticipantDeviceState
    void setState(int state);
    int getSecurityLevel() const { return m_securityLevel; } // TavrelEnums::SecurityLevel
    void setSecurityLevel(int level);
signals:
    void isSpeakingChanged();
    void isPausedChanged();
    void isMutedChanged();
    void videoEnabledChanged();
    void stateChanged();
    void securityLevelChanged();
public:
    // Used in the SDK thread only; never null, its device may be.
    std::shared_ptr<ParticipantDeviceModel> getModel() const { return m_model; }

private:
    ParticipantDeviceCore() = default;

    bool m_isLocal = false;
    QString m_displayName, m_address;
    bool m_isMe = false, m_speaking = false, m_paused = false, m_muted = false, m_video = false;
    int m_state = 1; // Present
    int m_securityLevel = 1; // None
    std::shared_ptr<ParticipantDeviceModel> m_model;
};
