// One contact search of an LDAP server: the address checked here, the search in the LDAP module.
#include "sdk/ldap/LdapSearch.h"

#include "sdk/ldap/LdapModule.h"

namespace tavrel {

LdapSearch::Answer LdapSearch::run(const Query &query) {
    Answer answer;
    if (withoutUserInfo(query.server) != query.server) {
        answer.error = "The server address must not hold a user name or password";
        return answer;
    }
    if (!startsWithNoCase(query.server, "ldaps://") && !startsWithNoCase(query.server, "ldap://")) {
        answer.error = "The server address is no ldap: or ldaps: URL";
        return answer;
    }
    const RuruLdapInterface *module = LdapModule::get();
    if (!module) {
        answer.error = "LDAP directories cannot be searched: this installation lacks its LDAP module";
        return answer;
    }
    module->search(query, answer);
    return answer;
}

} // namespace tavrel
