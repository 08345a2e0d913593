// A contact of the address book.
#include "sdk/Friend.h"

namespace tavrel {

std::shared_ptr<Friend> Friend::create() {
    return std::shared_ptr<Friend>(new Friend());
}

void Friend::addAddress(const std::shared_ptr<const Address> &address) {
    if (!address)
        return;
    auto copy = address->clone();
    copy->setDisplayName({});
    m_addresses.push_back(std::move(copy));
}

void Friend::addPhoneNumber(const std::string &number) {
    if (!number.empty())
        m_phoneNumbers.push_back(number);
}

bool Friend::hasAddress(const std::shared_ptr<const Address> &address) const {
    if (!address)
        return false;
    for (const auto &own : m_addresses) {
        if (own->weakEqual(address))
            return true;
    }
    return false;
}

std::shared_ptr<const Address> Friend::getAddress() const {
    return m_addresses.empty() ? nullptr : m_addresses.front();
}

namespace {
// Position in the order of trust; a higher rank is a stronger level.
int trustRank(SecurityLevel level) {
    switch (level) {
    case SecurityLevel::Unsafe: return 0;
    case SecurityLevel::None: return 1;
    case SecurityLevel::PointToPointEncrypted: return 2;
    case SecurityLevel::EndToEndEncrypted: return 3;
    case SecurityLevel::EndToEndEncryptedAndVerified: return 4;
    }
    return 0;
}
} // namespace

SecurityLevel Friend::getSecurityLevelForAddress(const std::shared_ptr<const Address> &address) const {
    if (!address)
        return SecurityLevel::None;
    for (const auto &[own, level] : m_securityLevels) {
        if (own->weakEqual(address))
            return level;
    }
    return SecurityLevel::None;
}

SecurityLevel Friend::getSecurityLevel() const {
    if (m_addresses.empty())
        return SecurityLevel::None;
    SecurityLevel weakest = SecurityLevel::EndToEndEncryptedAndVerified;
    for (const auto &own : m_addresses) {
        const SecurityLevel level = getSecurityLevelForAddress(own);
        if (trustRank(level) < trustRank(weakest))
            weakest = level;
    }
    return weakest;
}

void Friend::setSecurityLevelForAddress(const std::shared_ptr<const Address> &address, SecurityLevel level) {
    if (!address)
        return;
    std::shared_ptr<const Address> own;
    for (const auto &candidate : m_addresses) {
        if (candidate->weakEqual(address)) {
            own = candidate;
            break;
        }
    }
    if (!own)
        return;
    for (auto &entry : m_securityLevels) {
        if (entry.first == own) {
            entry.second = level;
            return;
        }
    }
    m_securityLevels.emplace_back(own, level);
}

} // namespace tavrel
