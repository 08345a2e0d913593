// The vCard of a contact, for now only its formatted name (FN); SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class Vcard : public Object {
public:
    static std::shared_ptr<Vcard> create();

    // The FN property; empty when the card has none.
    std::string getFullName() const { return m_fullName; }
    void setFullName(const std::string &name) { m_fullName = name; }

private:
    Vcard() = default;
    std::string m_fullName;
};

} // namespace tavrel
