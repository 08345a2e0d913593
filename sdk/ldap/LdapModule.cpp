#include "sdk/ldap/LdapModule.h"

#include "sdk/LoggingService.h"
#include "sdk/ModuleFolders.h"

#include <dlfcn.h>
#include <unistd.h>

namespace tavrel {

namespace {

void addReason(std::string &failure, const std::string &path, const std::string &why) {
    failure += (failure.empty() ? "" : "; ") + path + ": " + why;
}

const LdapModule::Found &foundOnce() {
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
    return foundOnce().functions;
}

std::string LdapModule::failure() {
    return foundOnce().failure;
}

LdapModule::Found LdapModule::loadFrom(const std::vector<std::string> &folders) {
    Found found;
    for (const std::string &folder : folders) {
        const std::string path = folder + '/' + kFileName;
        if (::access(path.c_str(), F_OK) != 0) {
            addReason(found.failure, path, "missing");
            continue;
        }
        // Never unloaded once taken: a search thread may still run in it at exit.
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = ::dlerror();
            addReason(found.failure, path, why ? why : "not loaded");
            continue;
        }
        const auto entry = reinterpret_cast<RuruLdapEntryPoint>(::dlsym(handle, RURU_LDAP_ENTRY_POINT));
        const RuruLdapInterface *functions = entry ? entry() : nullptr;
        if (!functions || functions->version != RURU_LDAP_INTERFACE_VERSION || !functions->search) {
            addReason(found.failure, path, "not an LDAP module of this version");
            ::dlclose(handle);
            continue;
        }
        found.functions = functions;
        found.failure.clear();
        return found;
    }
    if (folders.empty())
        found.failure = "no folder to look in";
    return found;
}

} // namespace tavrel
