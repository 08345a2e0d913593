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

} // namespace tavrel
