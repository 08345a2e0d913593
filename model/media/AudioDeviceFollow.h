// Keeps live calls on audio devices that exist and follows newly plugged devices; SDK thread.
#pragma once

#include "model/media/IAudioFollowPort.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// Per change of the device lists, for each call's output and then input: a vanished device
// is replaced by the first appeared one, else the default when listed; a newly appeared
// device takes over a call that sits on the default device, on the device this follower set
// earlier, or on none. A device set on a call by someone else stays until it vanishes. An
// input moves to an appeared input only when an output appeared in the same change (a
// headset brings both). Everything goes through the port; no locks, SDK thread only.
class AudioDeviceFollow : public QObject {
public:
    // The port is not owned and outlives the follower.
    explicit AudioDeviceFollow(IAudioFollowPort &port, QObject *parent = nullptr);

    void onAudioDevicesChanged();
    void onDefaultDeviceChanged();
    void rescan();
    void pollOsDevices();

private:
    struct Applied {
        QString outputDeviceId;
        QString inputDeviceId;
    };
    void reroute(const QStringList &outputs, const QStringList &inputs);

    IAudioFollowPort &m_port;
    QStringList m_knownOutputIds;
    QStringList m_knownInputIds;
    QHash<QString, Applied> m_applied; // by call id: what this follower last set
    bool m_handlingChange = false;
    bool m_rescanning = false;
};
