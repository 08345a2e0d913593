// SIP addresses from peers, links and the dial field, and the tel: numbers gateways send:
// parsing never crashes, what is written parses back to an equal address (a number stays a tel:
// number), and no written form carries a line break into a header.
#include "fuzz/FuzzCheck.h"
#include "sdk/Address.h"

using tavrel::Address;

namespace {

void checkWritten(const std::shared_ptr<Address> &address) {
    const std::string written = address->asString();
    FUZZ_CHECK(written.find_first_of("\r\n") == std::string::npos, "written address holds no line break");
    const auto again = Address::parse(written);
    FUZZ_CHECK(again && again->isValid(), "written address parses back");
    FUZZ_CHECK(address->equal(again) && again->equal(address), "written address parses back equal");
    FUZZ_CHECK(again->getDisplayName() == address->getDisplayName(), "display name survives writing");
    FUZZ_CHECK(again->asString() == written, "writing is stable");
    FUZZ_CHECK(again->isTel() == address->isTel() && again->getUsername() == address->getUsername(),
               "a tel: number stays that number");
    const auto uriOnly = Address::parse(address->asStringUriOnly());
    FUZZ_CHECK(uriOnly && address->equal(uriOnly), "URI-only form parses back equal");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto [text, value] = fuzz::splitAtNul(fuzz::bytesOf(data, size));
    const auto address = Address::parse(text);
    if (!address)
        return 0;
    FUZZ_CHECK(address->isValid(), "a parsed address is valid");
    FUZZ_CHECK(address->equal(address->clone()), "an address equals its clone");
    checkWritten(address);

    // Values set by the program (display names from contacts, user names typed in) are escaped
    // on writing and read back unchanged.
    const auto named = address->clone();
    named->setDisplayName(value);
    checkWritten(named);
    // A tel: URI's user part is its number, which only digits and a few signs make up.
    if (!value.empty() && !address->isTel()) {
        const auto user = address->clone();
        user->setUsername(value);
        const auto again = Address::parse(user->asString());
        FUZZ_CHECK(again && again->getUsername() == value, "a set user name survives writing");
    }
    return 0;
}
