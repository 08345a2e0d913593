// The parameters of one LDAP server.
#include "sdk/LdapParams.h"

namespace tavrel {

std::shared_ptr<LdapParams> LdapParams::create() {
    return std::shared_ptr<LdapParams>(new LdapParams());
}

} // namespace tavrel
