// One country's dial plan: names, ISO code, calling code and number rules; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <list>
#include <memory>
#include <string>

namespace tavrel {

class DialPlan : public Object {
public:
    // The built-in table, in a fixed order. Several countries may share a calling code.
    static const std::list<std::shared_ptr<DialPlan>> &getAll();
    // The first plan of the calling code, or null.
    static std::shared_ptr<DialPlan> byCallingCode(const std::string &callingCode);
    // The plan of the two-letter ISO code (any case), or null.
    static std::shared_ptr<DialPlan> byIsoCountryCode(const std::string &isoCode);

    std::string getCountry() const { return m_country; }
    std::string getIsoCountryCode() const { return m_iso; }
    std::string getCountryCallingCode() const { return m_callingCode; }
    std::string getInternationalCallPrefix() const { return m_internationalPrefix; }
    int getNationalNumberLength() const { return m_nationalLength; }
    // The regional-indicator flag of the ISO code.
    std::string getFlag() const;

private:
    DialPlan() = default;
    std::string m_country, m_iso, m_callingCode, m_internationalPrefix;
    int m_nationalLength = 0;
};

} // namespace tavrel
