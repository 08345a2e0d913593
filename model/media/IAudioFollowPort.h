// What the audio-device follower needs of the SDK: devices, defaults, live calls, moves; SDK thread.
#pragma once

#include "model/media/AudioCallRoute.h"

#include <QList>
#include <QString>
#include <QStringList>

// Device ids are compared as whole strings; the ids of every operation and the ids the two
// setters accept are the same SDK device ids, and a call is found again by the callId that
// activeCalls() gave for it.
class IAudioFollowPort {
public:
    virtual ~IAudioFollowPort() = default;
    // Re-enumerates the sound devices; a change of the lists comes back as the follower's
    // onAudioDevicesChanged(), possibly while this still runs.
    virtual void reloadSoundDevices() = 0;
    // True when the system's device set changed and a re-enumeration is due.
    virtual bool osDevicesChanged() const { return false; }
    // Makes the current lists and devices known to the settings.
    virtual void publishDevices() = 0;
    virtual QStringList outputDeviceIds() const = 0;
    virtual QStringList inputDeviceIds() const = 0;
    virtual QString defaultOutputDeviceId() const = 0;
    virtual QString defaultInputDeviceId() const = 0;
    virtual QList<AudioCallRoute> activeCalls() const = 0;
    virtual void setCallOutputDevice(const QString &callId, const QString &deviceId) = 0;
    virtual void setCallInputDevice(const QString &callId, const QString &deviceId) = 0;
};
