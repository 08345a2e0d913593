// The built-in tables behind destination zones: one row per country calling code and the area
// codes that pin a zone; constant data, any thread.
#pragma once

namespace DestinationZones::Tables {

struct CountryRow {
    const char *callingCode; // digits, no "+"; no code is a prefix of another
    const char *iso;         // ISO 3166-1 alpha-2; empty for the North American plan's "1"
    const char *zone;        // IANA id used when no area row applies; empty when several
    int minDigits;           // plausible national significant number length
    int maxDigits;
    const char *trunkPrefix; // precedes a national number; empty when the country has none
};

struct AreaRowText {
    const char *callingCode;
    const char *iso;
    const char *zone;  // empty: the area itself spans several zones
    const char *areas; // area codes separated by single spaces
};

extern const CountryRow kCountries[];
extern const int kCountryCount;
extern const AreaRowText kAreas[];
extern const int kAreaCount;

} // namespace DestinationZones::Tables
