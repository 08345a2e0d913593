// Finds and loads the LDAP module at the first directory search, so that the program does not
// load the OpenLDAP client library and the TLS, SASL and number libraries behind it (twelve in
// all) at every start; any thread.
#pragma once

#include "sdk/ldap/LdapModuleInterface.h"

#include <string>
#include <vector>

namespace tavrel {

class LdapModule {
public:
    // The module's file name, as the build lays it beside the program (beside the SDK's shared
    // library where the SDK is one).
    static constexpr const char *kFileName = "rururarezov-ldap.so";

    // The module's functions, loaded once for the process from the first of moduleFolders()
    // that holds a module of this version; null when none does (the cause is logged once, and
    // each later ask answers null at once).
    static const RuruLdapInterface *get();
    // Why get() answers null; empty once loaded.
    static std::string failure();

    struct Found {
        const RuruLdapInterface *functions = nullptr; // stays loaded for the process
        std::string failure; // each folder tried and why it was passed over
    };
    static Found loadFrom(const std::vector<std::string> &folders);
};

} // namespace tavrel
