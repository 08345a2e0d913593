// The flat C interface: each handle is the address of the tavrel:: object it stands for.
#include "sdk/c/tavrel_c.h"

#include "sdk/Core.h"

#include <cstdlib>
#include <cstring>

using namespace tavrel;

namespace {
const char *orNull(const std::string &s) {
    return s.empty() ? nullptr : s.c_str();
}

char *cCopyOf(const std::string &s) {
    char *out = static_cast<char *>(std::malloc(s.size() + 1));
    if (out)
        std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// The address text kept alive for the const char * getters.
thread_local std::string tText;
} // namespace

extern "C" {

void vxkt_free(void *ptr) {
    std::free(ptr);
}

const char *tavrel_config_get_filename(const TavrelConfig *config) {
    if (!config)
        return nullptr;
    tText = reinterpret_cast<const Config *>(config)->getFilename();
    return orNull(tText);
}

TavrelAccount *tavrel_core_get_default_account(TavrelCore *core) {
    if (!core)
        return nullptr;
    return reinterpret_cast<TavrelAccount *>(reinterpret_cast<Core *>(core)->getDefaultAccount().get());
}

TavrelAddress *tavrel_core_interpret_url_2(TavrelCore *core, const char *url, bool apply_international_prefix) {
    if (!core || !url)
        return nullptr;
    auto address = reinterpret_cast<Core *>(core)->interpretUrl(url, apply_international_prefix);
    if (!address)
        return nullptr;
    address->cRef();
    return reinterpret_cast<TavrelAddress *>(address.get());
}

const TavrelAccountParams *tavrel_account_get_params(const TavrelAccount *account) {
    if (!account)
        return nullptr;
    return reinterpret_cast<const TavrelAccountParams *>(reinterpret_cast<const Account *>(account)->getParams().get());
}

const char *tavrel_account_params_get_international_prefix_iso_country_code(const TavrelAccountParams *params) {
    if (!params)
        return nullptr;
    tText = reinterpret_cast<const AccountParams *>(params)->getInternationalPrefixIsoCountryCode();
    return orNull(tText);
}

const TavrelAddress *tavrel_account_params_get_identity_address(const TavrelAccountParams *params) {
    if (!params)
        return nullptr;
    return reinterpret_cast<const TavrelAddress *>(
        reinterpret_cast<const AccountParams *>(params)->getIdentityAddress().get());
}

const TavrelAddress *tavrel_account_params_get_server_address(const TavrelAccountParams *params) {
    if (!params)
        return nullptr;
    return reinterpret_cast<const TavrelAddress *>(
        reinterpret_cast<const AccountParams *>(params)->getServerAddress().get());
}

const char *tavrel_address_get_domain(const TavrelAddress *address) {
    if (!address)
        return nullptr;
    tText = reinterpret_cast<const Address *>(address)->getDomain();
    return orNull(tText);
}

const char *tavrel_address_get_display_name(const TavrelAddress *address) {
    if (!address)
        return nullptr;
    tText = reinterpret_cast<const Address *>(address)->getDisplayName();
    return orNull(tText);
}

const char *tavrel_address_get_username(const TavrelAddress *address) {
    if (!address)
        return nullptr;
    tText = reinterpret_cast<const Address *>(address)->getUsername();
    return orNull(tText);
}

char *tavrel_address_as_string_uri_only(const TavrelAddress *address) {
    if (!address)
        return nullptr;
    return cCopyOf(reinterpret_cast<const Address *>(address)->asStringUriOnly());
}

TavrelAddress *tavrel_address_ref(TavrelAddress *address) {
    if (address)
        reinterpret_cast<Address *>(address)->cRef();
    return address;
}

void tavrel_address_unref(TavrelAddress *address) {
    if (address)
        reinterpret_cast<Address *>(address)->cUnref();
}

} // extern "C"
