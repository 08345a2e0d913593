// A contact of the address book: name, vCard, SIP addresses and phone numbers; SDK thread.
#pragma once

#include "sdk/Address.h"
#include "sdk/Enums.h"
#include "sdk/Object.h"
#include "sdk/Vcard.h"

#include <list>
#include <memory>
#include <string>
#include <utility>

namespace tavrel {

// The name and the vCard's full name are kept apart: a contact imported from a vCard may
// carry both, and readers choose which one to show.
class Friend : public Object {
public:
    // Numbers are part of the SDK contract; never renumber.
    enum class Capability { None = 0, GroupChat = 1, VantaX3Dh = 2, EphemeralMessages = 4 };

    static std::shared_ptr<Friend> create();

    std::string getName() const { return m_name; }
    void setName(const std::string &name) { m_name = name; }
    // Null for a contact made without a vCard.
    std::shared_ptr<Vcard> getVcard() const { return m_vcard; }
    void setVcard(const std::shared_ptr<Vcard> &vcard) { m_vcard = vcard; }

    // A copy of the address is kept, without its display name; null is ignored.
    void addAddress(const std::shared_ptr<const Address> &address);
    std::list<std::shared_ptr<const Address>> getAddresses() const { return m_addresses; }
    // Phone numbers as typed ("+49 (30) 123-456"); empty texts are ignored.
    void addPhoneNumber(const std::string &number);
    std::list<std::string> getPhoneNumbers() const { return m_phoneNumbers; }

    // Whether one of the friend's addresses weakly equals the address.
    bool hasAddress(const std::shared_ptr<const Address> &address) const;
    // The primary address: the first one added; null when the friend has none.
    std::shared_ptr<const Address> getAddress() const;

    // The picture's URI ("image://avatar/<file>" or a file URI); empty when none.
    std::string getPhoto() const { return m_photo; }
    void setPhoto(const std::string &uri) { m_photo = uri; }

    // What end-to-end encryption knows of the address: the level learnt for the friend's
    // address that weakly equals it; None when nothing was learnt or the address is not the
    // friend's.
    SecurityLevel getSecurityLevelForAddress(const std::shared_ptr<const Address> &address) const;
    // The friend's overall level: the weakest of its addresses' levels, in the order Unsafe,
    // None, PointToPointEncrypted, EndToEndEncrypted, EndToEndEncryptedAndVerified; None
    // without any address.
    SecurityLevel getSecurityLevel() const;

private:
    friend class TestControl;
    Friend() = default;
    // Written by the encryption engine when it learns about the devices behind an address
    // (the test control face in the simulated network). An address the friend does not have
    // is ignored.
    void setSecurityLevelForAddress(const std::shared_ptr<const Address> &address, SecurityLevel level);
    std::string m_name;
    std::shared_ptr<Vcard> m_vcard;
    std::list<std::shared_ptr<const Address>> m_addresses;
    std::list<std::string> m_phoneNumbers;
    std::string m_photo;
    // One entry per address of the friend that has a learnt level (the friend's own copy).
    std::list<std::pair<std::shared_ptr<const Address>, SecurityLevel>> m_securityLevels;
};

} // namespace tavrel
