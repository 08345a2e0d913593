// One contact search of an LDAP server, through the LDAP module (the OpenLDAP client library);
// any thread (blocking).
#pragma once

#include <string>
#include <vector>

namespace tavrel {

// Connects (ldaps: or ldap: with StartTLS when asked), verifies the server's certificate
// against caFile or the library's default trust whatever else is configured, binds with the
// password only over that verified TLS (never in the clear), searches the subtree of the base
// with the filter, and reads the entries. Referrals are not followed (no credentials go to
// another server). Answers are bounded: at most limit entries, maxValues values per attribute,
// values of at most MaxValueBytes.
class LdapSearch {
public:
    static constexpr size_t MaxValueBytes = 4096;
    static constexpr size_t MaxValues = 16;

    struct Query {
        std::string server;   // ldap://host:port or ldaps://host:port
        bool startTls = true; // for an ldap: address
        std::string caFile;   // empty: the library's default trust
        bool bind = false;    // simple bind with bindDn and password
        std::string bindDn;
        std::string password;
        std::string baseObject;
        std::string filter; // each %s is replaced by the escaped text
        std::string text;
        std::vector<std::string> nameAttributes;
        std::vector<std::string> sipAttributes;
        std::string sipDomain;
        unsigned int limit = 50;
        unsigned int timeoutSeconds = 5;
    };
    struct Entry {
        std::string name;
        std::vector<std::string> addresses; // sip: URIs
        std::vector<std::string> numbers;
    };
    struct Answer {
        bool ok = false;
        std::string error;
        std::vector<Entry> entries;
    };

    // Runs the search through the LDAP module (LdapModule), loaded at the first search; without
    // the module the answer says that directories cannot be searched. Addresses that are no
    // ldap: or ldaps: URL, or that hold a user-info part, are refused before.
    static Answer run(const Query &query);
    // The text with the characters special to an LDAP filter escaped (RFC 4515 section 3).
    static std::string escapeFilterValue(const std::string &text);
    // The filter with every %s replaced by the escaped text (wildcards next to an empty text
    // merged into one).
    static std::string filterFor(const std::string &filterTemplate, const std::string &text);
    // The address without a user-info part ("ldap://user:secret@host/" -> "ldap://host/"): a
    // secret typed into the address is never used, stored or logged.
    static std::string withoutUserInfo(const std::string &url);
    // "a, b,c" -> {"a", "b", "c"}; blanks around names dropped, empty names skipped.
    static std::vector<std::string> attributeList(const std::string &names);
    // True when the text starts with the prefix, written in lower case, in any case.
    static bool startsWithNoCase(const std::string &text, const char *prefix);
    // The text without any white space.
    static std::string withoutBlanks(const std::string &text);
};

} // namespace tavrel
