// One participant of a conference: address, admin flag and the call that brings it; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"

#include <memory>

namespace tavrel {

class Call;

class Participant : public Object {
public:
    enum class Role { Speaker = 0, Listener = 1, Unknown = 2 };

    static std::shared_ptr<Participant> create(const std::shared_ptr<const Address> &address, bool admin,
                                               const std::shared_ptr<Call> &call = nullptr);

    std::shared_ptr<const Address> getAddress() const { return m_address; }
    bool isAdmin() const { return m_admin; }
    Role getRole() const { return Role::Speaker; }
    // The call of a remote participant of a local conference; null for the local one.
    std::shared_ptr<Call> getCall() const { return m_call.lock(); }

private:
    Participant() = default;
    std::shared_ptr<const Address> m_address;
    bool m_admin = false;
    std::weak_ptr<Call> m_call;
};

} // namespace tavrel
