// One device behind a contact's address, as end-to-end encryption knows it; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Enums.h"
#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// Holds a display name, an address and a security level as one unit that create() fills in and
// nothing changes afterwards: there are no setters and the constructor is private. The address is
// shared with the caller rather than cloned, and stays null when create() was given null.
class FriendDevice : public Object {
public:
    static std::shared_ptr<FriendDevice> create(const std::string &displayName,
                                                const std::shared_ptr<const Address> &address, SecurityLevel level) {
        auto device = std::shared_ptr<FriendDevice>(new FriendDevice());
        device->m_displayName = displayName;
        device->m_address = address;
        device->m_level = level;
        return device;
    }
    std::string getDisplayName() const { return m_displayName; }
    std::shared_ptr<const Address> getAddress() const { return m_address; }
    SecurityLevel getSecurityLevel() const { return m_level; }

private:
    FriendDevice() = default;
    std::string m_displayName;
    std::shared_ptr<const Address> m_address;
    SecurityLevel m_level = SecurityLevel::None;
};

} // namespace tavrel
