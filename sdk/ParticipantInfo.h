// One invited participant of a scheduled conference: its address and role; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Object.h"
#include "sdk/Participant.h"

#include <memory>

namespace tavrel {

// The address is fixed at creation and only the role can change afterwards.
class ParticipantInfo : public Object {
public:
    // Takes a clone of the address, not the caller's object; a null address stays null, so
    // getAddress() may return null.
    static std::shared_ptr<ParticipantInfo> create(const std::shared_ptr<const Address> &address) {
        auto info = std::shared_ptr<ParticipantInfo>(new ParticipantInfo());
        info->m_address = address ? address->clone() : nullptr;
        return info;
    }
    // The copy shares the const address object but has its own role, so setRole() on one leaves
    // the other alone.
    std::shared_ptr<ParticipantInfo> clone() const { return std::shared_ptr<ParticipantInfo>(new ParticipantInfo(*this)); }
    std::shared_ptr<const Address> getAddress() const { return m_address; }
    Participant::Role getRole() const { return m_role; }
    void setRole(Participant::Role role) { m_role = role; }

private:
    ParticipantInfo() = default;
    std::shared_ptr<const Address> m_address;
    Participant::Role m_role = Participant::Role::Speaker;
};

} // namespace tavrel
