// The vCard of a contact: formatted, given and family name, organisation, title, photo and phone numbers; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class Vcard : public Object {
public:
    static std::shared_ptr<Vcard> create();
    // A card read from vCard 3.0 or 4.0 text (folded lines joined, the escapes "\\", "\,",
    // "\;" and "\n" read back); null when the text holds no BEGIN:VCARD ... END:VCARD block.
    // FN, N (family and given name), ORG, TITLE, TEL (a 4.0 "tel:" URI read as its number),
    // UID and the SIP addresses (IMPP or X-SIP values with the sip: or sips: scheme) are kept;
    // other properties, and the parameters of a property, are skipped. A value longer than
    // MaxValueBytes is skipped as well, and at most MaxRepeatedValues numbers and addresses are
    // kept: outside cards are bounded. A PHOTO is never taken from outside text: a picture
    // reaches a contact only through the application's image intake.
    static std::shared_ptr<Vcard> fromText(const std::string &text);
    static constexpr size_t MaxValueBytes = 4096;
    static constexpr size_t MaxRepeatedValues = 64;

    // The FN property; empty when the card has none.
    std::string getFullName() const { return m_fullName; }
    void setFullName(const std::string &name) { m_fullName = name; }
    std::string getGivenName() const { return m_givenName; }
    void setGivenName(const std::string &name) { m_givenName = name; }
    std::string getFamilyName() const { return m_familyName; }
    void setFamilyName(const std::string &name) { m_familyName = name; }
    std::string getOrganization() const { return m_organization; }
    void setOrganization(const std::string &organization) { m_organization = organization; }
    std::string getJobTitle() const { return m_jobTitle; }
    void setJobTitle(const std::string &title) { m_jobTitle = title; }
    // The picture's URI; empty when none.
    std::string getPhoto() const { return m_photo; }
    void setPhoto(const std::string &uri) { m_photo = uri; }
    // The card as vCard 4.0 text (RFC 6350), CR LF line ends, values escaped; empty fields are
    // left out except FN, which a card must have.
    std::string asVcard4String() const;
    // The TEL properties in their order, as written.
    std::list<std::string> getPhoneNumbers() const { return m_phoneNumbers; }
    void addPhoneNumber(const std::string &number) { m_phoneNumbers.push_back(number); }
    // The SIP addresses of the card (written as IMPP), as read.
    std::list<std::string> getSipAddresses() const { return m_sipAddresses; }
    void addSipAddress(const std::string &address) { m_sipAddresses.push_back(address); }
    // The card's unique identifier (UID); empty when none.
    std::string getUid() const { return m_uid; }
    void setUid(const std::string &uid) { m_uid = uid; }

private:
    Vcard() = default;
    std::string m_fullName;
    std::string m_givenName;
    std::string m_familyName;
    std::string m_organization;
    std::string m_jobTitle;
    std::string m_photo;
    std::list<std::string> m_phoneNumbers;
    std::list<std::string> m_sipAddresses;
    std::string m_uid;
};

} // namespace tavrel
