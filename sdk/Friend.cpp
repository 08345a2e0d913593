// A contact of the address book.
#include "sdk/Friend.h"

#include "sdk/FriendList.h"

namespace tavrel {

std::shared_ptr<Friend> Friend::create() {
    return std::shared_ptr<Friend>(new Friend());
}

std::shared_ptr<Friend> Friend::createFromVcard(const std::shared_ptr<Vcard> &vcard) {
    if (!vcard)
        return nullptr;
    auto contact = create();
    contact->m_name = vcard->getFullName();
    for (const auto &number : vcard->getPhoneNumbers()) {
        if (!number.empty())
            contact->m_phoneNumbers.push_back(FriendPhoneNumber::create(number, {}));
    }
    contact->m_vcard = vcard;
    return contact;
}

void Friend::changed() {
    if (m_editDepth > 0) {
        m_changedInEdit = true;
        return;
    }
    for (const auto &weak : m_lists) {
        if (const auto list = weak.lock())
            list->contentChanged();
    }
}

void Friend::edit() {
    ++m_editDepth;
}

void Friend::done() {
    if (m_editDepth == 0 || --m_editDepth > 0)
        return;
    if (m_changedInEdit) {
        m_changedInEdit = false;
        changed();
    }
}

void Friend::setName(const std::string &name) {
    if (name == m_name)
        return;
    m_name = name;
    changed();
}

void Friend::setVcard(const std::shared_ptr<Vcard> &vcard) {
    m_vcard = vcard;
    changed();
}

bool Friend::createVcard(const std::string &name) {
    if (m_vcard)
        return false;
    m_vcard = Vcard::create();
    m_vcard->setFullName(name);
    changed();
    return true;
}

void Friend::setStarred(bool starred) {
    if (starred == m_starred)
        return;
    m_starred = starred;
    changed();
}

void Friend::setPhoto(const std::string &uri) {
    if (uri == m_photo)
        return;
    m_photo = uri;
    changed();
}

void Friend::addAddress(const std::shared_ptr<const Address> &address) {
    if (!address)
        return;
    auto copy = address->clone();
    copy->setDisplayName({});
    m_addresses.push_back(std::move(copy));
    changed();
}

void Friend::setAddress(const std::shared_ptr<const Address> &address) {
    m_addresses.clear();
    m_securityLevels.clear();
    if (address) {
        auto copy = address->clone();
        copy->setDisplayName({});
        m_addresses.push_back(std::move(copy));
    }
    changed();
}

void Friend::addPhoneNumber(const std::string &number) {
    if (number.empty())
        return;
    m_phoneNumbers.push_back(FriendPhoneNumber::create(number, {}));
    changed();
}

void Friend::addPhoneNumberWithLabel(const std::shared_ptr<const FriendPhoneNumber> &number) {
    if (!number || number->getPhoneNumber().empty())
        return;
    // A copy: the caller's object may change later without changing the contact.
    m_phoneNumbers.push_back(FriendPhoneNumber::create(number->getPhoneNumber(), number->getLabel()));
    changed();
}

std::list<std::string> Friend::getPhoneNumbers() const {
    std::list<std::string> out;
    for (const auto &number : m_phoneNumbers)
        out.push_back(number->getPhoneNumber());
    return out;
}

std::list<std::shared_ptr<FriendPhoneNumber>> Friend::getPhoneNumbersWithLabel() const {
    std::list<std::shared_ptr<FriendPhoneNumber>> out;
    for (const auto &number : m_phoneNumbers)
        out.push_back(FriendPhoneNumber::create(number->getPhoneNumber(), number->getLabel()));
    return out;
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
