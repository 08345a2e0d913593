// One contact search of an LDAP server.
#include "sdk/ldap/LdapSearch.h"

#include <ldap.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace tavrel {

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

bool startsWithNoCase(const std::string &text, const char *prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

std::string withoutBlanks(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    }
    return out;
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
} // namespace

std::string LdapSearch::escapeFilterValue(const std::string &text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "\\%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string LdapSearch::filterFor(const std::string &filterTemplate, const std::string &text) {
    const std::string escaped = escapeFilterValue(text);
    std::string out;
    for (size_t i = 0; i < filterTemplate.size(); ++i) {
        if (filterTemplate[i] == '%' && i + 1 < filterTemplate.size() && filterTemplate[i + 1] == 's') {
            out += escaped;
            ++i;
        } else if (filterTemplate[i] != '*' || out.empty() || out.back() != '*') {
            // "**" (an empty text between wildcards) is no valid filter: one wildcard stands for
            // it. The escaped text holds no raw "*", so only the template's own meet here.
            out += filterTemplate[i];
        }
    }
    return out;
}

std::string LdapSearch::withoutUserInfo(const std::string &url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t start = scheme + 3;
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + url.substr(at + 1);
}

std::vector<std::string> LdapSearch::attributeList(const std::string &names) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        const std::string name = withoutBlanks(names.substr(start, end - start));
        if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
        start = end + 1;
    }
    return out;
}

LdapSearch::Answer LdapSearch::run(const Query &query) {
    Answer answer;
    if (withoutUserInfo(query.server) != query.server) {
        answer.error = "The server address must not hold a user name or password";
        return answer;
    }
    const bool ldaps = startsWithNoCase(query.server, "ldaps://");
    if (!ldaps && !startsWithNoCase(query.server, "ldap://")) {
        answer.error = "The server address is no ldap: or ldaps: URL";
        return answer;
    }
    LDAP *raw = nullptr;
    int rc = ldap_initialize(&raw, query.server.c_str());
    LdapHandle ld(raw);
    if (rc != LDAP_SUCCESS || !ld) {
        answer.error = ldapError("The server address cannot be used", rc);
        return answer;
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
            return answer;
        }
        secure = true;
    }
    if (query.bind && !query.bindDn.empty()) {
        if (!secure) {
            answer.error = "No bind without TLS: switch TLS on or use an ldaps address";
            return answer;
        }
        berval credentials{ber_len_t(query.password.size()), const_cast<char *>(query.password.data())};
        rc = ldap_sasl_bind_s(ld.get(), query.bindDn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
        if (rc != LDAP_SUCCESS) {
            answer.error = ldapError("The server refused the bind", rc);
            return answer;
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
    const std::string filter = filterFor(query.filter, query.text);
    LDAPMessage *rawResult = nullptr;
    rc = ldap_search_ext_s(ld.get(), query.baseObject.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributeArray.data(), 0,
                           nullptr, nullptr, &timeout, int(query.limit), &rawResult);
    std::unique_ptr<LDAPMessage, LdapMessageDeleter> result(rawResult);
    // A search over the size limit still gives the entries up to it.
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
        answer.error = ldapError("The search failed", rc);
        return answer;
    }
    for (LDAPMessage *entry = ldap_first_entry(ld.get(), result.get());
         entry && answer.entries.size() < std::max(1u, query.limit); entry = ldap_next_entry(ld.get(), entry)) {
        Entry found;
        for (const auto &attribute : query.nameAttributes) {
            const auto values = ldapValues(ld.get(), entry, attribute);
            if (!values.empty())
                found.name += (found.name.empty() ? "" : " ") + values.front();
        }
        for (const auto &attribute : query.sipAttributes) {
            for (const auto &value : ldapValues(ld.get(), entry, attribute)) {
                std::string address;
                if (startsWithNoCase(value, "sip:") || startsWithNoCase(value, "sips:")) {
                    address = value;
                } else if (value.find('@') != std::string::npos) {
                    address = "sip:" + withoutBlanks(value);
                } else {
                    if (std::find(found.numbers.begin(), found.numbers.end(), value) == found.numbers.end())
                        found.numbers.push_back(value);
                    if (!query.sipDomain.empty())
                        address = "sip:" + withoutBlanks(value) + "@" + query.sipDomain;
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
    return answer;
}

} // namespace tavrel
