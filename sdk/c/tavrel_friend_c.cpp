// The flat C interface of contacts: each handle is the address of the tavrel:: object it stands for.
#include "sdk/c/tavrel_friend_c.h"

#include "sdk/Friend.h"

using namespace tavrel;

namespace {
// The text kept alive for the const char * getters.
thread_local std::string tFriendText;

const char *keptFriendText(const std::string &s) {
    tFriendText = s;
    return tFriendText.empty() ? nullptr : tFriendText.c_str();
}
} // namespace

extern "C" {

TavrelVcard *tavrel_friend_get_vcard(const TavrelFriend *contact) {
    if (!contact)
        return nullptr;
    return toC(reinterpret_cast<const Friend *>(contact)->getVcard().get());
}

const char *tavrel_friend_get_name(const TavrelFriend *contact) {
    if (!contact)
        return nullptr;
    return keptFriendText(reinterpret_cast<const Friend *>(contact)->getName());
}

const char *tavrel_vcard_get_full_name(const TavrelVcard *vcard) {
    if (!vcard)
        return nullptr;
    return keptFriendText(reinterpret_cast<const Vcard *>(vcard)->getFullName());
}

} // extern "C"
