// Canonical keys of phone numbers and SIP addresses, and whether two of them reach the same line; stateless, any thread.
#pragma once

#include <QString>
#include <QStringList>

// A key is "+" and digits (international, the calling code first) or the dial digits as
// written (national, trunk prefix and leading zeros kept); an empty key compares with nothing.
// The country is the ISO code of the default account's country, given by the caller.
namespace FavoriteNumber {

// The dial digits of a number or address (an optional leading "+"); empty for a SIP URI with a
// host only, for a service code ("*21#") and for text without digits.
QString dialDigits(const QString &text);
QString canonicalKey(const QString &number, const QString &countryIso);
bool sameKey(const QString &a, const QString &b);
bool sameNumber(const QString &a, const QString &b, const QString &countryIso);
// Whether any caller number reaches the same line as any favourite number.
bool isFavorite(const QStringList &callerNumbers, const QStringList &favoriteNumbers, const QString &countryIso);

} // namespace FavoriteNumber
