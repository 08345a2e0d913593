// The SDK's one event of a chat or conference history: for now only its enumerations, whose numbers are part of the SDK contract; SDK thread.
#pragma once

#include "sdk/Object.h"

namespace tavrel {

// The object itself is added by the issue that builds this area (see sdk/README.md).
class EventLog : public Object {
public:
    enum class Type { None = 0, ConferenceCreated = 1, ConferenceTerminated = 2, ConferenceCallStarted = 3, ConferenceCallEnded = 4, ConferenceChatMessage = 5, ConferenceParticipantAdded = 6, ConferenceParticipantRemoved = 7, ConferenceParticipantSetAdmin = 8, ConferenceParticipantUnsetAdmin = 9, ConferenceParticipantDeviceAdded = 10, ConferenceParticipantDeviceRemoved = 11, ConferenceSubjectChanged = 12, ConferenceSecurityEvent = 13, ConferenceEphemeralMessageLifetimeChanged = 14, ConferenceEphemeralMessageEnabled = 15, ConferenceEphemeralMessageDisabled = 16, ConferenceAvailableMediaChanged = 18, ConferenceParticipantDeviceMediaAvailabilityChanged = 23 };
};

} // namespace tavrel
