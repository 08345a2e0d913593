// The vCard of a contact.
#include "sdk/Vcard.h"

namespace tavrel {

std::shared_ptr<Vcard> Vcard::create() {
    return std::shared_ptr<Vcard>(new Vcard());
}

} // namespace tavrel
