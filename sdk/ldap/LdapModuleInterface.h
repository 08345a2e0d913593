// What the LDAP module offers the SDK: one search over the SDK's own query and answer types. The
// module is built with the program from the same sources and against the same C++ library; the
// version is raised whenever the types or the table change, and a module of another version is
// refused, not called. The SDK loads the module at the first directory search (LdapModule).
#pragma once

#include "sdk/ldap/LdapSearch.h"

#define RURU_LDAP_INTERFACE_VERSION 1
#define RURU_LDAP_ENTRY_POINT "ruru_ldap_interface"

extern "C" {

struct RuruLdapInterface {
    int version;
    // Connects, binds when asked and searches, as LdapSearch::run describes; the address was
    // checked before. Blocking; any thread, several at once.
    void (*search)(const tavrel::LdapSearch::Query &query, tavrel::LdapSearch::Answer &answer);
};

// The module's one exported symbol.
typedef const RuruLdapInterface *(*RuruLdapEntryPoint)(void);
}
