#include "sdk/ldap/LdapModule.h"

#include "sdk/LoggingService.h"
#include "sdk/ModuleFolders.h"

namespace tavrel {

namespace {

const LdapModule::Found &ldapFoundOnce() {
    static const LdapModule::Found found = [] {
        LdapModule::Found result = LdapModule::loadFrom(moduleFolders());
        if (!result.functions)
            LoggingService::get()->write("kavodel", LogLevel::Warning,
                                         std::string("LDAP directories cannot be searched: the module ") +
                                             LdapModule::kFileName + " is not available (" + result.failure + ")");
        return result;
    }();
    return found;
}

} // namespace

const RuruLdapInterface *LdapModule::get() {
    return ldapFoundOnce().functions;
}

std::string LdapModule::failure() {
    return ldapFoundOnce().failure;
}

LdapModule::Found LdapModule::loadFrom(const std::vector<std::string> &folders) {
    Found found;
    const auto accepted = [](const RuruLdapInterface &f) {
        return f.version == RURU_LDAP_INTERFACE_VERSION && f.search != nullptr;
    };
    found.functions = loadModule<RuruLdapInterface>(folders, kFileName, RURU_LDAP_ENTRY_POINT, accepted, "an LDAP",
                                                    found.failure);
    return found;
}

} // namespace tavrel
