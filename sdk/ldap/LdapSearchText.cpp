// The LDAP search's text rules: filter escapes, addresses and attribute lists. Compiled into
// the SDK and into the LDAP module, which reads the same rules; no state.
#include "sdk/ldap/LdapSearch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tavrel {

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

std::string LdapSearch::withoutBlanks(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    }
    return out;
}

bool LdapSearch::startsWithNoCase(const std::string &text, const char *prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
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

} // namespace tavrel
