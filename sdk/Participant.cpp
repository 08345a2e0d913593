/*
 * Builds participants and keeps their device list in joining order, which the lookup by address
 * walks from the front.
 */
#include "sdk/Participant.h"

#include "sdk/ParticipantDevice.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<Participant> Participant::create(const std::shared_ptr<const Address> &address, bool admin,
                                                 const std::shared_ptr<Call> &call) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Participant> participant(new Participant());
    participant->m_address = address;
    participant->m_admin = admin;
    // Held weakly: getCall() gives null once the call is gone.
    participant->m_call = call;
    participant->m_createdAt = std::time(nullptr);
    return participant;
}

void Participant::addDevice(const std::shared_ptr<ParticipantDevice> &device) {
    // Compares pointers, not addresses: two objects with equal addresses both stay, and
    // findDevice() returns the earlier.
    if (device && std::find(m_devices.begin(), m_devices.end(), device) == m_devices.end())
        m_devices.push_back(device);
}

std::shared_ptr<ParticipantDevice> Participant::findDevice(const std::string &addressText) const {
    for (const auto &device : m_devices)
        if (device->getAddress() && device->getAddress()->asString() == addressText)
            return device;
    return nullptr;
}

} // namespace tavrel
