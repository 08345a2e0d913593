// One live call as the audio-device follower sees it: its id and the ids of its devices; value, any thread.
#pragma once

#include <QString>

// Empty strings mean "none": a call without a log yet has no id, a call without a device no
// device id.
struct AudioCallRoute {
    QString callId;
    QString outputDeviceId;
    QString inputDeviceId;
};
