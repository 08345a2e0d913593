// One participant of a conference: address, admin flag, devices and the call that brings it; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <ctime>
#include <list>
#include <memory>

namespace tavrel {

class Call;
class ParticipantDevice;

class Participant : public Object {
public:
    enum class Role { Speaker = 0, Listener = 1, Unknown = 2 };

    static std::shared_ptr<Participant> create(const std::shared_ptr<const Address> &address, bool admin,
                                               const std::shared_ptr<Call> &call = nullptr);

    std::shared_ptr<const Address> getAddress() const { return m_address; }
    bool isAdmin() const { return m_admin; }
    Role getRole() const { return Role::Speaker; }
    // Seconds since the epoch at which it joined.
    time_t getCreationTime() const { return m_createdAt; }
    // Its devices, in the order they joined.
    std::list<std::shared_ptr<ParticipantDevice>> getDevices() const { return m_devices; }
    // The call of a remote participant of a local conference; null for the local one and for
    // the participants of a conference a focus hosts.
    std::shared_ptr<Call> getCall() const { return m_call.lock(); }

    // --- For its conference.
    void setAdmin(bool admin) { m_admin = admin; }
    void setCreationTime(time_t when) { m_createdAt = when; }
    void addDevice(const std::shared_ptr<ParticipantDevice> &device);
    void removeDevice(const std::shared_ptr<ParticipantDevice> &device) { m_devices.remove(device); }
    // The device whose address has the full text; null when none.
    std::shared_ptr<ParticipantDevice> findDevice(const std::string &addressText) const;

private:
    Participant() = default;
    std::shared_ptr<const Address> m_address;
    bool m_admin = false;
    time_t m_createdAt = 0;
    std::weak_ptr<Call> m_call;
    std::list<std::shared_ptr<ParticipantDevice>> m_devices;
};

} // namespace tavrel
