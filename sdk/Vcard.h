// The vCard of a contact: its formatted name (FN) and phone numbers (TEL); SDK thread.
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
    // Properties other than FN and TEL are not kept; parameters of a property are skipped.
    static std::shared_ptr<Vcard> fromText(const std::string &text);

    // The FN property; empty when the card has none.
    std::string getFullName() const { return m_fullName; }
    void setFullName(const std::string &name) { m_fullName = name; }
    // The TEL properties in their order, as written.
    std::list<std::string> getPhoneNumbers() const { return m_phoneNumbers; }
    void addPhoneNumber(const std::string &number) { m_phoneNumbers.push_back(number); }

private:
    Vcard() = default;
    std::string m_fullName;
    std::list<std::string> m_phoneNumbers;
};

} // namespace tavrel
