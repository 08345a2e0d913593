// One device of a conference participant as the UI sees it: names, addresses, flags and state; GUI thread (made in the SDK thread).
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/ParticipantDevice.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <ctime>
#include <memory>

class ParticipantDeviceModel;

// The texts and the own/local flags are read once, in the SDK thread; speaking, muting, state,
// pause and video follow the device through its model. Devices are matched by uniqueAddress,
// never by object: the list and the active speaker each make their own core for one device.
// Nothing QML writes reaches the SDK.
class ParticipantDeviceCore : public QObject, public AbstractObject {
    Q_OBJECT
    // Its TavrelEnums properties bring that namespace's enums into this type's QML scope: scoped
    // only, else their values (None, Error, ...) clash there by name.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString displayName READ getDisplayName CONSTANT)
    Q_PROPERTY(QString name READ getName CONSTANT)
    Q_PROPERTY(QString address READ getAddress CONSTANT)
    Q_PROPERTY(QString uniqueAddress READ getUniqueAddress CONSTANT)
    Q_PROPERTY(int securityLevel READ getSecurityLevel NOTIFY securityLevelChanged)
    Q_PROPERTY(time_t timeOfJoining READ getTimeOfJoining CONSTANT)
    Q_PROPERTY(bool videoEnabled READ isVideoEnabled NOTIFY videoEnabledChanged)
    Q_PROPERTY(bool isMe READ isMe CONSTANT)
    Q_PROPERTY(bool isLocal READ isLocal WRITE setIsLocal NOTIFY isLocalChanged)
    Q_PROPERTY(bool isPaused READ getPaused WRITE setPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool isSpeaking READ getIsSpeaking WRITE setIsSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(bool isMuted READ getIsMuted NOTIFY isMutedChanged)
    Q_PROPERTY(TavrelEnums::ParticipantDeviceState state READ getState WRITE setState NOTIFY stateChanged)

public:
    // SDK thread; a null device gives an empty core that never changes. Moved to the GUI thread.
    static QSharedPointer<ParticipantDeviceCore> create(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                                        QObject *parent = nullptr);
    explicit ParticipantDeviceCore(const std::shared_ptr<tavrel::ParticipantDevice> &device,
                                   QObject *parent = nullptr);
    ~ParticipantDeviceCore() override;
    void setSelf(QSharedPointer<ParticipantDeviceCore> me);

    QString getDisplayName() const { return m_displayName; }
    QString getName() const { return m_name; }
    QString getAddress() const { return m_address; }
    QString getUniqueAddress() const { return m_uniqueAddress; }
    // Read at construction (the device may only be read in the SDK thread); 0 without a device.
    int getSecurityLevel() const { return m_securityLevel; }
    time_t getTimeOfJoining() const { return m_timeOfJoining; }
    bool isVideoEnabled() const { return m_videoEnabled; }
    bool isMe() const { return m_isMe; }
    bool isLocal() const { return m_isLocal; }
    bool getPaused() const { return m_isPaused; }
    bool getIsSpeaking() const { return m_isSpeaking; }
    bool getIsMuted() const { return m_isMuted; }
    TavrelEnums::ParticipantDeviceState getState() const { return m_state; }
    // Used in the SDK thread only; empty for a core made without a device.
    std::shared_ptr<ParticipantDeviceModel> getModel() const { return m_model; }

    void setIsLocal(bool local);
    void setPaused(bool paused);
    void setIsSpeaking(bool speaking);
    void setIsMuted(bool muted);
    void setState(TavrelEnums::ParticipantDeviceState state);
    void setIsVideoEnabled(bool enabled);

    // Present clears the pause and OnHold sets it; every other state leaves it.
    virtual void onStateChanged(TavrelEnums::ParticipantDeviceState state);

signals:
    void securityLevelChanged();
    void videoEnabledChanged();
    void isPausedChanged();
    void isSpeakingChanged();
    void isMutedChanged();
    void isLocalChanged();
    void stateChanged();

private:
    QString m_name;
    QString m_displayName;
    QString m_uniqueAddress;
    QString m_address;
    bool m_isMe = false;
    bool m_isLocal = false;
    bool m_videoEnabled = false;
    bool m_isMuted = false;
    bool m_isPaused = false;
    bool m_isSpeaking = false;
    TavrelEnums::ParticipantDeviceState m_state = TavrelEnums::ParticipantDeviceState::Joining;
    int m_securityLevel = 0;
    time_t m_timeOfJoining = 0;
    std::shared_ptr<ParticipantDeviceModel> m_model;
    QSharedPointer<SafeConnection<ParticipantDeviceCore, ParticipantDeviceModel>> m_connection;
};
