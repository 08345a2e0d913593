// A contact's phone number with its label ("work", "mobile"; may be empty); SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class FriendPhoneNumber : public Object {
public:
    // Made by Factory::createFriendPhoneNumber.
    static std::shared_ptr<FriendPhoneNumber> create(const std::string &phoneNumber, const std::string &label);

    std::string getPhoneNumber() const { return m_phoneNumber; }
    void setPhoneNumber(const std::string &number) { m_phoneNumber = number; }
    std::string getLabel() const { return m_label; }
    void setLabel(const std::string &label) { m_label = label; }

private:
    FriendPhoneNumber() = default;
    std::string m_phoneNumber;
    std::string m_label;
};

} // namespace tavrel
