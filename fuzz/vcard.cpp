// vCard text from address books (CardDAV servers, imported files): reading never crashes, and
// what a card writes as vCard 4.0 reads back to the same fields.
#include "fuzz/FuzzCheck.h"
#include "sdk/Vcard.h"

#include <algorithm>

using tavrel::Vcard;

namespace {
// Writing drops carriage returns inside values (a line end of its own in the format).
std::string withoutCr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto card = Vcard::fromText(fuzz::bytesOf(data, size));
    if (!card)
        return 0;
    const std::string written = card->asVcard4String();
    const auto again = Vcard::fromText(written);
    FUZZ_CHECK(again != nullptr, "a written card reads back");
    FUZZ_CHECK(again->getFullName() == withoutCr(card->getFullName()), "full name survives writing");
    FUZZ_CHECK(again->getGivenName() == withoutCr(card->getGivenName()), "given name survives writing");
    FUZZ_CHECK(again->getFamilyName() == withoutCr(card->getFamilyName()), "family name survives writing");
    FUZZ_CHECK(again->getOrganization() == withoutCr(card->getOrganization()), "organisation survives writing");
    FUZZ_CHECK(again->getJobTitle() == withoutCr(card->getJobTitle()), "job title survives writing");
    FUZZ_CHECK(again->getPhoto().empty(), "a photo is never taken from outside text");
    FUZZ_CHECK(again->getSipAddresses().size() <= Vcard::MaxRepeatedValues, "SIP addresses are bounded");
    FUZZ_CHECK(again->getPhoneNumbers().size() <= Vcard::MaxRepeatedValues, "numbers are bounded");
    FUZZ_CHECK(again->getUid() == withoutCr(card->getUid()), "the UID survives writing");
    FUZZ_CHECK(again->asVcard4String() == written, "writing is stable");
    return 0;
}
