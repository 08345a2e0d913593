// The LDAP module: the directory search over the OpenLDAP client library (and the TLS and SASL
// libraries behind it), loaded by the SDK at the first search so that a start loads none of them.
#include "sdk/ldap/LdapModuleInterface.h"

#include <ldap.h>

#include <algorithm>
#include <memory>

using namespace tavrel;

namespace {
struct LdapHandleDeleter {
    void operator()(LDAP *ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
using LdapHandle = std::unique_ptr<LDAP, LdapHandleDeleter>;

struct LdapMessageDeleter {
    void operator()(LDAPMessage *message) const { ldap_msgfree(message); }
};

std::string ldapError(const char *what, int code) {
    return std::string(what) + ": " + ldap_err2string(code);
}

// The bounded values of one attribute of the entry.
std::vector<std::string> ldapValues(LDAP *ld, LDAPMessage *entry, const std::string &attribute) {
    std::vector<std::string> out;
    berval **values = ldap_get_values_len(ld, entry, attribute.c_str());
    if (!values)
        return out;
    for (int i = 0; values[i] && out.size() < LdapSearch::MaxValues; ++i) {
        if (values[i]->bv_len > 0 && values[i]->bv_len <= LdapSearch::MaxValueBytes)
            out.emplace_back(values[i]->bv_val, values[i]->bv_len);
    }
    ldap_value_free_len(values);
    return out;
}

void search(const LdapSearch::Query &query, LdapSearch::Answer &answer) {
    const bool ldaps = LdapSearch::startsWithNoCase(query.server, "ldaps://");
    LDAP *raw = nullptr;
    int rc = ldap_initialize(&raw, query.server.c_str());
    LdapHandle ld(raw);
    if (rc != LDAP_SUCCESS || !ld) {
        answer.error = ldapError("The server address cannot be used", rc);
        return;
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval timeout{long(std::max(1u, query.timeoutSeconds)), 0};
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &timeout);
    // The certificate is always verified: a directory answer feeds calls, and the bind
    // password goes over this connection.
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    if (!query.caFile.empty())
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_CACERTFILE, query.caFile.c_str());
    const int newContext = 0;
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &newContext);

    bool secure = ldaps;
    if (!ldaps && query.startTls) {
        rc = ldap_start_tls_s(ld.get(), nullptr, nullptr);
        if (rc != LDAP_SUCCESS) {
            answer.error = ldapError("StartTLS failed", rc);
            return;
        }
        secure = true;
    }
    if (query.bind && !query.bindDn.empty()) {
        if (!secure) {
            answer.error = "No bind without TLS: switch TLS on or use an ldaps address";
            return;
        }
        berval credentials{ber_len_t(query.password.size()), const_cast<char *>(query.password.data())};
        rc = ldap_sasl_bind_s(ld.get(), query.bindDn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
        if (rc != LDAP_SUCCESS) {
            answer.error = ldapError("The server refused the bind", rc);
            return;
        }
    }

    std::vector<std::string> attributes = query.nameAttributes;
    for (const auto &name : query.sipAttributes) {
        if (std::find(attributes.begin(), attributes.end(), name) == attributes.end())
            attributes.push_back(name);
    }
    std::vector<char *> attributeArray;
    for (auto &name : attributes)
        attributeArray.push_back(name.data());
    attributeArray.push_back(nullptr);
    const std::string filter = LdapSearch::filterFor(query.filter, query.text);
    LDAPMessage *rawResult = nullptr;
    rc = ldap_search_ext_s(ld.get(), query.baseObject.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributeArray.data(), 0,
                           nullptr, nullptr, &timeout, int(query.limit), &rawResult);
    std::unique_ptr<LDAPMessage, LdapMessageDeleter> result(rawResult);
    // A search over the size limit still gives the entries up to it.
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
        answer.error = ldapError("The search failed", rc);
        return;
    }
    for (LDAPMessage *entry = ldap_first_entry(ld.get(), result.get());
         entry && answer.entries.size() < std::max(1u, query.limit); entry = ldap_next_entry(ld.get(), entry)) {
        LdapSearch::Entry found;
        for (const auto &attribute : query.nameAttributes) {
            const auto values = ldapValues(ld.get(), entry, attribute);
            if (!values.empty())
                found.name += (found.name.empty() ? "" : " ") + values.front();
        }
        for (const auto &attribute : query.sipAttributes) {
            for (const auto &value : ldapValues(ld.get(), entry, attribute)) {
                std::string address;
                if (LdapSearch::startsWithNoCase(value, "sip:") || LdapSearch::startsWithNoCase(value, "sips:")) {
                    address = value;
                } else if (value.find('@') != std::string::npos) {
                    address = "sip:" + LdapSearch::withoutBlanks(value);
                } else {
                    if (std::find(found.numbers.begin(), found.numbers.end(), value) == found.numbers.end())
                        found.numbers.push_back(value);
                    if (!query.sipDomain.empty())
                        address = "sip:" + LdapSearch::withoutBlanks(value) + "@" + query.sipDomain;
                }
                if (!address.empty() &&
                    std::find(found.addresses.begin(), found.addresses.end(), address) == found.addresses.end())
                    found.addresses.push_back(address);
            }
        }
        if (!found.name.empty() || !found.addresses.empty() || !found.numbers.empty())
            answer.entries.push_back(std::move(found));
    }
    answer.ok = true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const RuruLdapInterface *ruru_ldap_interface() {
    static const RuruLdapInterface functions{RURU_LDAP_INTERFACE_VERSION, &search};
    return &functions;
}
