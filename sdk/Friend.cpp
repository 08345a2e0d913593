// A contact of the address book.
#include "sdk/Friend.h"

#include "sdk/FriendList.h"

#include <algorithm>

namespace tavrel {

std::shared_ptr<Friend> Friend::create() {
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<Friend>(new Friend());
}

std::shared_ptr<Friend> Friend::createFromVcard(const std::shared_ptr<Vcard> &vcard) {
    if (!vcard)
        return nullptr;
    // The fields are filled directly, without changed(): a new contact is in no list that would
    // need telling.
    auto contact = create();
    contact->m_name = vcard->getFullName();
    for (const auto &number : vcard->getPhoneNumbers()) {
        if (!number.empty())
            contact->m_phoneNumbers.push_back(FriendPhoneNumber::create(number, {}));
    }
    contact->m_vcard = vcard;
    return contact;
}

void Friend::setRemoteCard(const std::string &href, const std::string &etag) {
    if (href == m_remoteHref && etag == m_remoteEtag)
        return;
    m_remoteHref = href;
    m_remoteEtag = etag;
    // Server bookkeeping is stored but is no change of the card itself, so a CardDAV list has
    // nothing to write back.
    changed(false);
}

void Friend::changed(bool onCard) {
    // Inside a transaction the change is only noted. One card change marks the whole edit:
    // setStarred() followed by setName() ends as a single changed(true) at the outermost done().
    if (m_editDepth > 0) {
        m_changedInEdit = true;
        m_cardChangedInEdit = m_cardChangedInEdit || onCard;
        return;
    }
    const auto self = selfAs<Friend>();
    // Walks a copy, so a list may alter m_lists while it is being told; lists that no longer exist
    // are skipped.
    for (const auto &weak : std::list(m_lists)) {
        if (const auto list = weak.lock()) {
            if (onCard)
                list->friendChanged(self);
            else
                list->contentChanged();
        }
    }
}

// Not held back by edit(), so a look-up by address is right even in the middle of a transaction.
// Call it after m_addresses or m_phoneNumbers has been altered, since an index such as
// FriendAddressIndex reads the new values from the contact.
void Friend::addressesChanged() {
    const auto self = selfAs<Friend>();
    for (const auto &weak : m_lists) {
        if (const auto list = weak.lock())
            list->friendAddressesChanged(self);
    }
}

void Friend::edit() {
    ++m_editDepth;
}

void Friend::done() {
    // A done() without an edit() is ignored and the depth never goes below zero. After two edit()
    // calls the first done() leaves depth 1 and returns; the second reaches 0 and reports.
    if (m_editDepth == 0 || --m_editDepth > 0)
        return;
    if (m_changedInEdit) {
        // Both flags are cleared before the lists are told, so that an edit begun in one of their
        // callbacks starts with none pending.
        const bool onCard = m_cardChangedInEdit;
        m_changedInEdit = false;
        m_cardChangedInEdit = false;
        changed(onCard);
    }
}

void Friend::setName(const std::string &name) {
    if (name == m_name)
        return;
    m_name = name;
    changed();
}

// There is no test for equality: setting the same card again, after altering its content, still
// tells the lists. The contact's name and phone numbers stay as they are, unlike in
// createFromVcard().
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
    changed(false); // the star is not on the card
}

void Friend::setPhoto(const std::string &uri) {
    if (uri == m_photo)
        return;
    m_photo = uri;
    changed(false); // a local picture is not written to a server's card
}

void Friend::addAddress(const std::shared_ptr<const Address> &address) {
    if (!address)
        return;
    // Cloned because the display name is cleared, which must not touch the caller's address.
    auto copy = address->clone();
    copy->setDisplayName({});
    m_addresses.push_back(std::move(copy));
    addressesChanged();
    changed();
}

void Friend::setAddress(const std::shared_ptr<const Address> &address) {
    if (!address)
        return;
    for (auto it = m_addresses.begin(); it != m_addresses.end(); ++it) {
        if ((*it)->weakEqual(address)) {
            if (it != m_addresses.begin()) {
                // With addresses a, b, c, setting c gives c, a, b. The splice moves the same
                // pointer, so a learnt security level still matches it. addressesChanged() is not
                // needed, as the set of addresses is the same.
                m_addresses.splice(m_addresses.begin(), m_addresses, it);
                changed();
            }
            return;
        }
    }
    auto copy = address->clone();
    copy->setDisplayName({});
    m_addresses.push_front(std::move(copy));
    addressesChanged();
    changed();
}

void Friend::removeAddress(const std::shared_ptr<const Address> &address) {
    if (!address)
        return;
    const auto before = m_addresses.size();
    m_addresses.remove_if([&address](const std::shared_ptr<const Address> &own) { return own->weakEqual(address); });
    // Levels are tied to addresses the contact holds, so they go with them; otherwise a stale
    // entry would answer getSecurityLevelForAddress().
    m_securityLevels.remove_if([&address](const auto &entry) { return entry.first->weakEqual(address); });
    if (m_addresses.size() != before) {
        addressesChanged();
        changed();
    }
}

void Friend::removePhoneNumber(const std::string &number) {
    const auto before = m_phoneNumbers.size();
    // Compares the text exactly: "+49 30" does not remove "+4930".
    m_phoneNumbers.remove_if([&number](const auto &own) { return own->getPhoneNumber() == number; });
    if (m_phoneNumbers.size() != before) {
        addressesChanged();
        changed();
    }
}

std::list<std::shared_ptr<FriendDevice>> Friend::getDevices() const {
    std::list<std::shared_ptr<FriendDevice>> devices;
    for (const auto &own : m_addresses) {
        for (const auto &[address, level] : m_securityLevels) {
            // Compares pointers, which works because setSecurityLevelForAddress() stores the
            // contact's own address object. An address without a learnt level yields no device.
            if (address == own)
                devices.push_back(FriendDevice::create(m_name, own, level));
        }
    }
    return devices;
}

void Friend::addListener(const std::shared_ptr<FriendListener> &listener) {
    // Null and repeated listeners are dropped, so each is told once per presence.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Friend::removeListener(const std::shared_ptr<FriendListener> &listener) {
    m_listeners.remove(listener);
}

void Friend::receivePresence(const std::shared_ptr<const PresenceModel> &presence) {
    // Stored before the listeners run, so getPresenceModel() already gives them the new value.
    // Lists are not told, since presence is no change of the contact.
    m_presence = presence;
    const auto self = selfAs<Friend>();
    // A copy: a listener may remove itself while it is told.
    for (const auto &listener : std::list(m_listeners)) {
        // Skips a listener that an earlier one removed during this same round.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->onPresenceReceived(self);
    }
}

std::shared_ptr<FriendList> Friend::getFriendList() const {
    for (const auto &weak : m_lists) {
        if (auto list = weak.lock())
            return list;
    }
    return nullptr;
}

bool Friend::isInFriendList(const std::shared_ptr<const FriendList> &list) const {
    // Needed because an expired entry locks to null and would otherwise equal a null list.
    if (!list)
        return false;
    return std::any_of(m_lists.begin(), m_lists.end(),
                       [&list](const std::weak_ptr<FriendList> &weak) { return weak.lock() == list; });
}

void Friend::remove() {
    const auto self = selfAs<Friend>();
    // removeFriend() may alter m_lists, so the loop runs over a copy.
    for (const auto &weak : std::list(m_lists)) {
        if (const auto list = weak.lock())
            list->removeFriend(self);
    }
}

void Friend::addPhoneNumber(const std::string &number) {
    if (number.empty())
        return;
    m_phoneNumbers.push_back(FriendPhoneNumber::create(number, {}));
    addressesChanged();
    changed();
}

void Friend::addPhoneNumberWithLabel(const std::shared_ptr<const FriendPhoneNumber> &number) {
    if (!number || number->getPhoneNumber().empty())
        return;
    // A copy: the caller's object may change later without changing the contact.
    m_phoneNumbers.push_back(FriendPhoneNumber::create(number->getPhoneNumber(), number->getLabel()));
    addressesChanged();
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
    // Hands out fresh objects, since altering the contact's own ones would bypass changed().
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
    // The front is the first one added until setAddress() puts another there.
    return m_addresses.empty() ? nullptr : m_addresses.front();
}

namespace {
// Position in the order of trust; a higher rank is a stronger level.
int trustRank(SecurityLevel level) {
    // Ranks are spelled out so that the order of trust does not depend on the enumerators'
    // numbers.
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
    // Without this, a contact with no address would come out at the starting value below, the
    // strongest level.
    if (m_addresses.empty())
        return SecurityLevel::None;
    SecurityLevel weakest = SecurityLevel::EndToEndEncryptedAndVerified;
    for (const auto &own : m_addresses) {
        const SecurityLevel level = getSecurityLevelForAddress(own);
        // A single address with nothing learnt counts as None: levels of rank 4 and 1 give None
        // overall.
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
            // Keeps the contact's own object, not the caller's, because getDevices() and the loop
            // below match by pointer.
            own = candidate;
            break;
        }
    }
    if (!own)
        return;
    for (auto &entry : m_securityLevels) {
        if (entry.first == own) {
            // Overwrites in place, which keeps one entry per address.
            entry.second = level;
            return;
        }
    }
    m_securityLevels.emplace_back(own, level);
}

} // namespace tavrel
