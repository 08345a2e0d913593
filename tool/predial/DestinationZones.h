// A dialled or stored number as E.164, its destination country and time zone from built-in tables; pure, any thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// No network, no logging, no lock: the only state is two read-only look-up structures built once
// from the tables on first use. Every failure is an empty or invalid result.
namespace DestinationZones {

struct Destination {
    QString number;     // the text given, when it reads "+" then digits; else empty
    QString countryIso; // empty when no country matched, or a North American area not listed
    QString zoneId;     // empty when the country or the matching area spans several zones
    bool plausible = false; // national significant number length within the country's range
};

struct AreaRow {
    QString iso;
    QString zone;
};

// The number in E.164 form with a leading "+", or a null string when the text is not a number
// that can be placed. defaultCountryIso: ISO 3166-1 alpha-2 (any case, blanks ignored) or empty.
QString normalize(const QString &input, const QString &defaultCountryIso);
// The destination of a number in the form normalize returns.
Destination resolve(const QString &e164);
// The dialable number of a stored call address or of plain text: digits with an optional leading
// "+", not normalised; empty when there is none.
QString fromStoredAddress(const QString &address);
// The zone of an IANA id; invalid for an empty id or one the system's database does not know.
QTimeZone timeZone(const QString &zoneId);
// The calling code of the country of that ISO code; null when none.
QString callingCodeFor(const QString &iso);

// The look-up structures: "calling code + area code" to its country and zone, and the ISO codes
// of the North American plan in table order.
const QHash<QString, AreaRow> &areaTable();
const QStringList &nanpIsos();
int countryCount();

} // namespace DestinationZones
