/*
 * Holds a fixed table of countries, built once on first use, and answers lookups by scanning it in
 * order. The lookups hand out the shared plan objects of that table, so repeated calls for one
 * country return the same object. The flag is computed from the ISO code when asked for rather
 * than stored.
 */
#include "sdk/DialPlan.h"

#include <cctype>

namespace tavrel {

const std::list<std::shared_ptr<DialPlan>> &DialPlan::getAll() {
    static const std::list<std::shared_ptr<DialPlan>> plans = [] {
        struct Row {
            const char *country, *iso, *code, *prefix;
            int length;
        };
        // Canada and the United States share +1; Kazakhstan and Russia share +7.
        static const Row rows[] = {
            {"Austria", "AT", "43", "00", 10},        {"Belgium", "BE", "32", "00", 9},
            {"Canada", "CA", "1", "011", 10},         {"Czech Republic", "CZ", "420", "00", 9},
            {"Denmark", "DK", "45", "00", 8},         {"Finland", "FI", "358", "00", 9},
            {"France", "FR", "33", "00", 9},          {"Germany", "DE", "49", "00", 11},
            {"Ireland", "IE", "353", "00", 9},        {"Italy", "IT", "39", "00", 10},
            {"Kazakhstan", "KZ", "7", "810", 10},     {"Luxembourg", "LU", "352", "00", 9},
            {"Netherlands", "NL", "31", "00", 9},     {"Norway", "NO", "47", "00", 8},
            {"Poland", "PL", "48", "00", 9},          {"Portugal", "PT", "351", "00", 9},
            {"Russian Federation", "RU", "7", "810", 10}, {"Spain", "ES", "34", "00", 9},
            {"Sweden", "SE", "46", "00", 9},          {"Switzerland", "CH", "41", "00", 9},
            {"United Kingdom", "GB", "44", "00", 10}, {"United States", "US", "1", "011", 10},
        };
        std::list<std::shared_ptr<DialPlan>> list;
        for (const Row &row : rows) {
            // The constructor is private, so make_shared cannot reach it; this lambda can, being
            // inside a member function.
            std::shared_ptr<DialPlan> plan(new DialPlan());
            plan->m_country = row.country;
            plan->m_iso = row.iso;
            plan->m_callingCode = row.code;
            plan->m_internationalPrefix = row.prefix;
            plan->m_nationalLength = row.length;
            list.push_back(plan);
        }
        return list;
    }();
    return plans;
}

// The code is compared as bare digits, without "+" or "00". For shared codes the table order
// decides: "1" gives Canada and "7" gives Kazakhstan.
std::shared_ptr<DialPlan> DialPlan::byCallingCode(const std::string &callingCode) {
    for (const auto &plan : getAll())
        if (plan->m_callingCode == callingCode)
            return plan;
    return nullptr;
}

// The table holds upper-case codes, so a copy of the argument is raised first: "fr" finds "FR".
std::shared_ptr<DialPlan> DialPlan::byIsoCountryCode(const std::string &isoCode) {
    std::string upper = isoCode;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto &plan : getAll())
        if (plan->m_iso == upper)
            return plan;
    return nullptr;
}

// Turns each letter into one four-byte symbol, so "FR" becomes eight bytes. F is 5 past A, giving
// U+1F1EB, encoded F0 9F 87 AB. The arithmetic relies on upper-case A to Z, which the table's
// codes keep.
std::string DialPlan::getFlag() const {
    std::string flag;
    for (const char c : m_iso) {
        // Regional indicator symbol: U+1F1E6 + (letter - 'A'), UTF-8 encoded.
        const unsigned int cp = 0x1F1E6u + unsigned(c - 'A');
        flag += char(0xF0 | (cp >> 18));
        flag += char(0x80 | ((cp >> 12) & 0x3F));
        flag += char(0x80 | ((cp >> 6) & 0x3F));
        flag += char(0x80 | (cp & 0x3F));
    }
    return flag;
}

} // namespace tavrel
