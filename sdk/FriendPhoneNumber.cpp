// A contact's phone number with its label.
#include "sdk/FriendPhoneNumber.h"

namespace tavrel {

std::shared_ptr<FriendPhoneNumber> FriendPhoneNumber::create(const std::string &phoneNumber, const std::string &label) {
    std::shared_ptr<FriendPhoneNumber> number(new FriendPhoneNumber());
    number->m_phoneNumber = phoneNumber;
    number->m_label = label;
    return number;
}

} // namespace tavrel
